// Search of document items by component name, note or serial number.

#include "data/td.h"
#include "documents/search.h"
#include "documents/ui/form_search.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Columns of ListView1: hidden caption and item ID, the hidden document "ID", then "#"
// (the document's number), "ВИД", "ДАТА", "КОМПОНЕНТ", "ЗАБЕЛЕЖКА", "СЕРИЕН #".
enum { colItem = 0, colDoc = 2, colNumber = 3, colKind = 4, colDate = 5, colName = 6, colNote = 7, colSerial = 8 };

// Looks up a descendant widget by object name and type. A missing name stops the whole test run
// through qFatal instead of returning null, so every caller can use the result straight away.
template <typename T> T* child(QObject* parent, const QString& name)
{
    T* w = parent->findChild<T*>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Types the text into boxText, clicks btnSearch and returns the result list. Callers read the list
// right after the click, so the search must finish within that click.
QTreeWidget* search(TformSearch& form, const QString& text)
{
    child<QLineEdit>(&form, "boxText")->setText(text);
    QTest::mouseClick(child<QPushButton>(&form, "btnSearch"), Qt::LeftButton);
    return child<QTreeWidget>(&form, "ListView1");
}

// Reads the text of a named line edit. The form's document boxes, such as DOCTEXT, DOCNUM and
// CUST_NM, are checked through this.
QString box(TformSearch& form, const QString& name)
{
    return child<QLineEdit>(&form, name)->text();
}

// A document of the given type with one item; returns the item's id.
int addItem(Td& td, int docType, const QDate& date, const QString& element, const QString& note, const QString& serial)
{
    // The text row's ID becomes the item's TID and the document's ID becomes its DOCID, so the
    // three inserts must run in this order. Every document gets DOCNUM 99 and every item a
    // quantity of 1.
    const int textId =
        td.db.execute("INSERT INTO TXT (NN, LVL, TEXT) VALUES (0, 3, ?) RETURNING ID", {element}).value(0).toInt();
    const int docId =
        td.db
            .execute("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) VALUES (?, 99, ?, 'тест') RETURNING ID",
                     {docType, date})
            .value(0)
            .toInt();
    const int id =
        td.db
            .execute("INSERT INTO ITEM (DOCID, TID, KTQTY, NOTE, SERIAL) VALUES (?, ?, 1, ?, ?) RETURNING ID",
                     {docId, textId, note, serial})
            .value(0)
            .toInt();
    // Commits the three rows while keeping the transaction open, so the next inserts and the
    // form's queries run on the same Td.
    td.commitRetaining();
    return id;
}

} // namespace

// Each slot opens its own TestDb and builds a fresh TformSearch. ScriptedInteraction records the
// splash texts and errors shown, so a case can check that nothing went wrong.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void serialFindsDeliveryAndSale();
    void matching_data();
    void matching();
    void newestFirstAcrossTypes();
    void longNameCutInListOnly();
    void searchButtonAndFocus();
};

void TestSearch::serialFindsDeliveryAndSale()
{
    // This case needs a database holding a delivery and a sale that share serial SRN4101A.
    // matching() passes false and inserts its own rows instead.
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    TformSearch form(td);
    // The lower-case "4101a" finds the stored "SRN4101A", so the serial match ignores case and
    // matches part of the value.
    QTreeWidget* list = search(form, "4101a");
    QVERIFY(ui.splashTexts.contains("Моля изчакайте ..."));
    QCOMPARE(list->topLevelItemCount(), 2);
    // The document ID column keeps its "ID" caption but is hidden; the visible "#" column shows
    // the document's number instead.
    QCOMPARE(list->headerItem()->text(colDoc), QStringLiteral("ID"));
    QVERIFY(list->isColumnHidden(colDoc));
    QCOMPARE(list->headerItem()->text(colNumber), QStringLiteral("#"));
    QCOMPARE(list->headerItem()->text(colSerial), QStringLiteral("СЕРИЕН #"));
    // The first result is selected and its document shown at once.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QCOMPARE(box(form, "DOCTEXT"), QStringLiteral("Доставка МОСТ фактура 4410023"));

    // The delivery (10 days ago) comes before the sold offer (40 days ago).
    QTreeWidgetItem* delivery = list->topLevelItem(0);
    QTreeWidgetItem* sale = list->topLevelItem(1);
    // The hidden column gives each row's document ID, which is then checked in DOC: DOCTYPE 1 is
    // the delivery, and DOCTYPE 0 with FSALE 1 is the sale.
    const int deliveryDoc = delivery->text(colDoc).toInt();
    const int saleDoc = sale->text(colDoc).toInt();
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT DOCTYPE FROM DOC WHERE ID=%1").arg(deliveryDoc)).toInt(), 1);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT DOCTYPE FROM DOC WHERE ID=%1").arg(saleDoc)).toInt(), 0);
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT FSALE FROM DOC WHERE ID=%1").arg(saleDoc)).toInt(), 1);
    for (QTreeWidgetItem* row : {delivery, sale}) {
        QCOMPARE(row->text(colSerial), QStringLiteral("SRN4101A"));
        QCOMPARE(row->text(colName), QStringLiteral("CPU Intel Core i5-14400F LGA1700 BOX"));
        // The item ID in colItem must point, through ITEM.DOCID, to the document in the same row.
        // This keeps item and document paired in every row.
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT DOCID FROM ITEM WHERE ID=%1").arg(row->text(colItem))).toInt(),
                 row->text(colDoc).toInt());
    }
    QCOMPARE(delivery->text(colDate), QDate::currentDate().addDays(-10).toString("dd.MM.yyyy"));
    QCOMPARE(delivery->text(colKind), QStringLiteral("доставка"));
    QCOMPARE(sale->text(colKind), QStringLiteral("продажба"));
    QCOMPARE(sale->text(colNumber), QStringLiteral("1"));

    // The sale shows its papers and its customer.
    list->setCurrentItem(sale);
    // Changing the current row refills the boxes from that row's document. The sale has offer,
    // invoice and warranty numbers of 1, its invoice is dated like the document, and it has no
    // protocol number.
    const QString saleDate = QDate::currentDate().addDays(-40).toString("dd.MM.yyyy");
    QCOMPARE(box(form, "DOCNUM"), QStringLiteral("1"));
    QCOMPARE(box(form, "DOCDATE"), saleDate);
    QCOMPARE(box(form, "NOFF"), QStringLiteral("1"));
    QCOMPARE(box(form, "NINV"), QStringLiteral("1"));
    QCOMPARE(box(form, "DINV"), saleDate);
    QCOMPARE(box(form, "NWAR"), QStringLiteral("1"));
    QCOMPARE(box(form, "NPRO"), QString());
    QCOMPARE(box(form, "DOCTEXT"), QStringLiteral("Офис компютри за счетоводството"));
    QCOMPARE(box(form, "CUST_NM"), QStringLiteral("Стройинвест ЕООД"));
    // Collects the tags of disabled buttons that carry a "tag" property. For the sale, tags 100 to
    // 106 must all be disabled. Sorting makes the check independent of child order.
    QList<int> tags;
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->property("tag").isValid() && !b->isEnabled())
            tags << b->property("tag").toInt();
    std::sort(tags.begin(), tags.end());
    QCOMPARE(tags, QList<int>({100, 101, 102, 103, 104, 105, 106}));

    // The delivery has no customer: the customer box is empty.
    list->setCurrentItem(delivery);
    // Going back to the delivery clears the customer and offer boxes rather than keeping the
    // sale's values.
    QCOMPARE(box(form, "DOCTEXT"), QStringLiteral("Доставка МОСТ фактура 4410023"));
    QCOMPARE(box(form, "CUST_NM"), QString());
    QCOMPARE(box(form, "NOFF"), QString());
    QVERIFY(ui.errors.isEmpty());
}

void TestSearch::matching_data()
{
    // Each row gives a search text and the serials expected, in list order. The serial identifies
    // which of the four items matched.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("name, any case") << "сървър рак" << QStringList{"S-NAME"};
    QTest::newRow("note, any case") << "ГАРАНЦИЯ ДО" << QStringList{"S-NOTE"};
    QTest::newRow("serial in the middle") << "ial-x" << QStringList{"SERIAL-X9"};
    // The monitor's name contains 15 followed by a double quote, yet "15'" finds it, so an
    // apostrophe in the search text is matched as a double quote.
    QTest::newRow("apostrophe searched as double quote") << "15'" << QStringList{"S-INCH"};
    QTest::newRow("nothing") << "няма такова" << QStringList{};
}

void TestSearch::matching()
{
    QFETCH(QString, text);
    QFETCH(QStringList, serials);
    TestDb db(false);
    Td& td = db.open();
    ScriptedInteraction ui;
    // All items share one date. Each row expects at most one match, so list order plays no part
    // here.
    const QDate day(2024, 5, 1);
    addItem(td, 0, day, "Сървър РАК 2U", "", "S-NAME");
    addItem(td, 1, day, "Диск", "гаранция до 2026", "S-NOTE");
    addItem(td, 0, day, "Памет", "", "SERIAL-X9");
    addItem(td, 1, day, "Монитор 15\"", "", "S-INCH");
    TformSearch form(td);
    QTreeWidget* list = search(form, text);
    QStringList found;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        found << list->topLevelItem(i)->text(colSerial);
    QCOMPARE(found, serials);
    QVERIFY(ui.errors.isEmpty());
}

// Items are inserted out of date order and mix sales (0) with deliveries (1). The list must show
// March, February, January, which is newest first regardless of type.
void TestSearch::newestFirstAcrossTypes()
{
    TestDb db(false);
    Td& td = db.open();
    ScriptedInteraction ui;
    addItem(td, 1, QDate(2024, 1, 10), "Кабел А", "", "");
    addItem(td, 0, QDate(2024, 3, 10), "Кабел Б", "", "");
    addItem(td, 1, QDate(2024, 2, 10), "Кабел В", "", "");
    TformSearch form(td);
    QTreeWidget* list = search(form, "кабел");
    QStringList dates;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        dates << list->topLevelItem(i)->text(colDate);
    QCOMPARE(dates, QStringList({"10.03.2024", "10.02.2024", "10.01.2024"}));
}

void TestSearch::longNameCutInListOnly()
{
    TestDb db(false);
    Td& td = db.open();
    ScriptedInteraction ui;
    // The name is longer than the 48 characters the list shows, and its unique tail "ZX-TAIL" lies
    // past that limit.
    const QString name = "Дънна платка с много дълго име за проверка на рязането ZX-TAIL";
    QVERIFY(name.size() > 48);
    addItem(td, 0, QDate(2024, 5, 1), name, QString(100, QChar(u'б')) + "КРАЙ",
            "SERIAL-0123456789-0123456789-0123456789");
    TformSearch form(td);
    // The match is made on the full stored name, while the list shows it cut: name and note to 48
    // characters, serial to 32.
    QTreeWidget* list = search(form, "zx-tail"); // found by the part past the 48th character
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(colName), name.left(48));
    QCOMPARE(list->topLevelItem(0)->text(colNote), QString(48, QChar(u'б')));
    QCOMPARE(list->topLevelItem(0)->text(colSerial), QStringLiteral("SERIAL-0123456789-0123456789-012"));
    // "край" lies after the note's first 100 characters and still matches. A second search on the
    // same form replaces the list instead of adding to it, so the count is 1.
    QCOMPARE(search(form, "край")->topLevelItemCount(), 1);
    QVERIFY(ui.errors.isEmpty());
}

void TestSearch::searchButtonAndFocus()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    TformSearch form(td);
    QCOMPARE(form.windowTitle(), QStringLiteral("Търсене по компонент, сериен # или забележка"));
    form.show();
    QApplication::setActiveWindow(&form);
    // The window must be active before focus can be checked with focusWidget.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* boxText = child<QLineEdit>(&form, "boxText");
    auto* btnSearch = child<QPushButton>(&form, "btnSearch");
    QCOMPARE(QApplication::focusWidget(), boxText);
    // btnSearch stays disabled while boxText is empty and becomes enabled once text is typed.
    QVERIFY(!btnSearch->isEnabled());
    QTest::keyClicks(boxText, "kingston");
    QVERIFY(btnSearch->isEnabled());
    QTest::keyClick(boxText, Qt::Key_Return); // the default button
    auto* list = child<QTreeWidget>(&form, "ListView1");
    QCOMPARE(list->topLevelItemCount(), 2);
    // After a search, focus returns to boxText with its text selected, so the next typed text
    // replaces the old one.
    QCOMPARE(QApplication::focusWidget(), boxText);
    QCOMPARE(boxText->selectedText(), QStringLiteral("kingston"));
    boxText->clear();
    QVERIFY(!btnSearch->isEnabled());

    // Esc and "Затвори" close the window.
    QTest::keyClick(boxText, Qt::Key_Escape);
    // Escape hides the form.
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
