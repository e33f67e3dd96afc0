/*
 * Checks that adding a price-list element to a document stores the price its tree row showed. Each
 * data row builds a fresh database with one group and one or more elements of one name. It may
 * also add a dollar rate and a supplier category, then calls AddElementItem on one element. The
 * stored dollar price, rate and leva amount are compared with the expected numbers, then with what
 * LoadPriceList and PriceListModel show for that row. A case without a dollar rate must throw
 * fb::Error and leave ITEM empty.
 */
#include "data/money.h"
#include "documents/document_lists.h"
#include "pricelist/pricelist_rows.h"
#include "pricelist/ui/pricelist_model.h"

#include "testdb.h"

#include <QTest>

// An element added to a document goes in at the price its row showed in the tree.
namespace {

// Inserts a TXT text for list nn at the given level and returns its generated ID.
int addText(Td& td, int nn, int level, const QString& text)
{
    return td.db
        .execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?) RETURNING ID"), {nn, level, text})
        .value(0)
        .toInt();
}

int addRow(Td& td, int nn, int pid, int tid, const QVariantList& prices = {})
{
    // Custom list rows (nn 0) leave TS null; supplier rows get one fixed timestamp.
    const QVariant ts = nn == 0 ? QVariant() : QVariant(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    return td.db
        .execute(QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, "
                                "?, ?, ?) RETURNING ID"),
                 {nn, ts, pid, tid, prices.value(0), prices.value(1), prices.value(2)})
        .value(0)
        .toInt();
}

const PriceListRow* treeRow(const QList<PriceListRow>& rows, int id)
{
    for (const PriceListRow& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

class TestElementItem : public QObject {
    Q_OBJECT

private slots:
    void addedAsShown_data();
    void addedAsShown();
};

void TestElementItem::addedAsShown_data()
{
    QTest::addColumn<int>("list");
    // Elements of one name in one group: their prices, and which one is added.
    QTest::addColumn<QList<QVariantList>>("elements");
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("inCategory");
    QTest::addColumn<double>("usdRate"); // 0: no rate at all
    QTest::addColumn<double>("usd");     // the item's dollar price
    QTest::addColumn<double>("leva");    // its line amount; -1: refused
    // Supplier: column P1, category markup 10, list markup 5.
    QTest::newRow("supplier rows of one name, the second")
        << 1 << QList<QVariantList>{{88.36}, {186.545}, {290.0}} << 1 << true << 1.6 << 215.46 << 344.74;
    // The third row gives 290 × 1.10 × 1.05 = 334.95 dollars and 334.95 × 1.6 = 535.92 leva; the
    // second gives 186.545 × 1.155 ≈ 215.46 and ≈ 344.74 the same way.
    QTest::newRow("supplier rows of one name, the third")
        << 1 << QList<QVariantList>{{88.36}, {186.545}, {290.0}} << 2 << true << 1.6 << 334.95 << 535.92;
    // With no category only the list markup applies: 100 × 1.05 = 105 dollars, × 1.6 = 168 leva.
    QTest::newRow("supplier element outside every category: markup 0")
        << 1 << QList<QVariantList>{{100.0}} << 0 << false << 1.6 << 105.0 << 168.0;
    QTest::newRow("supplier without a dollar rate")
        << 1 << QList<QVariantList>{{100.0}} << 0 << true << 0.0 << 0.0 << -1.0;
    // Leva keep their amount; the dollar price is 10 / 1.95583 ≈ 5.113.
    QTest::newRow("custom 10.00 leva stays 10.00")
        << 0 << QList<QVariantList>{{10.0, 0.0, 0.0}} << 0 << true << 1.95583 << 5.113 << 10.0;
    // The added namesake keeps its own price: 99 leva and 99 / 1.6 = 61.875 dollars, not the 30.01
    // of the other row.
    QTest::newRow("custom 99 leva beside a namesake at 30.01")
        << 0 << QList<QVariantList>{{30.01, 0.0, 0.0}, {99.0, 0.0, 0.0}} << 1 << true << 1.6 << 61.875 << 99.0;
    // Euro go through the 1.95583 euro rate: 10 euro ≈ 19.56 leva, and at 1.6 about 12.224
    // dollars.
    QTest::newRow("custom euro") << 0 << QList<QVariantList>{{0.0, 10.0, 0.0}} << 0 << true << 1.6 << 12.224 << 19.56;
    // 12.5 dollars × 1.6 = 20 leva.
    QTest::newRow("custom dollars") << 0 << QList<QVariantList>{{0.0, 0.0, 12.5}} << 0 << true << 1.6 << 12.5 << 20.0;
    QTest::newRow("custom leva without a dollar rate")
        << 0 << QList<QVariantList>{{10.0, 0.0, 0.0}} << 0 << true << 0.0 << 0.0 << -1.0;
    QTest::newRow("custom dollars without a dollar rate")
        << 0 << QList<QVariantList>{{0.0, 0.0, 12.5}} << 0 << true << 0.0 << 0.0 << -1.0;
}

void TestElementItem::addedAsShown()
{
    QFETCH(int, list);
    QFETCH(QList<QVariantList>, elements);
    QFETCH(int, added);
    QFETCH(bool, inCategory);
    QFETCH(double, usdRate);
    QFETCH(double, usd);
    QFETCH(double, leva);
    TestDb db;
    Td& td = db.open();
    // Only a nonzero rate gets a RATIO row, dated yesterday; a zero rate leaves the table without
    // any rate.
    if (usdRate != 0)
        td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD, REUR) VALUES (?, ?, 1.95583)"),
                      {QDate::currentDate().addDays(-1), usdRate});
    // The rate cached in Td is set to the same value as the table row.
    td.TodayUsdRate = usdRate;
    td.pricePolicy.taxRatio = 20;
    // For list 1 the price column is P1 (index 0) and the list markup is 5.
    td.pricePolicy.column[1] = 0;
    td.pricePolicy.interest[1] = 5;
    const QString groupName = list == 0 ? QStringLiteral("Услуги") : QStringLiteral("07:Видео");
    const int group = addRow(td, list, 0, addText(td, list, 1, groupName));
    // Custom lists get no category; the outside-category case leaves CAT empty.
    if (inCategory && list == 1)
        td.db.execute(QStringLiteral("INSERT INTO CAT (NM, GRP, PROC) VALUES ('Видео', ?, 10)"),
                      {groupName + QLatin1Char('~')});
    // All elements share one text ID, so they have the same name and differ only in price.
    const int name = addText(td, list, 3, QStringLiteral("Видеокарта"));
    QList<int> rows;
    for (const QVariantList& prices : elements)
        rows << addRow(td, list, group, name, prices);
    const int doc = td.db
                        .execute(QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) "
                                                "VALUES (0, 1, CURRENT_DATE, 'x') RETURNING ID"))
                        .value(0)
                        .toInt();
    // Commits the setup while keeping the transaction open for the calls below.
    td.commitRetaining();

    int item = 0;
    QString refusal;
    try {
        // AddElementItem refuses by throwing fb::Error; its message is kept for comparison.
        item = AddElementItem(td, doc, rows.at(added));
    } catch (const fb::Error& e) {
        refusal = e.message();
    }
    // A negative expected amount marks a case that must be refused.
    if (leva < 0) {
        QCOMPARE(refusal, QStringLiteral("Няма валутен курс на долара за днес; цената не може да "
                                         "се изчисли."));
        // The refusal leaves no ITEM row behind.
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM")).toInt(), 0);
        return;
    }
    QCOMPARE(refusal, QString());
    QVERIFY(item > 0);
    const QVariantList stored =
        td.db.execute(QStringLiteral("SELECT KTPRC, KTRAT, KTBGL FROM ITEM WHERE ID=?"), {item});
    // KTPRC holds the dollar price, KTRAT the rate used and KTBGL the leva amount.
    QCOMPARE(stored.value(0).toDouble(), usd);
    QCOMPARE(stored.value(1).toDouble(), usdRate);
    QCOMPARE(stored.value(2).toDouble(), leva);

    // The tree showed this item: its price and, in leva with VAT, the item's amount.
    const QList<PriceListRow> tree = LoadPriceList(td, list);
    const PriceListRow* shown = treeRow(tree, rows.at(added));
    QVERIFY(shown);
    // price2 shows the stored leva amount with VAT at the taxRatio of 20 set above.
    QCOMPARE(shown->price2.value, WithVat(leva, 20).total);
    // Only supplier rows are checked for the dollar price in price1.
    if (list == 1)
        QCOMPARE(shown->price1.value, usd);
    // An element outside every category is marked, not priced at 0.
    PriceListModel model(list);
    model.setRows(tree);
    // The group is the first child of the first top-level row, and the added element is its child
    // at position added.
    const QModelIndex group0 = model.index(0, 0, model.index(0, 0));
    const QModelIndex element = model.index(added, PriceListModel::ColText, group0);
    QCOMPARE(element.data(PriceListModel::IdRole).toInt(), rows.at(added));
    // Only a supplier element with no category gets a foreground colour.
    QCOMPARE(element.data(Qt::ForegroundRole).isValid(), list == 1 && !inCategory);
}

QTEST_MAIN(TestElementItem)

#include "tst_element_item.moc"
