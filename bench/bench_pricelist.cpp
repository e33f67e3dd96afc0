// The supplier tree, its search box and the document lists of a large shop, each beside a
// bare fetch (or a bare scan) of the same rows measured in the same run. Sizes on the
// command line (supplier rows); 10,000, 30,000 and 100,000 by default. The documents are
// measured in the largest shop.
#include "app/ui/form_main.h"
#include "bench_figure.h"
#include "data/td.h"
#include "pricelist/ui/pricelist_model.h"
#include "pricelist/ui/pricelist_page.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kElementsPerGroup = 100;
constexpr int kDocuments = 5000;
constexpr int kItemsPerDocument = 3;
constexpr int kBigOfferItems = 200;
constexpr int kRuns = 7;

// Keeps the baseline scan from being optimised away.
volatile int scanSink = 0;

double elapsedMs(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

double elapsedMs(const CpuTimer& t)
{
    return t.elapsedMs();
}

// A supplier version of rows/100 groups x 100 elements, a category for every ten groups.
void fillSupplierList(Td& td, int rows, QList<int>* elementTexts)
{
    fb::Connection& db = td.db;
    const QDate today = QDate::currentDate();
    db.execute(QStringLiteral("INSERT INTO RATIO (RDATE, RUSD) VALUES (?, 1.65)"), {today.addDays(-30)});
    for (const auto& [key, value] : {std::pair{"pp_0_taxRatio", 20}, {"pp_1_column", 0}, {"pp_1_interest", 5}})
        db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('PRICE_POLICY', ?, ?)"),
                   {QString::fromLatin1(key), QString::number(value)});

    fb::Statement text = db.prepare(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (1, ?, ?) RETURNING ID"));
    fb::Statement row = db.prepare(
        QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (1, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    const QDateTime version(today.addDays(-1), QTime(8, 30));
    const int groups = rows / kElementsPerGroup;
    QStringList categoryGroups((groups + 9) / 10);
    for (int g = 0; g < groups; ++g) {
        const QString name = QStringLiteral("Група %1").arg(g + 1, 4, 10, QLatin1Char('0'));
        categoryGroups[g / 10] += name + QLatin1Char('~');
        const int gt = text.execute({1, name}).value(0).toInt();
        const int gid = row.execute({version, 0, gt, QVariant(), QVariant(), QVariant()}).value(0).toInt();
        for (int e = 0; e < kElementsPerGroup; ++e) {
            const int n = g * kElementsPerGroup + e;
            const int et =
                text.execute(
                        {3, QStringLiteral("Елемент %1 модел X-%2").arg(n, 6, 10, QLatin1Char('0')).arg(n * 7 % 1000)})
                    .value(0)
                    .toInt();
            const double price = 10 + (n % 997) * 0.37;
            row.execute({version, gid, et, price, price * 0.97, 0.0});
            if (elementTexts->size() < kBigOfferItems)
                *elementTexts << et;
        }
    }
    for (int c = 0; c < categoryGroups.size(); ++c)
        db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (?, ?, ?, ?)"),
                   {c + 1, QStringLiteral("Категория %1").arg(c + 1), categoryGroups.at(c), 5 + c % 10});
    td.commitRetaining();
}

// 5,000 offers of 3 items and one offer of 200 items; the id of the big one.
int fillDocuments(Td& td, const QList<int>& elementTexts)
{
    fb::Connection& db = td.db;
    const QDate today = QDate::currentDate();
    for (int c = 0; c < 50; ++c)
        db.execute(QStringLiteral("INSERT INTO CUST (NM) VALUES (?)"), {QStringLiteral("Клиент %1 ООД").arg(c + 1)});
    fb::Statement doc = db.prepare(QStringLiteral(
        "INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT, CUSTID) VALUES (0, ?, ?, ?, ?) RETURNING ID"));
    fb::Statement item = db.prepare(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, WR1, "
                                                   "WR2) VALUES (?, ?, 1, ?, 1.65, ?, '24', '12')"));
    int bigOffer = 0;
    for (int d = 0; d < kDocuments; ++d) {
        const int id = doc.execute({d + 1, today.addDays(-(kDocuments - d) / 100),
                                    QStringLiteral("Оферта %1").arg(d + 1), d % 3 == 0 ? 0 : 1 + d % 50})
                           .value(0)
                           .toInt();
        const int items = d == 0 ? kBigOfferItems : kItemsPerDocument;
        if (d == 0)
            bigOffer = id;
        for (int i = 0; i < items; ++i)
            item.execute({id, elementTexts.at((d + i) % elementTexts.size()), 100.0 + i, (100.0 + i) * 1.65});
    }
    td.commitRetaining();
    return bigOffer;
}

// Reads every column of every row; the number of rows.
int fetchAll(Td& td, const QString& sql)
{
    fb::Cursor c = td.db.query(sql);
    int rows = 0;
    while (c.next()) {
        for (int i = 0; i < c.columnCount(); ++i)
            (void)c.value(i);
        ++rows;
    }
    return rows;
}

// The best of kRuns for a step and its baseline, run in turn so that the load of a shared
// machine falls on both alike.
std::pair<double, double> bestPair(const std::function<void()>& step, const std::function<void()>& baseline)
{
    double a = 1e300;
    double b = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        CpuTimer t;
        baseline();
        b = std::min(b, elapsedMs(t));
        t.restart();
        step();
        a = std::min(a, elapsedMs(t));
    }
    return {a, b};
}

void measureSupplierList(QApplication& app, TmainForm& form, Td& td, int rows)
{
    const QString bareSql = QStringLiteral("SELECT E.ID, E.PID, E.TID, T.TEXT, E.P1, E.P2, E.P3 FROM PL E "
                                           "LEFT JOIN TXT T ON T.ID = E.TID "
                                           "WHERE E.NN = 1 AND E.TS = (SELECT MAX(TS) FROM PL WHERE NN = 1)");
    auto* page = form.findChild<PriceListPage*>(QStringLiteral("PagePriceList"));
    page->setCurrentIndex(1);
    const auto [tree, bare] = bestPair(
        [&] {
            form.PagePriceListChange();
            app.processEvents();
        },
        [&] { fetchAll(td, bareSql); });
    PrintFigure("supplier tree ready", rows, tree, bare);

    // The search box one keystroke at a time: a word that matches almost every row, then
    // a name that leaves a few elements in every group, then clearing. The baseline is a
    // plain scan of the folded texts for the same text.
    QLineEdit* box = page->searchBox(1);
    QStringList folded;
    {
        fb::Cursor c = td.db.query(bareSql);
        while (c.next())
            folded << c.value(3).toString().toLower();
    }
    const QStringList words = {QStringLiteral("ЕЛЕМЕНТ 0"), QStringLiteral("модел x-77")};
    double worst = 0;
    double worstScan = 0;
    double sum = 0;
    double sumScan = 0;
    int keys = 0;
    for (int run = 0; run < 3; ++run) {
        for (const QString& word : words) {
            for (int n = 1; n <= word.size() + 1; ++n) {
                const QString text = n <= word.size() ? word.left(n) : QString();
                CpuTimer t;
                const QString needle = text.toLower();
                int matches = 0;
                for (const QString& f : std::as_const(folded))
                    matches += f.contains(needle) ? 1 : 0;
                const double scan = elapsedMs(t);
                t.restart();
                box->setText(text);
                // The repaint the first round of events asks for is done in a second one.
                app.processEvents();
                app.processEvents();
                const double ms = elapsedMs(t);
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    std::printf("  keystroke '%s': %.1f ms, scan %.1f ms\n", qPrintable(text), ms, scan);
                worst = std::max(worst, ms);
                worstScan = std::max(worstScan, scan);
                sum += ms;
                sumScan += scan;
                scanSink = matches;
                ++keys;
            }
        }
    }
    PrintFigure("search keystroke worst", rows, worst, worstScan);
    PrintFigure("search keystroke average", rows, sum / keys, sumScan / keys);
}

void measureDocuments(TmainForm& form, Td& td, int bigOffer)
{
    const auto [list, bareList] =
        bestPair([&] { form.LoadDocumentList(0, QString(), QDate(), QDate()); },
                 [&] {
                     fetchAll(td, QStringLiteral("SELECT D.ID, D.DOCNUM, D.DOCDATE, D.DOCTEXT, C.NM, D.FSALE, D.NINV "
                                                 "FROM DOC D LEFT JOIN CUST C ON C.ID = D.CUSTID WHERE D.DOCTYPE = 0"));
                 });
    PrintFigure("offers list shown", form.documentLists()[0]->topLevelItemCount(), list, bareList);

    // The offer's items shown, beside the bare fetch of its items, under a name.
    const auto measureItems = [&](const char* what) {
        const auto [items, bareItems] =
            bestPair([&] { form.ShowDocumentItems(form.itemLists()[0], bigOffer, 0); },
                     [&] {
                         fetchAll(td, QStringLiteral("SELECT I.ID, T.TEXT, I.KTQTY, I.KTPRC, I.KTBGL FROM ITEM I "
                                                     "LEFT JOIN TXT T ON T.ID = I.TID WHERE I.DOCID = %1")
                                          .arg(bigOffer));
                     });
        PrintFigure(what, form.itemLists()[0]->topLevelItemCount(), items, bareItems);
    };
    measureItems("offer items shown");

    // A shop keeps the supplier's older versions until it cleans them up: each element of
    // the offer gets thirty older rows, as thirty earlier imports would have left.
    td.db.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE V INTEGER = 1; BEGIN WHILE (V <= 30) DO BEGIN "
                                 "INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) SELECT E.NN, DATEADD(-:V DAY TO E.TS), "
                                 "E.PID, E.TID, E.P1, E.P2, E.P3 FROM PL E WHERE E.NN = 1 AND E.TID IN "
                                 "(SELECT I.TID FROM ITEM I WHERE I.DOCID = %1) AND E.TS = (SELECT MAX(TS) FROM PL "
                                 "WHERE NN = 1); V = V + 1; END END")
                      .arg(bigOffer));
    td.commitRetaining();
    measureItems("offer items shown, 30 older versions");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(kElementsPerGroup, std::atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {10000, 30000, 100000};
    std::sort(sizes.begin(), sizes.end());

    for (int rows : std::as_const(sizes)) {
        TestDb db;
        Td& td = db.open();
        QElapsedTimer fill;
        fill.start();
        QList<int> elementTexts;
        fillSupplierList(td, rows, &elementTexts);
        const bool documents = rows == sizes.last();
        const int bigOffer = documents ? fillDocuments(td, elementTexts) : 0;
        std::printf("shop of %d supplier rows%s filled in %.0f ms\n", rows, documents ? " and 5,000 offers" : "",
                    elapsedMs(fill));

        TmainForm form(td);
        form.resize(1280, 800);
        form.show();
        app.processEvents();
        measureSupplierList(app, form, td, rows);
        if (documents)
            measureDocuments(form, td, bigOffer);
    }
    return 0;
}
