/*
 * Checks how element prices in dollars are derived from leva, euro and dollar columns, exchange
 * rates, category markups and the price policy, using one test database shared by every test.
 * initTestCase builds the database and the shop data once. setRates then replaces the rate table
 * and resets the policy before each test, so no test depends on the rates another left behind.
 * Expected values are worked by hand in the row names; a rate of zero must raise a database error
 * rather than return a price.
 */
#include "data/money.h"
#include "data/td.h"
#include "db/fb.h"
#include "element_price.h"
#include "testdb.h"

#include <QTest>

// Rates, element prices and the rounding of money.
class TestPrices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rateInForce_data();
    void rateInForce();
    void elementPrice_data();
    void elementPrice();
    void supplierVersion();
    void zeroDollarRate_data();
    void zeroDollarRate();

private:
    // One database for all: each test sets the rates it needs.
    void setRates(const QList<std::tuple<QDate, double, double>>& rates);
    // Owns the test database; m_td points into it, so it is valid only between initTestCase and
    // cleanupTestCase.
    std::unique_ptr<TestDb> m_db;
    Td* m_td = nullptr;
};

namespace {

// Taken once at start-up; every rate date is an offset from it, so the expectations hold whatever
// day the tests run.
const QDate today = QDate::currentDate();

void addRate(Td& td, const QDate& date, double usd, double eur)
{
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD, REUR) VALUES (?, ?, ?)"), {date, usd, eur});
}

// Returns the new TXT ID from RETURNING; prices are looked up by this text ID, not by the PL row
// ID.
int addText(Td& td, int nn, int level, const QString& text)
{
    return td.db
        .execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?) RETURNING ID"), {nn, level, text})
        .value(0)
        .toInt();
}

// A null ts leaves TS empty, which is how custom (list 0) rows are stored; supplier rows carry
// their version time here.
int addRow(Td& td, int nn, const QVariant& ts, int pid, int tid, const QVariant& p1, const QVariant& p2,
           const QVariant& p3)
{
    return td.db
        .execute(QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, "
                                "?, ?, ?) RETURNING ID"),
                 {nn, ts, pid, tid, p1, p2, p3})
        .value(0)
        .toInt();
}

// Two supplier versions with bases 90 and 100, so a test can tell which version was priced.
const QDateTime version1(QDate(2024, 5, 1), QTime(8, 30));
const QDateTime version2(QDate(2024, 6, 1), QTime(9, 0));

// A custom element (list 0) and two versions of a supplier element (list 1) whose group
// "Процесори" has the category markup 10; the policy takes P1 and adds 5 %.
struct Shop {
    // TXT IDs of the custom elements, each with a different mix of P1 (leva), P2 (euro) and P3
    // (dollars).
    int customLeva, customEuro, customDollar, customLevaAndDollar, customZero;
    // TXT IDs shared by the rows of both versions; the version chosen decides which row is priced.
    int supplier, supplierNoCategory;
};

Shop makeShop(Td& td)
{
    Shop s{};
    // The group row has null prices; elements below it point to it through PID.
    const int group = addRow(td, 0, {}, 0, addText(td, 0, 1, QStringLiteral("Услуги")), {}, {}, {});
    s.customLeva = addText(td, 0, 3, QStringLiteral("leva"));
    addRow(td, 0, {}, group, s.customLeva, 100.0, 0.0, 0.0);
    s.customEuro = addText(td, 0, 3, QStringLiteral("euro"));
    addRow(td, 0, {}, group, s.customEuro, 0.0, 10.0, 0.0);
    s.customDollar = addText(td, 0, 3, QStringLiteral("dollar"));
    addRow(td, 0, {}, group, s.customDollar, 0.0, 0.0, 7.9);
    s.customLevaAndDollar = addText(td, 0, 3, QStringLiteral("leva and dollar"));
    addRow(td, 0, {}, group, s.customLevaAndDollar, 100.0, 0.0, 50.0);
    s.customZero = addText(td, 0, 3, QStringLiteral("zero"));
    addRow(td, 0, {}, group, s.customZero, 0.0, 0.0, 0.0);

    const int cpuText = addText(td, 1, 1, QStringLiteral("Процесори"));
    const int otherText = addText(td, 1, 1, QStringLiteral("Без категория"));
    s.supplier = addText(td, 1, 3, QStringLiteral("CPU"));
    s.supplierNoCategory = addText(td, 1, 3, QStringLiteral("Cable"));
    for (const QDateTime& v : {version1, version2}) {
        // Only the CPU base changes between versions; the other columns and the cable stay the
        // same.
        const double base = v == version1 ? 90.0 : 100.0;
        const int cpu = addRow(td, 1, v, 0, cpuText, {}, {}, {});
        addRow(td, 1, v, cpu, s.supplier, base, 80.0, 70.0);
        const int other = addRow(td, 1, v, 0, otherText, {}, {}, {});
        addRow(td, 1, v, other, s.supplierNoCategory, 5.0, 5.0, 5.0);
    }
    // Only the CPU's group gets a category row (markup 10), so the cable under "Без категория"
    // gets markup 0.
    td.db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (1, 'CPU', 'Процесори~', 10)"));
    return s;
}

Shop shop;

} // namespace

void TestPrices::initTestCase()
{
    m_db = std::make_unique<TestDb>();
    m_td = &m_db->open();
    // Stored in a global so the data-driven tests can map names to IDs without rebuilding the
    // shop.
    shop = makeShop(*m_td);
}

void TestPrices::cleanupTestCase()
{
    m_db.reset();
}

void TestPrices::setRates(const QList<std::tuple<QDate, double, double>>& rates)
{
    // Clears every rate first, so only the rates passed here are in force.
    m_td->db.execute(QStringLiteral("DELETE FROM RATIO"));
    for (const auto& [date, usd, eur] : rates)
        addRate(*m_td, date, usd, eur);
    // Puts the policy back to column 0 and 5 % for the supplier list, because elementPrice changes
    // the column.
    m_td->pricePolicy.column[1] = 0;
    m_td->pricePolicy.interest[1] = 5;
    // As the program holds it after its start: the dollar rate in force today.
    m_td->TodayUsdRate = m_td->UsdRateAt(today);
}

void TestPrices::rateInForce_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("usd");
    QTest::addColumn<double>("eur");
    // Rates sit at today-10 (1.6, 1.9) and today+1 (1.7, 1.95583): a date before the first entry,
    // or no date at all, gives 0.
    QTest::newRow("before the first entry") << today.addDays(-11) << 0.0 << 0.0;
    QTest::newRow("the day of an entry") << today.addDays(-10) << 1.6 << 1.9;
    QTest::newRow("an earlier entry stays in force") << today.addDays(-1) << 1.6 << 1.9;
    // Today falls between the two entries, so the older one still applies.
    QTest::newRow("tomorrow's entry is not used today") << today << 1.6 << 1.9;
    QTest::newRow("tomorrow") << today.addDays(1) << 1.7 << 1.95583;
    QTest::newRow("no date") << QDate() << 0.0 << 0.0;
}

void TestPrices::rateInForce()
{
    QFETCH(QDate, date);
    QFETCH(double, usd);
    QFETCH(double, eur);
    setRates({{today.addDays(-10), 1.6, 1.9}, {today.addDays(1), 1.7, 1.95583}});
    QCOMPARE(m_td->UsdRateAt(date), usd);
    QCOMPARE(m_td->EurRateAt(date), eur);
}

void TestPrices::elementPrice_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("price"); // -1: no element, no price
    // 100 / 1.6 = 62.5; custom elements get no markup.
    QTest::newRow("100.00 leva at 1.60000: 62.50") << "customLeva" << 0 << 62.5;
    // 10 × 1.95583 = 19.5583 leva, / 1.4 = 13.9702, rounded to 13.97.
    QTest::newRow("10.00 euro at 1.95583 / 1.40000: 13.97") << "customEuro" << 0 << 13.97;
    QTest::newRow("dollars as they are") << "customDollar" << 0 << 7.9;
    // The tree shows the dollar price of such a row; the document takes what it shows.
    QTest::newRow("P3 decides over P1, as in the tree") << "customLevaAndDollar" << 0 << 50.0;
    QTest::newRow("all columns zero") << "customZero" << 0 << 0.0;
    // 100 × 1.10 × 1.05 = 115.5; with column 1, P2 gives 80 × 1.10 × 1.05 = 92.4.
    QTest::newRow("base 100, category 10, list 5: 115.50") << "supplier" << 0 << 115.5;
    QTest::newRow("supplier column P2") << "supplier" << 1 << 92.4;
    QTest::newRow("policy column 3: 0") << "supplier" << 3 << 0.0;
    // 5 × 1.00 × 1.05 = 5.25.
    QTest::newRow("no category: markup 0, list 5: 5.25") << "supplierNoCategory" << 0 << 5.25;
    QTest::newRow("unknown element: no price") << "unknown" << 0 << -1.0;
}

void TestPrices::elementPrice()
{
    QFETCH(QString, element);
    QFETCH(int, column);
    QFETCH(double, price);
    // The dollar rate is 1.4 for the euro example, 1.6 for the others.
    setRates({{today.addDays(-3), element == QLatin1String("customEuro") ? 1.4 : 1.6, 1.95583}});
    m_td->pricePolicy.column[1] = column;
    // The unknown name maps to an ID that makeShop never inserts.
    const QHash<QString, int> ids = {{"customLeva", shop.customLeva},
                                     {"customEuro", shop.customEuro},
                                     {"customDollar", shop.customDollar},
                                     {"customLevaAndDollar", shop.customLevaAndDollar},
                                     {"customZero", shop.customZero},
                                     {"supplier", shop.supplier},
                                     {"supplierNoCategory", shop.supplierNoCategory},
                                     {"unknown", 999999}};
    const std::optional<ItemPrice> priced = PriceOfElement(*m_td, ids.value(element));
    // A price of -1 in the data means no result is expected.
    QCOMPARE(priced.has_value(), price >= 0);
    if (priced)
        QCOMPARE(priced->usd, price);
}

void TestPrices::supplierVersion()
{
    setRates({{today.addDays(-3), 1.6, 1.95583}});
    Td& td = *m_td;
    // The older version's base 90: 90 x 1.1 x 1.05 = 103.95; the newest is the default.
    QCOMPARE(PriceOfElement(td, shop.supplier, QStringLiteral("2024-05-01 08:30:00"))->usd, 103.95);
    QCOMPARE(PriceOfElement(td, shop.supplier)->usd, 115.5);
    // A version time that matches no row gives no price, even though newer rows exist.
    QVERIFY(!PriceOfElement(td, shop.supplier, QStringLiteral("2024-07-01 00:00:00")));
}

void TestPrices::zeroDollarRate_data()
{
    QTest::addColumn<QString>("element");
    QTest::newRow("leva") << "leva";
    QTest::newRow("euro") << "euro";
    // An item holds its dollar rate and its amount in the home currency: none without it.
    QTest::newRow("dollars") << "dollar";
    QTest::newRow("supplier") << "supplier";
}

void TestPrices::zeroDollarRate()
{
    QFETCH(QString, element);
    // The dollar rate is zero while the euro rate stays valid, so only the dollar rate can cause
    // the error.
    setRates({{today.addDays(-3), 0.0, 1.95583}});
    Td& td = *m_td;
    const int id = element == QLatin1String("leva")     ? shop.customLeva
                   : element == QLatin1String("euro")   ? shop.customEuro
                   : element == QLatin1String("dollar") ? shop.customDollar
                                                        : shop.supplier;
    // Every kind of element, including one already priced in dollars, must throw rather than
    // return a price.
    QVERIFY_THROWS_EXCEPTION(fb::Error, PriceOfElement(td, id));
}

QTEST_GUILESS_MAIN(TestPrices)
#include "tst_prices.moc"
