// The invoice register: every issued number has its row, no number is freed, moved,
// skipped or given twice by any path of the program or by an SQL client, and an old
// database gets its register from the numbers its documents hold.

#include "data/ui/edit_boxes.h"
#include "documents/doc_operations.h"
#include "documents/doc_record.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"
#include "documents/ui/pop_doc.h"
#include "printing/report_data.h"

#include "document_fixtures.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

QDateTime day(int offset)
{
    // Midnight of today shifted by offset days: day(0) is today and day(-1) is yesterday.
    return QDateTime(QDate::currentDate().addDays(offset), QTime(0, 0));
}

// Every number a sale document holds is the register row of that document and paper,
// and every standing row is on its paper. Empty when they agree.
QString registerDisagreement(Td& td)
{
    // Three checks joined with UNION ALL. First, each nonzero NINV, NCCB1 or NCCB2 of a sale
    // document must have a standing (STATE 0) row with that number, document and kind 1, 2 or 3.
    // Second, each standing row's number must match the column of its kind on its document. Third,
    // no row, cancelled or not, may point at a missing document. Each failure becomes text such as
    // "doc 5 NINV 41".
    const QString sql = QStringLiteral(
        "SELECT 'doc ' || D.ID || ' ' || X.K || ' ' || X.N FROM DOC D JOIN (SELECT ID, 'NINV' AS K, 1 AS KIND, NINV AS "
        "N FROM DOC UNION ALL SELECT ID, 'NCCB1', 2, NCCB1 FROM DOC UNION ALL SELECT ID, 'NCCB2', 3, NCCB2 FROM DOC) X "
        "ON X.ID = D.ID WHERE D.DOCTYPE = 0 AND COALESCE(X.N, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM INVOICE_REGISTER R "
        "WHERE R.NUM = X.N AND R.DOCID = D.ID AND R.KIND = X.KIND AND R.STATE = 0) "
        "UNION ALL SELECT 'register ' || R.NUM FROM INVOICE_REGISTER R JOIN DOC D ON D.ID = R.DOCID WHERE R.STATE = 0 "
        "AND NOT ((R.KIND = 1 AND D.NINV = R.NUM) OR (R.KIND = 2 AND D.NCCB1 = R.NUM) OR (R.KIND = 3 AND "
        "D.NCCB2 = R.NUM)) "
        "UNION ALL SELECT 'orphan ' || R.NUM FROM INVOICE_REGISTER R WHERE NOT EXISTS (SELECT 1 FROM DOC D WHERE "
        "D.ID = R.DOCID)");
    return td.QueryList(sql, true).texts.join(QLatin1Char(','));
}

QString registerText(Td& td)
{
    // Renders the whole register as NUM:KIND:DOCID:ISSUED:STATE entries ordered by number, so a
    // single string comparison checks every row and its order.
    return td
        .QueryList(QStringLiteral("SELECT NUM || ':' || KIND || ':' || DOCID || ':' || ISSUED || ':' || STATE "
                                  "FROM INVOICE_REGISTER ORDER BY NUM"),
                   true)
        .texts.join(QLatin1Char(' '));
}

// What an action did: the message the user was shown, empty when it went through.
using Action = std::function<QString(Td& td, int docId)>;

QString viaButton(Td& td, int docId, const QString& button)
{
    // A fresh ScriptedInteraction for this one click, so the returned text holds only the messages
    // the button produced, joined by '|'.
    ScriptedInteraction ui;
    TpopupDoc dialog(td, docId);
    dialog.findChild<QToolButton*>(button)->click();
    return ui.messages.join(QLatin1Char('|'));
}

// The numbers dialog's save with the invoice paper's number and date as typed.
QString viaDialog(Td& td, int docId, const QVariant& number, const QVariant& date)
{
    ScriptedInteraction ui;
    TpopupDoc dialog(td, docId);
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("rxbN13"));
    // The box is emptied first; a null number leaves it empty, and an invalid date leaves the date
    // edit as loaded.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    if (!number.isNull())
        QTest::keyClicks(box, number.toString());
    if (date.isValid())
        dialog.findChild<NullableDateEdit*>(QStringLiteral("rxDate13"))->setDate(date.toDate());
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return ui.messages.join(QLatin1Char('|'));
}

} // namespace

// Registering the std::function type lets it be used as a QTest data column.
Q_DECLARE_METATYPE(Action)

class TestInvoiceRegister : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numberRules_data();
    void numberRules();
    void sqlClientRefused_data();
    void sqlClientRefused();
    void everyPathAgrees();
    void oldDatabaseGetsItsRegister();
    void newDocumentsByTheirOwnId();
    void cancellationFreesTheDocumentNotTheNumber();
    void cancelledAdvanceIsNotDeducted();
    void soldMarkStaysWhileANumberStands();
    void printLogProposesOriginalThenCopy();

private:
    int soldDocument(const QVariantMap& extra = {});
    std::unique_ptr<TestDb> m_db;
};

int TestInvoiceRegister::soldDocument(const QVariantMap& extra)
{
    // FSALE is inserted after copying extra, so every document made here is sold whatever the
    // caller passes. The one item is 2 × 100 × 1.5 = 300.00 leva, and every such document has
    // number 700.
    QVariantMap columns = extra;
    columns.insert(QStringLiteral("FSALE"), 1);
    return insertDocument(m_db->td(), 0, 700, QStringLiteral("продажба"), {ItemData{2, 100, 1.5, 300}}, columns);
}

void TestInvoiceRegister::init()
{
    // Each test gets a new database, so the register starts empty and numbering starts over.
    m_db = std::make_unique<TestDb>();
    Td& td = m_db->open();
    // A 20 % tax puts the 300.00 item at 360.00 with tax, the total the register rows are checked
    // against.
    td.pricePolicy.taxRatio = 20;
    td.pricePolicy.payCurrency = 1;
}

void TestInvoiceRegister::cleanup()
{
    m_db.reset();
}

void TestInvoiceRegister::numberRules_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("message"); // %1: the next number; empty: it went through
    QTest::addColumn<int>("issued");      // the number the document holds afterwards, 0: none
    // Before every row: invoice 1 issued today on another document, and the document the
    // row works on, sold; with "held", invoice 2 issued on it already.
    const QString due = QStringLiteral("Следващият номер на фактура е %1. Номерата на фактурите вървят подред, без "
                                       "пропуски и повторения: въведете %1 или оставете номера празен и го вземете с "
                                       "бутона „№“.");
    // The refusal shown for a document that already holds number 2; the first four rows must all
    // get it and keep 2.
    const QString held = IssuedNumberText(2);
    auto row = [](const char* tag, Action a, const QString& message, int issued) {
        QTest::newRow(tag) << a << message << issued;
    };
    row(
        "button again on the newest number",
        [](Td& td, int doc) {
            AssignInvoiceNumber(td, doc, QStringLiteral("NINV"));
            return viaButton(td, doc, QStringLiteral("rxbN13Button"));
        },
        held, 2);
    row(
        "number box emptied",
        [](Td& td, int doc) {
            AssignInvoiceNumber(td, doc, QStringLiteral("NINV"));
            return viaDialog(td, doc, QVariant(), QVariant());
        },
        held, 2);
    row(
        "issued number typed over",
        [](Td& td, int doc) {
            AssignInvoiceNumber(td, doc, QStringLiteral("NINV"));
            return viaDialog(td, doc, 3, QVariant());
        },
        held, 2);
    row(
        "issued date moved",
        [](Td& td, int doc) {
            AssignInvoiceNumber(td, doc, QStringLiteral("NINV"));
            return viaDialog(td, doc, 2, day(-1));
        },
        held, 2);
    // Invoice 1 exists, so both 1 and 504 are refused and the message names 2 as the number due.
    row(
        "typed smaller", [](Td& td, int doc) { return viaDialog(td, doc, 1, QVariant()); }, due.arg(2), 0);
    row(
        "typed larger", [](Td& td, int doc) { return viaDialog(td, doc, 504, QVariant()); }, due.arg(2), 0);
    row(
        "typed next", [](Td& td, int doc) { return viaDialog(td, doc, 2, QVariant()); }, QString(), 2);
    row(
        "typed next dated before the newest invoice", [](Td& td, int doc) { return viaDialog(td, doc, 2, day(-1)); },
        QStringLiteral("Датата на издаване %1 е преди %2, датата на последната издадена фактура. Фактурите се "
                       "издават по реда на датите си.")
            .arg(day(-1).toString(QStringLiteral("dd.MM.yyyy")), day(0).toString(QStringLiteral("dd.MM.yyyy"))),
        0);
    row(
        "typed next dated tomorrow", [](Td& td, int doc) { return viaDialog(td, doc, 2, day(1)); },
        QStringLiteral("Датата на издаване %1 е след днешната дата.")
            .arg(day(1).toString(QStringLiteral("dd.MM.yyyy"))),
        0);
    row(
        "euro document before the switch",
        [](Td& td, int doc) {
            // The test database takes the euro on 31.12.9999.
            td.db.execute(QStringLiteral("UPDATE DOC SET CURR='EUR' WHERE ID=?"), {doc});
            td.commitRetaining();
            return viaButton(td, doc, QStringLiteral("rxbN13Button"));
        },
        QStringLiteral("Документът е в евро: фактурата му не може да е с дата преди 31.12.9999, деня на "
                       "преминаване към еврото."),
        0);
    // The advance button writes kind 2 into NCCB1, so NINV stays 0 while the register still gains
    // a row.
    row(
        "advance after the invoice takes the next number",
        [](Td& td, int doc) { return viaButton(td, doc, QStringLiteral("rxbN16Button")); }, QString(), 0);
    row(
        "unsold document",
        [](Td& td, int doc) {
            td.db.execute(QStringLiteral("UPDATE DOC SET FSALE=0 WHERE ID=?"), {doc});
            td.commitRetaining();
            // Issuing directly on a document whose sold mark was cleared returns the refusal
            // instead of a number.
            return IssueInvoice(td, doc, InvoiceKind::Invoice).refusal;
        },
        QStringLiteral("Протоколи, гаранционни карти и фактури се разпечатват само за продадени системи"), 0);
}

void TestInvoiceRegister::numberRules()
{
    QFETCH(Action, action);
    QFETCH(QString, message);
    QFETCH(int, issued);
    Td& td = m_db->td();
    const int other = soldDocument();
    // Takes number 1 on another document, so the number due on doc is 2.
    QCOMPARE(IssueInvoice(td, other, InvoiceKind::Invoice).number, 1);
    const int doc = soldDocument();
    const QString shown = action(td, doc);
    QCOMPARE(shown, message);
    // Drops anything the action left uncommitted, so only committed numbers are checked.
    td.db.rollbackRetaining();
    QCOMPARE(docValue(td, doc, QStringLiteral("NINV")).toInt(), issued);
    QCOMPARE(registerDisagreement(td), QString());
    // Nothing but the numbers the row issued is in the register, and the next one follows.
    const int count = td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM INVOICE_REGISTER")).toInt();
    QCOMPARE(NextInvoiceNumber(td), count + 1);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT MAX(NUM) FROM INVOICE_REGISTER")).toInt(), count);
}

void TestInvoiceRegister::sqlClientRefused_data()
{
    QTest::addColumn<QString>("sql"); // %1: the invoiced document, %2: a document without invoice
    QTest::addColumn<QString>("error");
    QTest::newRow("number cleared")
        << "UPDATE DOC SET NINV=NULL, DINV=NULL WHERE ID=%1"
        << "Фактура № 1 е издадена: номерът на издадена фактура не се освобождава и не се сменя.";
    QTest::newRow("number changed")
        << "UPDATE DOC SET NINV=5 WHERE ID=%1"
        << "Фактура № 1 е издадена: номерът на издадена фактура не се освобождава и не се сменя.";
    QTest::newRow("number given twice") << "UPDATE DOC SET NCCB1=1 WHERE ID=%2"
                                        << "Номер 1 вече е издаден: номер на фактура не се дава втори път.";
    QTest::newRow("date of issue moved") << "UPDATE DOC SET DINV=DINV-1 WHERE ID=%1"
                                         << "Датата на издадена фактура не се сменя.";
    QTest::newRow("invoiced document deleted") << "DELETE FROM DOC WHERE ID=%1"
                                               << "Документ с издадена фактура не се изтрива.";
    QTest::newRow("duplicate written to the register")
        << "INSERT INTO INVOICE_REGISTER (NUM, KIND, DOCID, ISSUED) VALUES (1, 1, %2, CURRENT_DATE)"
        << "INVOICE_REGISTER_NUM";
    QTest::newRow("register row deleted") << "DELETE FROM INVOICE_REGISTER"
                                          << "Издадена фактура не се изтрива от регистъра.";
    QTest::newRow("register amounts rewritten") << "UPDATE INVOICE_REGISTER SET TOTAL=TOTAL+1"
                                                << "Сумите и купувачът на издадена фактура не се променят.";
    QTest::newRow("number zero") << "INSERT INTO INVOICE_REGISTER (NUM, KIND, DOCID, ISSUED) VALUES (0, 1, %2, "
                                    "CURRENT_DATE)"
                                 << "INVOICE_REGISTER_POSITIVE";
}

void TestInvoiceRegister::sqlClientRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    const int invoiced = soldDocument();
    const int plain = soldDocument();
    Td& td = m_db->td();
    QCOMPARE(IssueInvoice(td, invoiced, InvoiceKind::Invoice).number, 1);
    const QString before = registerText(td);
    // Another program on the same database, straight SQL.
    fb::Connection client;
    // A second connection stands for another program; the triggers and constraints must refuse its
    // statements as well.
    client.open(m_db->path(), {QStringLiteral("SYSDBA"), QString()});
    try {
        // Plain replace is used because arg() fills the lowest marker present, so a statement with
        // only %2 would receive the invoiced document's id.
        client.execute(QString(sql)
                           .replace(QStringLiteral("%1"), QString::number(invoiced))
                           .replace(QStringLiteral("%2"), QString::number(plain)));
        client.commit();
        // Reached only if neither the statement nor the commit threw.
        QFAIL("the database took it");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    client.rollback();
    client.close();
    // Refreshes this connection's view before comparing against the register as it was.
    td.db.rollbackRetaining();
    QCOMPARE(registerText(td), before);
    QCOMPARE(docValue(td, invoiced, QStringLiteral("NINV")).toInt(), 1);
    QCOMPARE(registerDisagreement(td), QString());
}

void TestInvoiceRegister::everyPathAgrees()
{
    Td& td = m_db->td();
    // A print callback that does nothing, passed to every dialog in this test.
    const auto printed = [](TpopupDoc&, int) {};
    // A number typed into the numbers dialog, the first one of the register.
    const int typed = soldDocument();
    // With the register empty, a typed 5001 is taken, and the buttons below continue from it.
    QCOMPARE(viaDialog(td, typed, 5001, QVariant()), QString());
    ScriptedInteraction ui;
    // The number buttons of the three invoice papers.
    const int buttons = soldDocument();
    {
        TpopupDoc dialog(td, buttons, printed);
        for (const char* b : {"rxbN13Button", "rxbN16Button", "rxbN17Button"})
            dialog.findChild<QToolButton*>(QString::fromLatin1(b))->click();
    }
    // The invoice, advance and final buttons give 5002, 5003 and 5004 with kinds 1, 2 and 3, all
    // dated today.
    QCOMPARE(registerText(td), QStringLiteral("5001:1:%3:%2:0 5002:1:%1:%2:0 5003:2:%1:%2:0 5004:3:%1:%2:0")
                                   .arg(buttons)
                                   .arg(QDate::currentDate().toString(Qt::ISODate))
                                   .arg(typed));
    // Printing codes 102, 105 and 106, each asking first.
    const int printing = soldDocument();
    {
        TpopupDoc dialog(td, printing, printed);
        // One confirming answer per print code; these take 5005 to 5007, and code 106 leaves 5007
        // in NCCB2.
        ui.answers << true << true << true;
        for (int code : {102, 105, 106})
            dialog.rxMouseUp(code, Qt::LeftButton);
    }
    // The sale marked from the dialog, then numbered.
    const int sale = insertDocument(td, 0, 701, QStringLiteral("нова"), {ItemData{1, 10, 1.5, 15}});
    {
        TpopupDoc dialog(td, sale, printed);
        // Two answers: one for marking the new document sold, then one for numbering it, which
        // gives 5008.
        ui.answers << true << true;
        dialog.rxMouseUp(102, Qt::LeftButton);
    }
    td.db.rollbackRetaining();
    QCOMPARE(docValue(td, printing, QStringLiteral("NCCB2")).toInt(), 5007);
    QCOMPARE(docValue(td, sale, QStringLiteral("NINV")).toInt(), 5008);
    QCOMPARE(registerDisagreement(td), QString());
    // Each row states what its paper states: the invoice 300.00 + 60.00, its 20 % and 80 %.
    const QList<InvoiceRegisterRow> rows = ReadInvoiceRegister(td);
    QCOMPARE(rows.size(), 8);
    // For the first four rows: 300.00 + 60.00 = 360.00 for the two invoices, then 20 % of it
    // (72.00) and 80 % (288.00).
    const double totals[] = {360.00, 360.00, 72.00, 288.00};
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rows.at(i).hasAmounts);
        QCOMPARE(rows.at(i).total, totals[i]);
        QCOMPARE(rows.at(i).currency, QStringLiteral("BGN"));
        QCOMPARE(rows.at(i).vatRate, 20);
    }
}

void TestInvoiceRegister::oldDatabaseGetsItsRegister()
{
    Td& td = m_db->td();
    const int cust = td.db
                         .execute(QStringLiteral("INSERT INTO CUST (ID, NM, DN, BS, ADDRESS) VALUES (1, 'Фирма ООД', "
                                                 "'123456789', 'BG123456789', 'София') RETURNING ID"))
                         .value(0)
                         .toInt();
    const int a = soldDocument({{"CUSTID", cust}});
    const int b = soldDocument();
    const int c = soldDocument();
    // As the program before the register left them: 41 twice, 40 dated later than 41.
    plantLegacyInvoiceNumber(td, a, QStringLiteral("NINV"), 41, day(-5));
    plantLegacyInvoiceNumber(td, b, QStringLiteral("NCCB1"), 41, day(-3));
    plantLegacyInvoiceNumber(td, c, QStringLiteral("NINV"), 40, day(-1));
    const QString docNum = QString::number(700);
    // The database as it was before the register.
    td.commitRetaining();
    // With the register dropped, the next open must rebuild it from the documents' numbers.
    DropInvoiceRegister(td.db);

    Td& opened = m_db->open();
    // Both documents holding 41 have number 700, because soldDocument always uses 700.
    const QString reported = QStringLiteral("41 (документи № 700, 700)");
    QCOMPARE(m_db->openNotices().size(), 1);
    QVERIFY2(m_db->openNotices().first().endsWith(reported), qPrintable(m_db->openNotices().first()));
    QVERIFY2(m_db->logText().contains(reported), qPrintable(m_db->logText()));
    // Both documents keep their number; the paper dated first has the row.
    QCOMPARE(docValue(opened, b, QStringLiteral("NCCB1")).toInt(), 41);
    // 41 goes to a, whose paper is dated earliest (five days ago); b keeps its NCCB1 41 without a
    // row.
    QCOMPARE(registerText(opened), QStringLiteral("40:1:%1:%2:0 41:1:%3:%4:0")
                                       .arg(c)
                                       .arg(day(-1).date().toString(Qt::ISODate))
                                       .arg(a)
                                       .arg(day(-5).date().toString(Qt::ISODate)));
    const InvoiceRegisterRow row = *ReadInvoiceRegisterRow(opened, 41);
    QCOMPARE(row.buyerName, QStringLiteral("Фирма ООД"));
    QCOMPARE(row.buyerVat, QStringLiteral("BG123456789"));
    // The amounts as the papers compute them, once they are recorded.
    opened.pricePolicy.taxRatio = 20;
    // Rebuilt rows carry buyer data but no amounts until CompleteInvoiceRegister computes them
    // with the 20 % tax: 360.00.
    QVERIFY(!row.hasAmounts);
    CompleteInvoiceRegister(opened);
    opened.commitRetaining();
    QCOMPARE(ReadInvoiceRegisterRow(opened, 41)->total, 360.00);
    // The next number follows the largest; opening again reports nothing new.
    QCOMPARE(NextInvoiceNumber(opened), 42);
    Td& again = m_db->open();
    QVERIFY(m_db->openNotices().isEmpty());
    // The rules hold from now on: 41 stays on the second document too.
    try {
        // b has no register row, yet it holds 41, so deleting it must still be refused.
        again.db.execute(QStringLiteral("DELETE FROM DOC WHERE ID=?"), {b});
        QFAIL("deleted");
    } catch (const fb::Error&) {
        again.db.rollbackRetaining();
    }
}

void TestInvoiceRegister::newDocumentsByTheirOwnId()
{
    Td& td = m_db->td();
    // Another counter's document, made after this one's insert but numbered higher.
    const int mine = InsertNewDocument(td, 0);
    QVERIFY(mine > 0);
    fb::Connection other;
    other.open(m_db->path(), {QStringLiteral("SYSDBA"), QString()});
    // Inserted by another connection after mine's insert, which gives it a higher id.
    const int theirs =
        other
            .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) VALUES (0, 9, CURRENT_DATE, "
                                    "'друга каса') RETURNING ID"))
            .value(0)
            .toInt();
    other.commit();
    other.close();
    QVERIFY(theirs > mine);
    // mine still reads its own default text, not the other program's row, so the new document is
    // found by its own id.
    QCOMPARE(docValue(td, mine, QStringLiteral("DOCTEXT")).toString(), QStringLiteral("<оферта>"));
    const int delivery = InsertNewDocument(td, 1);
    QCOMPARE(docValue(td, delivery, QStringLiteral("DOCTYPE")).toInt(), 1);
}

// From the numbers dialog: the reason asked, the row cancelled, the cancelled paper
// printed; the number stays taken and the document takes the next one.
void TestInvoiceRegister::cancellationFreesTheDocumentNotTheNumber()
{
    Td& td = m_db->td();
    const int doc = soldDocument();
    const int issued = IssueInvoice(td, doc, InvoiceKind::Invoice).number;
    QVERIFY(issued > 0);
    QList<QPair<int, int>> printed; // code, issued number of the paper
    {
        ScriptedInteraction ui;
        TpopupDoc dialog(td, doc, [&printed](TpopupDoc& d, int code) { printed << qMakePair(code, d.paperNumber()); });
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("btnCancelInvoice"));
        QVERIFY(cancel);
        // A null answer stands for the reason box being closed; the single register row must still
        // be standing (state 0).
        ui.inputAnswers << std::optional<QString>(); // the reason box closed: nothing happens
        cancel->click();
        QCOMPARE(registerText(td).section(QLatin1Char(':'), 4), QStringLiteral("0"));
        // A blank reason counts as missing and is refused with a message.
        ui.inputAnswers << QStringLiteral("   ");
        cancel->click();
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Анулирането на фактура иска причина.")});
        ui.inputAnswers << QStringLiteral("грешен получател");
        cancel->click();
        // The real reason adds no message and no error.
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join('|')));
    }
    // The cancelled paper is printed once, as code 102 carrying the cancelled number.
    QCOMPARE(printed, (QList<QPair<int, int>>{{102, issued}}));
    const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, issued);
    QVERIFY(row);
    QCOMPARE(row->state, InvoiceState::Cancelled);
    QCOMPARE(row->cancelReason, QStringLiteral("грешен получател"));
    QCOMPARE(row->cancelDate, QDate::currentDate());
    QVERIFY(row->hasAmounts);
    // The document loses its number while the register row stays, marked cancelled, with its
    // amounts.
    QCOMPARE(docValue(td, doc, QStringLiteral("NINV")).toInt(), 0);
    QCOMPARE(registerDisagreement(td), QString());
    // Its paper still reads as issued, marked cancelled.
    ReportData data;
    // Loading the paper by its issued number still finds the cancelled invoice and marks it
    // cancelled.
    QVERIFY(LoadPaperData(td, 102, doc, &data, issued));
    QCOMPARE(data.master.value(QStringLiteral("NINV")).toInt(), issued);
    QCOMPARE(data.master.value(QStringLiteral("_CANCELLED")).toString(), QStringLiteral("АНУЛИРАНА"));
    QCOMPARE(CancelInvoice(td, issued, QStringLiteral("again")).notices.value(0).text,
             QStringLiteral("Фактура № %1 вече е анулирана.").arg(issued));

    // The document is free again: its next number is the next of the sequence.
    QVERIFY(ClearSoldMark(td, doc));
    td.db.execute(QStringLiteral("UPDATE DOC SET FSALE=1 WHERE ID=?"), {doc});
    td.commitRetaining();
    const InvoiceIssue again = IssueInvoice(td, doc, InvoiceKind::Invoice);
    QCOMPARE(again.refusal, QString());
    // The new invoice takes the next number; the cancelled one is never given out again.
    QCOMPARE(again.number, issued + 1);
    // A cancelled invoice's document stays with it.
    QVERIFY(CancelInvoice(td, again.number, QStringLiteral("отказана сделка")));
    // A document whose invoice was cancelled still cannot be deleted.
    QVERIFY(DocumentDeletionRefusal(td, doc).contains(QStringLiteral("анулирана")));
    QCOMPARE(registerDisagreement(td), QString());
}

void TestInvoiceRegister::cancelledAdvanceIsNotDeducted()
{
    Td& td = m_db->td();
    const int doc = soldDocument();
    const int advance = IssueInvoice(td, doc, InvoiceKind::Advance).number;
    QVERIFY(advance > 0);
    const DocTotals before = ReadDocRecord(td, doc)->totals;
    // After the advance, bgl80 is below the full bgl.
    QVERIFY(before.bgl80 < before.bgl);
    QVERIFY(CancelInvoice(td, advance, QStringLiteral("грешка")));
    const int final = IssueInvoice(td, doc, InvoiceKind::Final).number;
    QCOMPARE(final, advance + 1);
    const DocTotals after = ReadDocRecord(td, doc)->totals;
    // With the advance cancelled, the final invoice deducts nothing: its 80 % fields equal the
    // full totals.
    QCOMPARE(after.bgl80, before.bgl);
    QCOMPARE(after.all80, before.all);
    const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, final);
    QVERIFY(row && row->hasAmounts);
    // The final invoice's row carries the whole document total.
    QCOMPARE(row->total, before.all);
}

// Clearing the sold mark (the hidden panel click of both windows) would open the items
// of an issued invoice to change.
void TestInvoiceRegister::soldMarkStaysWhileANumberStands()
{
    Td& td = m_db->td();
    const int doc = soldDocument();
    QVERIFY(IssueInvoice(td, doc, InvoiceKind::Invoice).number > 0);
    // Refused while a number stands; the notice is the frozen-document text, which names the
    // cancel-invoice action.
    const Outcome cleared = ClearSoldMark(td, doc);
    QVERIFY(!cleared);
    QCOMPARE(cleared.notices.value(0).text, FrozenDocumentText(td, doc));
    QVERIFY(cleared.notices.value(0).text.contains(QStringLiteral("Анулирай фактура")));
    QCOMPARE(docValue(td, doc, QStringLiteral("FSALE")).toInt(), 1);
    const int open = soldDocument();
    // A sold document without a number can be cleared.
    QVERIFY(ClearSoldMark(td, open));
    QCOMPARE(docValue(td, open, QStringLiteral("FSALE")).toInt(), 0);
}

void TestInvoiceRegister::printLogProposesOriginalThenCopy()
{
    Td& td = m_db->td();
    const int doc = soldDocument();
    const int issued = IssueInvoice(td, doc, InvoiceKind::Invoice).number;
    // Mark 1 (original) is proposed before any print and mark 2 after one; the negative code is
    // logged as the copy.
    QCOMPARE(ProposedInvoiceMark(td, issued), 1);
    RecordInvoicePrint(td, issued, 102, 1);
    QCOMPARE(ProposedInvoiceMark(td, issued), 2);
    RecordInvoicePrint(td, issued, -102, 2);
    QCOMPARE(InvoicePrintCount(td, issued), 2);
    // Rows with the same PRINTED_AT are ordered by CODE DESC, which puts 102 before -102; the IIF
    // checks that each print recorded who printed it.
    QCOMPARE(td.QueryList(QStringLiteral("SELECT CODE || ':' || MARK || ':' || IIF(PRINTED_BY > '', 1, 0) FROM "
                                         "INVOICE_PRINTS WHERE NUM=%1 ORDER BY PRINTED_AT, CODE DESC")
                              .arg(issued),
                          true)
                 .texts,
             (QStringList{QStringLiteral("102:1:1"), QStringLiteral("-102:2:1")}));
    // The paper data tells the report window which issued number it shows.
    ReportData data;
    // Code 102 reports the issued number, while code 101 carries none and gives 0.
    QVERIFY(LoadPaperData(td, 102, doc, &data));
    QCOMPARE(IssuedPaperNumber(data), issued);
    QVERIFY(LoadPaperData(td, 101, doc, &data));
    QCOMPARE(IssuedPaperNumber(data), 0);
}

QTEST_MAIN(TestInvoiceRegister)
#include "tst_invoice_register.moc"
