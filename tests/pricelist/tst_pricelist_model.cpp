/*
 * Tests PriceListModel, the tree model over price-list rows, together with LoadPriceList and the
 * row pricing functions. initTestCase builds one shared database with a custom list, a supplier
 * list, a dollar rate and a category, which tests reach through m_td. Other tests build rows in
 * memory or open their own TestDb. Most tests attach QAbstractItemModelTester, so resets, layout
 * changes and indexes are checked against Qt's model rules. Filter tests compare a model filtered
 * in place with a freshly filtered one and follow persistent indexes. The last test checks
 * LoadPriceList row for row against the PRICELIST procedure.
 */
#include "data/td.h"
#include "pricelist/pricelist_rows.h"
#include "pricelist/ui/pricelist_model.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The tree model over the PRICELIST rows and the prices its cells show.
class TestPriceListModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void modelContract_data();
    void modelContract();
    void levelsAndParents();
    void cells_data();
    void cells();
    void customLeftColumnWins();
    void filter_data();
    void filter();
    void filterChangesInPlace_data();
    void filterChangesInPlace();
    void filterKeepsSameRows();
    void supplierGroupsInNumberOrder();
    void loadShowsWhatProcedureGives_data();
    void loadShowsWhatProcedureGives();

private:
    // Owns the database shared by the fixture tests; created in initTestCase and destroyed in
    // cleanupTestCase.
    std::unique_ptr<TestDb> m_db;
    // Points into m_db's open connection, so it is usable only between initTestCase and
    // cleanupTestCase.
    Td* m_td = nullptr;
};

namespace {

int addText(Td& td, int nn, const QString& text)
{
    // Every text goes in at level 1 for list nn; returns the new TXT ID.
    return td.db.execute(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, 1, ?) RETURNING ID"), {nn, text})
        .value(0)
        .toInt();
}

int addRow(Td& td, int nn, int pid, const QString& text, const QVariant& p1 = {}, const QVariant& p2 = {},
           const QVariant& p3 = {})
{
    // Custom list rows (nn 0) leave TS null; supplier rows get one fixed version timestamp.
    const QVariant ts = nn == 0 ? QVariant() : QVariant(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    return td.db
        .execute(QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, "
                                "?, ?, ?) RETURNING ID"),
                 {nn, ts, pid, addText(td, nn, text), p1, p2, p3})
        .value(0)
        .toInt();
}

// Finds a row by its text anywhere in the tree.
QModelIndex find(const QAbstractItemModel& model, const QString& text, const QModelIndex& parent = {})
{
    // Depth first: a row's own text is checked before its children, so the first match in display
    // order is returned.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, PriceListModel::ColText, parent);
        if (i.data().toString() == text)
            return i;
        // Children hang off column 0 of their parent, so the recursion passes index(r, 0).
        const QModelIndex below = find(model, text, model.index(r, 0, parent));
        if (below.isValid())
            return below;
    }
    return {};
}

PriceListRow row(int id, int pid, const QString& text)
{
    PriceListRow r;
    r.id = id;
    r.pid = pid;
    r.text = text;
    return r;
}

// A PL row of any list and version; a null text stands for a text that is missing.
int plRow(Td& td, int nn, const QVariant& ts, int pid, const QVariant& text, const QVariant& p1 = {},
          const QVariant& p2 = {}, const QVariant& p3 = {})
{
    // 999999 is a TID for which these tests insert no TXT row.
    const int tid = text.isNull() ? 999999 : addText(td, nn, text.toString());
    return td.db
        .execute(QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                "RETURNING ID"),
                 {nn, ts, pid, tid, p1, p2, p3})
        .value(0)
        .toInt();
}

// What PRICELIST gives, read and priced as the tree took it from the procedure.
QList<PriceListRow> procedureRows(Td& td, int list)
{
    // Rates are read once, so every row is priced with the same rates.
    const PriceListRates rates = CurrentPriceListRates(td, list);
    QList<PriceListRow> rows;
    // PRICELIST is a selectable procedure taking the list number; its columns are read by
    // position.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT ID, PID, TID, TEXT, P1, P2, P3, PROC FROM PRICELIST(?)"), {list});
    while (c.next()) {
        PriceListRow r;
        r.id = c.value(0).toInt();
        r.pid = c.value(1).toInt();
        r.tid = c.value(2).toInt();
        r.text = c.value(3).toString();
        r.p1 = c.value(4);
        r.p2 = c.value(5);
        r.p3 = c.value(6);
        // PROC is kept only for supplier lists; custom rows leave it null, which shownRows prints
        // as "null".
        if (list != 0)
            r.proc = c.value(7);
        // Custom and supplier rows are priced by different functions, each filling the shown
        // prices from p1..p3 and the rates.
        if (list == 0)
            CustomRowPrices(r, rates);
        else
            SupplierRowPrices(r, rates);
        rows << r;
    }
    // The groups are put in number order afterwards, the same step the tree relies on.
    SortGroupsByNumber(rows);
    return rows;
}

// Everything a tree over the rows shows, depth first, one line per row.
QStringList shownRows(const PriceListModel& model, const QModelIndex& parent = {})
{
    QStringList lines;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        // One line per row, each followed directly by its children, depth first.
        const QModelIndex i = model.index(r, 0, parent);
        const PriceListRow* row = model.rowAt(i);
        QStringList cells;
        for (int c = 0; c < PriceListModel::ColumnCount; ++c)
            cells << i.siblingAtColumn(c).data().toString();
        // Besides the shown cells, each line holds level, raw prices, PROC, outsideCategories and
        // whether the text is coloured, so a difference in any of these fails the comparison.
        cells << QString::number(model.level(i)) << row->p1.toString() << row->p2.toString() << row->p3.toString()
              << (row->proc.isNull() ? QStringLiteral("null") : row->proc.toString())
              << QString::number(row->outsideCategories)
              << QString::number(i.siblingAtColumn(PriceListModel::ColText).data(Qt::ForegroundRole).isValid());
        lines << cells.join(QLatin1Char('|'));
        lines << shownRows(model, i);
    }
    return lines;
}

} // namespace

void TestPriceListModel::initTestCase()
{
    m_db = std::make_unique<TestDb>();
    // m_td is set to the connection m_db opens; the fixture tests read this data through it.
    Td& td = *(m_td = &m_db->open());
    // A dollar rate of 1.50000 and no euro rate.
    td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD, REUR) VALUES (?, 1.5, 0)"),
                  {QDate::currentDate().addDays(-1)});
    // Custom list 0: one group with a leva, a euro and a dollar element.
    const int services = addRow(td, 0, 0, QStringLiteral("Услуги"));
    addRow(td, 0, services, QStringLiteral("Монтаж"), 120.0, 0.0, 0.0);
    addRow(td, 0, services, QStringLiteral("Гаранция в евро"), 0.0, 10.0, 0.0);
    addRow(td, 0, services, QStringLiteral("Кабел в долари"), 0.0, 0.0, 2.5);
    // Supplier list 1: one group with an element priced in P1 and one priced only in P2.
    const int cpus = addRow(td, 1, 0, QStringLiteral("Процесори"));
    addRow(td, 1, cpus, QStringLiteral("CPU"), 100.0, 0.0, 0.0);
    addRow(td, 1, cpus, QStringLiteral("CPU без цена"), 0.0, 80.0, 0.0);
    // The category names group "Процесори" in GRP, ended by a tilde, and gives it markup 10.
    td.db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (1, 'CPU', 'Процесори~', 10)"));
    td.pricePolicy.taxRatio = 20;
    // Supplier list 1 prices from column P1 (index 0) with list markup 5.
    td.pricePolicy.column[1] = 0;
    td.pricePolicy.interest[1] = 5;
    // Matches the 1.5 dollar rate in RATIO.
    td.TodayUsdRate = 1.5;
}

void TestPriceListModel::cleanupTestCase()
{
    m_db.reset();
}

void TestPriceListModel::modelContract_data()
{
    QTest::addColumn<int>("list");
    QTest::newRow("custom") << 0;
    QTest::newRow("supplier") << 1;
}

void TestPriceListModel::modelContract()
{
    QFETCH(int, list);
    PriceListModel model(list);
    // The tester checks every signal and index the model produces while the test runs.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(LoadPriceList(*m_td, list));
    // Each fixture list loads as one top-level row.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), int(PriceListModel::ColumnCount));
    // Loading over existing rows and then clearing must keep the model consistent for the tester.
    model.setRows(LoadPriceList(*m_td, list));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestPriceListModel::levelsAndParents()
{
    PriceListModel model(1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Shown whatever their parents: a row whose parent is missing, and two rows that are
    // each other's parent, go to the top.
    model.setRows({row(-2, 0, "top"), row(10, -2, "group"), row(11, 10, "element"), row(12, 99, "orphan"),
                   row(20, 21, "cycle a"), row(21, 20, "cycle b")});
    // Level counts steps from the top: 0 for a pid-0 row, even with a negative ID, and 1 and 2
    // below it.
    QCOMPARE(model.level(find(model, "top")), 0);
    QCOMPARE(model.level(find(model, "group")), 1);
    QCOMPARE(model.level(find(model, "element")), 2);
    QCOMPARE(find(model, "element").parent().siblingAtColumn(PriceListModel::ColText).data().toString(),
             QStringLiteral("group"));
    // Parent 99 is not among the rows, so the orphan is shown at level 0.
    QCOMPARE(model.level(find(model, "orphan")), 0);
    QVERIFY(find(model, "cycle a").isValid());
    QVERIFY(find(model, "cycle b").isValid());
    // The top level holds "top", "orphan" and only one of the cycle pair, so the other cycle row
    // sits below a row.
    QCOMPARE(model.rowCount(), 3);
    // ColId shows the row's own id.
    QCOMPARE(find(model, "element").siblingAtColumn(PriceListModel::ColId).data().toInt(), 11);
}

// Every shown row's text, depth first, groups and elements alike.
QStringList shownTexts(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    // Used by the filter tests to compare what two models show.
    QStringList texts;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        texts << model.index(r, PriceListModel::ColText, parent).data().toString();
        texts << shownTexts(model, model.index(r, 0, parent));
    }
    return texts;
}

void TestPriceListModel::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {"Лист", "Процесори", "Intel Core i5", "AMD Ryzen 5", "Памети", "DDR5 памет 32GB", "Кабел"};
    // Empty or blank-only text shows every row.
    QTest::newRow("empty: everything") << "" << all;
    QTest::newRow("blanks only: everything") << "  " << all;
    // Matching ignores case in Cyrillic and Latin and finds text inside a word; each match brings
    // its ancestors, here the top "Лист".
    QTest::newRow("Cyrillic, other case") << "ПАМЕТ" << QStringList{"Лист", "Памети", "DDR5 памет 32GB"};
    QTest::newRow("Latin, other case, mid-word") << "yZe" << QStringList{"Лист", "Процесори", "AMD Ryzen 5"};
    // A matching group brings all its elements, even those whose own text does not match.
    QTest::newRow("a group brings its elements")
        << "процес" << QStringList{"Лист", "Процесори", "Intel Core i5", "AMD Ryzen 5"};
    QTest::newRow("element under the top") << "кабел" << QStringList{"Лист", "Кабел"};
    // With no match, not even the top row stays.
    QTest::newRow("no match") << "видео" << QStringList{};
    // Text is matched against one row's text at a time, never across joined texts.
    QTest::newRow("not across two texts") << "i5amd" << QStringList{};
    QTest::newRow("repeated letters") << "оцесори" << QStringList{"Лист", "Процесори", "Intel Core i5", "AMD Ryzen 5"};
}

void TestPriceListModel::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    PriceListModel model(1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Seven rows: a top "Лист", two groups under it and one element directly under the top.
    model.setRows({row(1, 0, "Лист"), row(2, 1, "Процесори"), row(3, 2, "Intel Core i5"), row(4, 2, "AMD Ryzen 5"),
                   row(5, 1, "Памети"), row(6, 5, "DDR5 памет 32GB"), row(7, 1, "Кабел")});
    model.setFilter(text);
    QCOMPARE(shownTexts(model), shown);
    // A later load keeps the filter; ids of filtered-out rows give no index.
    model.setRows({row(1, 0, "Лист"), row(2, 1, "Процесори"), row(3, 2, "Intel Core i5"), row(4, 2, "AMD Ryzen 5"),
                   row(5, 1, "Памети"), row(6, 5, "DDR5 памет 32GB"), row(7, 1, "Кабел")});
    QCOMPARE(shownTexts(model), shown);
    int found = 0;
    for (int id = 1; id <= 7; ++id) {
        // indexOfId gives an invalid index for rows hidden by the filter.
        if (const QModelIndex i = model.indexOfId(id); i.isValid()) {
            ++found;
            QVERIFY(shown.contains(model.rowAt(i)->text));
            QCOMPARE(i.siblingAtColumn(PriceListModel::ColId).data().toInt(), id);
        }
    }
    // Every shown row must be reachable by its id, and no hidden one.
    QCOMPARE(found, shown.size());
    model.setFilter(QString());
    // Clearing the filter brings all seven rows back.
    QCOMPARE(shownTexts(model).size(), 7);
}

void TestPriceListModel::filterChangesInPlace_data()
{
    QTest::addColumn<QStringList>("filters");
    // Each sequence changes the filter step by step on one model.
    QTest::newRow("typing narrows") << QStringList{"п", "па", "пам", "памет", "памет 64"};
    QTest::newRow("deleting widens") << QStringList{"ddr5 памет", "ddr5", "dd", "d", ""};
    QTest::newRow("group to element and back") << QStringList{"процесори", "ryzen", "процесори", "", "кабел"};
    QTest::newRow("nothing, then everything") << QStringList{"видео", "", "видео", "и"};
    QTest::newRow("typing around a word") << QStringList{"мет", "амет", "памет", "памети", "и", "ddr4", "d"};
}

// A filter typed over another shows what it shows on a freshly loaded list, and the
// indexes the view holds follow their rows while they stay shown.
void TestPriceListModel::filterChangesInPlace()
{
    QFETCH(QStringList, filters);
    const QList<PriceListRow> rows = {
        row(1, 0, "Лист"),   row(2, 1, "Процесори"),       row(3, 2, "Intel Core i5"),   row(4, 2, "AMD Ryzen 5"),
        row(5, 1, "Памети"), row(6, 5, "DDR5 памет 32GB"), row(8, 5, "DDR4 памет 16GB"), row(9, 5, "DDR5 памет 64GB"),
        row(7, 1, "Кабел")};
    PriceListModel model(1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rows);
    // The spy proves that filter changes never reset the model.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QList<QPersistentModelIndex> held;
    // held[id - 1] belongs to row id; ids hidden at the start hold invalid indexes until they are
    // shown.
    for (int id = 1; id <= 9; ++id)
        held << QPersistentModelIndex(model.indexOfId(id));
    for (const QString& text : filters) {
        model.setFilter(text);
        PriceListModel fresh(1);
        fresh.setRows(rows);
        fresh.setFilter(text);
        QCOMPARE(shownTexts(model), shownTexts(fresh));
        for (const QPersistentModelIndex& i : held) {
            if (!i.isValid())
                continue;
            // A held index is either gone or still the same row, at its shown place.
            const QModelIndex now =
                model.indexOfId(QModelIndex(i).siblingAtColumn(PriceListModel::ColId).data().toInt());
            // Compared with a fresh lookup, so a held index must move with its row.
            QCOMPARE(QModelIndex(i), now);
        }
        // Rows that show up again are held from now on, so later steps check them too.
        for (int id = 1; id <= 9; ++id) {
            const QModelIndex shown = model.indexOfId(id);
            if (shown.isValid() && !held.at(id - 1).isValid())
                held[id - 1] = shown;
        }
    }
    QCOMPARE(resets.count(), 0);
}

// Typing on while the same rows match leaves the views alone; a row more or less is a
// layout change.
void TestPriceListModel::filterKeepsSameRows()
{
    PriceListModel model(1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows({row(1, 0, "Лист"), row(2, 1, "Памети"), row(3, 2, "DDR5 памет 32GB"), row(4, 2, "DDR4 памет 16GB"),
                   row(5, 1, "Кабел")});
    // setFilter returns true when the set of shown rows changes.
    QVERIFY(model.setFilter(QStringLiteral("пам")));
    const QStringList shown = shownTexts(model);
    const QPersistentModelIndex held = model.indexOfId(4);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    // Longer text and other case or a trailing blank still match the same rows as "пам", so no
    // change is signalled.
    QVERIFY(!model.setFilter(QStringLiteral("памет")));
    QVERIFY(!model.setFilter(QStringLiteral("ПАМЕТ ")));
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(shownTexts(model), shown);
    QCOMPARE(QModelIndex(held), model.indexOfId(4));
    // Narrowing drops "DDR4 памет 16GB", which must give exactly one layout change.
    QVERIFY(model.setFilter(QStringLiteral("памет 3")));
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(shownTexts(model), (QStringList{"Лист", "Памети", "DDR5 памет 32GB"}));
    // The index held for that row becomes invalid once it is filtered out.
    QVERIFY(!held.isValid());
}

void TestPriceListModel::cells_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("price1");
    QTest::addColumn<QString>("price2");
    // 120.00 leva plus 20% VAT is 144.00.
    QTest::newRow("120.00 leva, VAT 20") << 0 << "Монтаж"
                                         << "120.00 лв"
                                         << "144.00";
    // The fixture's euro rate is 0, so the leva cell is a single space.
    QTest::newRow("euro without a euro rate: blank leva") << 0 << "Гаранция в евро"
                                                          << "10.00 €"
                                                          << " ";
    // 2.50 dollars × 1.5 = 3.75 leva, × 1.2 for VAT = 4.50.
    QTest::newRow("dollars at 1.5, VAT 20") << 0 << "Кабел в долари"
                                            << "2.50 $"
                                            << "4.50";
    // A custom group shows an empty price1 and a single space in price2; a supplier group shows
    // two empty strings.
    QTest::newRow("custom group: no price") << 0 << "Услуги"
                                            << ""
                                            << " ";
    // 100 × 1.10 × 1.05 = 115.50 dollars; × 1.5 = 173.25 leva; × 1.2 = 207.90.
    QTest::newRow("base 100, markups 10 and 5, rate 1.5, VAT 20") << 1 << "CPU"
                                                                  << "115.50 $"
                                                                  << "207.90";
    // The supplier policy reads P1, which is 0 here; the 80 in P2 is not used and both cells show
    // a space.
    QTest::newRow("chosen column 0: blank cells") << 1 << "CPU без цена"
                                                  << " "
                                                  << " ";
    QTest::newRow("supplier group: empty") << 1 << "Процесори"
                                           << ""
                                           << "";
}

void TestPriceListModel::cells()
{
    QFETCH(int, list);
    QFETCH(QString, element);
    QFETCH(QString, price1);
    QFETCH(QString, price2);
    PriceListModel model(list);
    // Each case reloads its list from the shared database.
    model.setRows(LoadPriceList(*m_td, list));
    const QModelIndex i = find(model, element);
    QVERIFY(i.isValid());
    QCOMPARE(i.siblingAtColumn(PriceListModel::ColPrice1).data().toString(), price1);
    QCOMPARE(i.siblingAtColumn(PriceListModel::ColPrice2).data().toString(), price2);
}

void TestPriceListModel::customLeftColumnWins()
{
    // The tree lets a later non-zero column win; the editor keeps only one non-zero.
    PriceListRow r = row(1, 0, "both");
    // p1 holds 100 leva and p3 10 dollars; the dollars win: 10 × 1.5 × 1.2 = 18.00.
    r.p1 = 100.0;
    r.p3 = 10.0;
    PriceListRates rates;
    rates.usdToday = 1.5;
    rates.taxRatio = 20;
    CustomRowPrices(r, rates);
    QCOMPARE(r.price1.text(), QStringLiteral("10.00 $"));
    QCOMPARE(r.price2.text(), QStringLiteral("18.00"));
}

// The supplier numbers its groups; they come as a person counts, not as text sorts
// ("09, 100, 101, 10"), each with its own elements.
void TestPriceListModel::supplierGroupsInNumberOrder()
{
    TestDb db;
    Td& td = db.open();
    // Groups go in out of order with one element each, so both their order and each element's
    // place under its own group are checked.
    for (const char* group : {"100", "09", "Аксесоари", "101", "10"}) {
        const int id = addRow(td, 1, 0, QString::fromUtf8(group));
        addRow(td, 1, id, QStringLiteral("елемент ") + QString::fromUtf8(group), 1.0, 0.0, 0.0);
    }
    PriceListModel model(1);
    model.setRows(LoadPriceList(td, 1));
    // The groups appear under the first top-level row.
    const QModelIndex top = model.index(0, 0);
    QStringList groups;
    for (int r = 0; r < model.rowCount(top); ++r) {
        const QModelIndex group = model.index(r, PriceListModel::ColText, top);
        groups << group.data().toString();
        QCOMPARE(model.rowCount(group.siblingAtColumn(0)), 1);
        QCOMPARE(model.index(0, PriceListModel::ColText, group.siblingAtColumn(0)).data().toString(),
                 QStringLiteral("елемент ") + groups.last());
    }
    // Number-named groups come in numeric order 9, 10, 100, 101, and the text-named group after
    // them.
    QCOMPARE(groups, (QStringList{"09", "10", "100", "101", "Аксесоари"}));
}

void TestPriceListModel::loadShowsWhatProcedureGives_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<double>("rate");
    QTest::newRow("supplier list") << 1 << 1.65;
    QTest::newRow("supplier list, no dollar rate") << 1 << 0.0;
    QTest::newRow("custom list") << 0 << 1.65;
    QTest::newRow("custom list, no rates") << 0 << 0.0;
}

// The tree reads its rows by plain statements and orders them itself: it shows what
// PRICELIST gives, row for row, for texts that sort awkwardly, missing texts, empty groups,
// groups in no category or in two, elements of other lists under a group and rows that
// belong to no group.
void TestPriceListModel::loadShowsWhatProcedureGives()
{
    QFETCH(int, list);
    QFETCH(double, rate);
    TestDb db;
    Td& td = db.open();
    // Only a positive rate adds a RATIO row, with a euro rate of 1.9.
    if (rate > 0)
        td.db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD, REUR) VALUES (?, ?, 1.9)"),
                      {QDate::currentDate().addDays(-1), rate});
    td.TodayUsdRate = rate;
    td.pricePolicy.taxRatio = 20;
    td.pricePolicy.column[1] = 0;
    td.pricePolicy.interest[1] = 5;
    // Versions a fraction of a millisecond apart, on two days: the newer one is shown.
    const QVariant ts = list == 0 ? QVariant() : QVariant(QStringLiteral("2024-05-01 00:00:00.0005"));
    const QVariant olderTs = list == 0 ? QVariant() : QVariant(QStringLiteral("2024-04-30 23:59:59.9999"));
    // An older version of group "9" with one element, which must not appear.
    if (list != 0) {
        const int older = plRow(td, list, olderTs, 0, QStringLiteral("9"));
        plRow(td, list, olderTs, older, QStringLiteral("от старата версия"), 1.0);
    }
    // Group texts that differ only by case, trailing blanks or tabs, leading zeros or Cyrillic
    // letters, or repeat exactly, plus an empty and a missing text.
    const QVariantList groupTexts = {QStringLiteral("10"),
                                     QStringLiteral("9"),
                                     QStringLiteral("09"),
                                     QStringLiteral("9"),
                                     QStringLiteral("a"),
                                     QStringLiteral("A"),
                                     QStringLiteral("a "),
                                     QStringLiteral("a\t"),
                                     QStringLiteral("ёлхи"),
                                     QStringLiteral("Ямболски"),
                                     QStringLiteral("Група ~x"),
                                     QString(""),
                                     QVariant(),
                                     QStringLiteral("Празна"),
                                     QStringLiteral("Вън")};
    QList<int> groups;
    for (const QVariant& text : groupTexts)
        groups << plRow(td, list, ts, 0, text);
    const QVariantList elementTexts = {QStringLiteral("b"),  QStringLiteral("b "),  QStringLiteral("b\t"),
                                       QStringLiteral("B"),  QString(""),           QVariant(),
                                       QStringLiteral("ёж"), QStringLiteral("я"),   QStringLiteral("Ђ"),
                                       QStringLiteral("b"),  QStringLiteral("№ 5"), QStringLiteral("b  ")};
    int n = 0;
    for (int g = 0; g < groups.size(); ++g) {
        // "Празна" gets no elements, so an empty group is compared too.
        if (groupTexts.at(g) == QStringLiteral("Празна"))
            continue;
        for (int e = 0; e < 3; ++e, ++n) {
            // n runs across all groups, so texts and the kind of price (n % 5) shift from group to
            // group.
            const QVariant text = elementTexts.at(n % elementTexts.size());
            // Leva, euro and dollar prices, a negative one and one without any price.
            switch (n % 5) {
            case 0:
                plRow(td, list, ts, groups.at(g), text, 12.5, 0.0, 0.0);
                break;
            case 1:
                plRow(td, list, ts, groups.at(g), text, 0.0, 7.25, 0.0);
                break;
            case 2:
                plRow(td, list, ts, groups.at(g), text, 0.0, 0.0, 3.1);
                break;
            case 3:
                plRow(td, list, ts, groups.at(g), text, -4.0, 1.0, 0.0);
                break;
            default:
                plRow(td, list, ts, groups.at(g), text);
                break;
            }
        }
    }
    // Every element text under one group, in reverse, so that only the order sorts them.
    for (qsizetype e = elementTexts.size() - 1; e >= 0; --e)
        plRow(td, list, ts, groups.at(1), elementTexts.at(e), 2.0, 0.0, 0.0);
    // An element of another list and version under a group of this one; a row whose group
    // is missing; a row under an element.
    const int foreign = plRow(td, 7, QVariant(QDateTime(QDate(2020, 1, 1), QTime(0, 0))), groups.at(0),
                              QStringLiteral("чужд"), 5.0, 0.0, 0.0);
    // 999998 is an ID no inserted row has, so this row's group is missing.
    plRow(td, list, ts, 999998, QStringLiteral("без група"), 1.0);
    // The foreign row is an element, so this row hangs under an element.
    plRow(td, list, ts, foreign, QStringLiteral("под елемент"), 1.0);
    // "9" is in two categories: the first by ID counts; "Група ~x" only as a whole name;
    // "Вън" in none ("Вън" last in a list is no name); "a" with a zero markup.
    td.db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES "
                                 "(5, 'второ', '9~10~', 20)"));
    td.db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES "
                                 "(3, 'първо', 'Група ~x~9~~', 10)"));
    td.db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (7, 'нула', 'a~Вън', 0)"));

    PriceListModel loaded(list);
    loaded.setRows(LoadPriceList(td, list));
    PriceListModel fromProcedure(list);
    // The same database read through the procedure gives the expected tree.
    fromProcedure.setRows(procedureRows(td, list));
    const QStringList expected = shownRows(fromProcedure);
    // With 15 groups the tree must hold more than 45 lines, so two nearly empty trees cannot pass
    // the comparison.
    QVERIFY(expected.size() > groups.size() * 3);
    QCOMPARE(shownRows(loaded), expected);
}

QTEST_MAIN(TestPriceListModel)
#include "tst_pricelist_model.moc"
