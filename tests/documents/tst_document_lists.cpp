/*
 * Drives the main window against a test database to check its document lists: which rows the
 * filters load, which document becomes current, the sums shown in the status panels, and how
 * single rows are refreshed. Each test opens its own TestDb, adds DOC and ITEM rows through the
 * two helpers in the anonymous namespace, then builds and shows a TmainForm. ScriptedInteraction
 * records the errors and messages the window raises, so tests assert on them instead of blocking
 * on dialogs. listEqualsPlainQuery checks both the list's SQL and the DOC_LIST procedure against
 * one hand-written query.
 */
#include "app/ui/form_main.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "documents/document_lists.h"
#include "main_window_driver.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The document lists of the main window: filters, selection, totals and refreshed rows.
class TestDocumentLists : public QObject {
    Q_OBJECT
private slots:
    void totals_data();
    void totals();
    void filters();
    void listEqualsPlainQuery_data();
    void listEqualsPlainQuery();
    void tabChange();
    void refreshDocumentRow();
    void rowTooLargeStillListed();
};

namespace {

// Read once when the test binary starts; every document date, rate date and expected filter bound
// below is an offset from this day.
const QDate today = QDate::currentDate();

// Every document gets the number 99; the ID the database assigned comes back from the first column
// of the RETURNING row.
int addDocument(Td& td, int type, const QDate& date, const QString& text)
{
    return td.db
        .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) VALUES (?, "
                                "99, ?, ?) RETURNING ID"),
                 {type, date, text})
        .value(0)
        .toInt();
}

// The stored total KTBGL is qty × price × rate, e.g. 1 × 100 × 1.5 = 150, which the totals test
// reads back as the net price.
void addItem(Td& td, int docId, double qty, double price, double rate)
{
    td.db.execute(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL) VALUES (?, 0, ?, ?, ?, ?)"),
                  {docId, qty, price, rate, qty * price * rate});
}

} // namespace

// Each row stores one item of 1 × 100 at storedRate. With today's rate 1.4 and 20% VAT, the first
// row gives net 150, gross 150 × 1.2 = 180 and change 180 − 100 × 1.4 × 1.2 = 180 − 168 = 12.
void TestDocumentLists::totals_data()
{
    QTest::addColumn<double>("storedRate");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("change");
    QTest::newRow("100 $ at 1.5, today 1.4, VAT 20: 180.00 - 168.00") << 1.5 << "цена 150.00"
                                                                      << "цена/ДДС 180.00"
                                                                      << " 12.00";
    QTest::newRow("priced at today's rate") << 1.4 << "цена 140.00"
                                            << "цена/ДДС 168.00"
                                            << " 0.00";
    QTest::newRow("no items") << 0.0 << "цена 0.00"
                              << "цена/ДДС 0.00"
                              << " 0.00";
}

void TestDocumentLists::totals()
{
    QFETCH(double, storedRate);
    QFETCH(QString, net);
    QFETCH(QString, gross);
    QFETCH(QString, change);
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    // This rate, dated five days back, is the 1.4 that the expected change is measured against.
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES (?, 1.4)"), {today.addDays(-5)});
    // 20 is the VAT percentage behind the gross values, e.g. 150 → 180.
    td.ConfigSetInt(QStringLiteral("PRICE_POLICY"), QStringLiteral("pp_0_taxRatio"), 20);
    const int doc = addDocument(td, 0, today, QStringLiteral("Оферта"));
    // A rate of zero skips the item, so the document has no lines and every sum reads 0.00.
    if (storedRate != 0)
        addItem(td, doc, 1, 100, storedRate);
    TmainForm form(td);
    form.show();
    // The newest offer is selected at start, its totals shown.
    QCOMPARE(form.currentDocId(), doc);
    // Panel 4 holds the net sum, panel 5 the gross sum and panel 3 the change against today's
    // rate.
    QCOMPARE(statusPanel(form, 4), net);
    QCOMPARE(statusPanel(form, 5), gross);
    QCOMPARE(statusPanel(form, 3), change);
    QVERIFY(ui.shown.isEmpty());
}

void TestDocumentLists::filters()
{
    // The true argument gives a database whose sample data puts three offers inside the default
    // 60-day window; the offer added below is 100 days old and falls outside it.
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    const int old = addDocument(td, 0, today.addDays(-100), QStringLiteral("Стара оферта"));
    TmainForm form(td);
    form.show();
    QCOMPARE(control<DateBox>(form, "rxDateEdit11")->date(), today.addDays(-60));
    QCOMPARE(control<DateBox>(form, "rxDateEdit12")->date(), today);
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);
    const int newest = form.currentDocId();

    // Typing loads nothing until "Приложи".
    typeText(control<QLineEdit>(form, "rxFilter1"), QStringLiteral("геймърска"));
    // The box is cleared first so the typed keys replace the date; "01.01" has no year and is
    // later refused as a date.
    control<DateBox>(form, "rxDateEdit11")->clear();
    QTest::keyClicks(control<DateBox>(form, "rxDateEdit11"), QStringLiteral("01.01"));
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);
    QCOMPARE(form.currentDocId(), newest);
    // A date that does not read as one is refused, not dropped.
    control<QPushButton>(form, "btnApplyFilter1")->click();
    QCOMPARE(ui.errors, QStringList{QStringLiteral("Невалидна дата: 01.01")});
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);
    // With a valid start date back, only the text narrows the list: "геймърска" matches "Геймърска
    // система" despite the capital letter.
    control<DateBox>(form, "rxDateEdit11")->setDate(today.addDays(-60));
    control<QPushButton>(form, "btnApplyFilter1")->click();
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 1);
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItem(0)->text(4), QStringLiteral("Геймърска система"));
    // After a filter is applied, the first listed row becomes the current document; column 0 holds
    // its ID.
    QCOMPARE(form.currentDocId(), control<QTreeWidget>(form, "lvDoc1")->topLevelItem(0)->text(0).toInt());

    // Empty dates and text list every offer.
    control<DateBox>(form, "rxDateEdit11")->clear();
    control<DateBox>(form, "rxDateEdit12")->clear();
    control<QLineEdit>(form, "rxFilter1")->clear();
    control<QPushButton>(form, "btnApplyFilter1")->click();
    // Four rows: the three sample offers plus the 100-day-old one, now that no date bounds the
    // list.
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 4);
    QVERIFY(findRow(control<QTreeWidget>(form, "lvDoc1"), 0, QString::number(old)));

    // Nothing found: no document stays current.
    control<QLineEdit>(form, "rxFilter1")->setText(QStringLiteral("няма такава"));
    control<QPushButton>(form, "btnApplyFilter1")->click();
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 0);
    QCOMPARE(form.currentDocId(), 0);
    // The item list and the net panel are emptied too, so no lines of the previously current
    // document remain.
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 0);
    QCOMPARE(statusPanel(form, 4), QString());

    // "Изчисти" goes back to the last 60 days.
    control<QPushButton>(form, "btnClearFilter1")->click();
    QCOMPARE(control<QLineEdit>(form, "rxFilter1")->text(), QString());
    QCOMPARE(control<DateBox>(form, "rxDateEdit11")->date(), today.addDays(-60));
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);
    QCOMPARE(form.currentDocId(), newest);
    // Still only the error from the bad date; clearing raised no new one.
    QCOMPARE(ui.errors.size(), 1);
}

// Null dates and empty text switch a filter off. The last row first rewrites DOC_LIST with an
// older body, to check that reopening the database restores the current one.
void TestDocumentLists::listEqualsPlainQuery_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("oldProcedure"); // a database made with the procedure's older text
    QTest::newRow("offers") << 0 << QString() << QDate() << QDate() << false;
    QTest::newRow("deliveries") << 1 << QString() << QDate() << QDate() << false;
    QTest::newRow("text in a customer's name") << 0 << QStringLiteral("ООД") << QDate() << QDate() << false;
    QTest::newRow("dates") << 0 << QString() << today.addDays(-50) << today.addDays(-5) << false;
    QTest::newRow("older procedure replaced") << 0 << QStringLiteral("оферта") << QDate() << today << true;
}

// The document list shows exactly the rows of a plain query over DOC and CUST with the same
// filters, oldest (smallest ID) first, however the dates and numbers run.
void TestDocumentLists::listEqualsPlainQuery()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, oldProcedure);
    TestDb db(true);
    Td* td = &db.open();
    const int customer =
        td->db.execute(QStringLiteral("INSERT INTO CUST (NM) VALUES ('Оферти ООД') RETURNING ID")).value(0).toInt();
    // Dates against the IDs, a sold one, an invoiced one, one of a customer.
    for (int i = 0; i < 12; ++i) {
        // Every third document (i = 2, 5, 8, 11) is a delivery. Dates run today − (37i mod 60), so
        // they jump about instead of following the IDs, e.g. i = 1 → 37 days back, i = 2 → 14, i =
        // 3 → 51.
        const int id =
            addDocument(*td, i % 3 == 2 ? 1 : 0, today.addDays(-((i * 37) % 60)), QStringLiteral("Оферта %1").arg(i));
        // DOCNUM falls as IDs rise (100, 99, …), so ordering by number would reverse the list. i =
        // 1, 5, 9 get the customer, i = 3 and 8 are sold, and i = 7 is invoiced as 42.
        td->db.execute(QStringLiteral("UPDATE DOC SET DOCNUM = ?, CUSTID = ?, FSALE = ?, NINV = ? WHERE ID = ?"),
                       {100 - i, i % 4 == 1 ? customer : 0, i % 5 == 3 ? 1 : 0, i == 7 ? 42 : 0, id});
    }
    td->commitRetaining();
    if (oldProcedure) {
        // This older body returns only IDs, newest first, with every other column null; rows built
        // on it could not equal the plain query's.
        td->db.execute(QStringLiteral(
            "CREATE OR ALTER PROCEDURE DOC_LIST (PTYPE INTEGER, PLODATE DATE, PHIDATE DATE, PTEXT VARCHAR(256)) "
            "RETURNS (ID INTEGER, DOCNUM INTEGER, DOCDATE DATE, DOCTEXT VARCHAR(256), CUSTNM VARCHAR(128), "
            "SOLD VARCHAR(16)) AS BEGIN FOR SELECT D.ID FROM DOC D WHERE D.DOCTYPE = :PTYPE ORDER BY D.ID DESC "
            "INTO :ID DO SUSPEND; END"));
        // The test expects commit and reopen to put the procedure's current text back, since both
        // comparisons below must still match.
        td->db.commit();
        td = &db.open();
    }
    // A null date bound or empty text turns its condition off, and CONTAINING looks in the
    // document text or the customer's name. The last column is the zero-padded invoice number (42
    // → 0000000042), else "продадена" for a sale, else empty.
    const QString sql = QStringLiteral(
        "SELECT D.ID, D.DOCNUM, D.DOCDATE, D.DOCTEXT, C.NM, CASE WHEN COALESCE(D.NINV, 0) <> 0 THEN "
        "LPAD(D.NINV, 10, '0') WHEN D.FSALE <> 0 THEN CAST('продадена' AS VARCHAR(16)) ELSE CAST('' AS VARCHAR(16)) "
        "END FROM DOC D LEFT JOIN CUST C ON "
        "C.ID = D.CUSTID WHERE D.DOCTYPE = ? AND (CAST(? AS DATE) IS NULL OR D.DOCDATE >= ?) AND "
        "(CAST(? AS DATE) IS NULL OR D.DOCDATE <= ?) AND (CAST(? AS VARCHAR(256)) = '' OR D.DOCTEXT CONTAINING ? OR "
        "C.NM CONTAINING ?) "
        "ORDER BY D.ID");
    // An invalid QDate becomes a null QVariant, so CAST(? AS DATE) IS NULL holds and that bound is
    // skipped.
    const QVariant lo = from.isValid() ? QVariant(from) : QVariant();
    const QVariant hi = to.isValid() ? QVariant(to) : QVariant();
    QList<QVariantList> expected;
    // The values follow the placeholders in order: each date is bound twice and the text three
    // times.
    fb::Cursor plain = td->db.query(sql, {type, lo, lo, hi, hi, text, text, text});
    while (plain.next())
        expected << plain.row();
    // Keeps an empty or one-row result from letting the comparisons pass trivially.
    QVERIFY(expected.size() >= 2);
    QList<QVariantList> listed;
    fb::Cursor list = td->db.query(DocumentListSql(type, text, from, to));
    while (list.next())
        listed << list.row();
    QCOMPARE(listed, expected);
    // The procedure itself, which other statements may call, gives the same rows.
    QList<QVariantList> procedure;
    fb::Cursor proc = td->db.query(QStringLiteral("SELECT * FROM DOC_LIST(?, ?, ?, ?)"), {type, lo, hi, text});
    while (proc.next())
        procedure << proc.row();
    QCOMPARE(procedure, expected);
}

void TestDocumentLists::tabChange()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    TmainForm form(td);
    form.show();
    QVERIFY(!statusPanel(form, 4).isEmpty());

    // Tab index 2 leaves no document current: the three sum panels clear, while panel 2 still
    // shows the exchange rate.
    control<QTabWidget>(form, "PageDocType")->setCurrentIndex(2);
    QCOMPARE(form.currentDocId(), 0);
    for (int panel = 3; panel <= 5; ++panel)
        QCOMPARE(statusPanel(form, panel), QString());
    QCOMPARE(statusPanel(form, 2), QStringLiteral("1 $ = 1.66250 лв."));

    // The deliveries tab loads its single sample document, makes it current and lists its three
    // items.
    control<QTabWidget>(form, "PageDocType")->setCurrentIndex(1);
    QCOMPARE(control<QTreeWidget>(form, "lvDoc2")->topLevelItemCount(), 1);
    QCOMPARE(form.currentDocId(), control<QTreeWidget>(form, "lvDoc2")->topLevelItem(0)->text(0).toInt());
    QCOMPARE(control<QTreeWidget>(form, "lvItem2")->topLevelItemCount(), 3);
    // Deliveries show serial numbers and warranties instead of sums.
    QCOMPARE(control<QTreeWidget>(form, "lvItem2")->headerItem()->text(5), QStringLiteral("сер.#"));
    QVERIFY(findRow(control<QTreeWidget>(form, "lvItem2"), 5, QStringLiteral("CN0P2422H71")));
    // The net panel still shows the delivery's sum, although its item columns show serial numbers.
    QCOMPARE(statusPanel(form, 4), QStringLiteral("цена 1872.24"));
}

void TestDocumentLists::refreshDocumentRow()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    TmainForm form(td);
    // Nothing happens before the window shows.
    QCOMPARE(form.RefreshDocumentRow(0, -1), 0);
    form.show();
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);

    // A new document outside the filter's dates is appended, selected and current.
    const int doc = addDocument(td, 0, today.addDays(-100), QStringLiteral("Нова система"));
    // With −1 the call appends the newly added document's row and returns its ID, even though its
    // date lies outside the filter window.
    QCOMPARE(form.RefreshDocumentRow(0, -1), doc);
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 4);
    QTreeWidgetItem* last = control<QTreeWidget>(form, "lvDoc1")->topLevelItem(3);
    QVERIFY(last->isSelected());
    QCOMPARE(last->text(4), QStringLiteral("Нова система"));
    QCOMPARE(form.currentDocId(), doc);

    // The selected row is updated in place.
    td.db.execute(QStringLiteral("UPDATE DOC SET DOCTEXT='Система за офиса', FSALE=1 WHERE ID=?"), {doc});
    // Passing the ID refreshes that row; the same item pointer is checked afterwards, so the row
    // is rewritten rather than replaced.
    QCOMPARE(form.RefreshDocumentRow(0, doc), doc);
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 4);
    QCOMPARE(last->text(4), QStringLiteral("Система за офиса"));
    // FSALE = 1 reads as "продадена" in column 6, the same status the list query gives.
    QCOMPARE(last->text(6), QStringLiteral("продадена"));
    QCOMPARE(last->text(0), QString::number(doc));

    // A document that is gone adds no empty row.
    QCOMPARE(form.RefreshDocumentRow(0, 987654), 987654);
    // The requested ID is still returned, yet the row count stays at 4.
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 4);
    QVERIFY(ui.shown.isEmpty());
}

// A row stored before the editors refused such values stays listed, to be opened and fixed.
void TestDocumentLists::rowTooLargeStillListed()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const int doc = addDocument(td, 0, today, QStringLiteral("Оферта"));
    // A price of 1e20 with quantity −5 stores a total near −1.5e21. Both lines must still load
    // without any message.
    addItem(td, doc, -5, 99999999999999999999.0, 1.5);
    addItem(td, doc, 1, 10, 1.5);
    td.commitRetaining();
    TmainForm form(td);
    form.show();
    QCOMPARE(form.currentDocId(), doc);
    // On failure, the shown messages and the database log are printed to explain the missing line.
    QVERIFY2(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount() == 2,
             qPrintable(ui.shown.join(QLatin1Char('|')) + db.logText()));
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.join(QLatin1Char('|'))));
}

// QTEST_MAIN runs each private slot in order, and each data-driven slot once per row of its _data
// table.
QTEST_MAIN(TestDocumentLists)
#include "tst_document_lists.moc"
