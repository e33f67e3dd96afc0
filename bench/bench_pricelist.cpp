// Opening the supplier tree and loading the document lists on a large shop.
#include "app/ui/form_main.h"
#include "data/format.h"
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
#include <functional>

namespace {

constexpr int kGroups = 300;
constexpr int kElementsPerGroup = 100;
constexpr int kDocuments = 5000;
constexpr int kItemsPerDocument = 3;
constexpr int kBigOfferItems = 200;
constexpr int kRuns = 7;

// The best of several runs, in milliseconds.
double best(const std::function<void()>& step)
{
    double result = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        result = std::min(result, t.nsecsElapsed() / 1e6);
    }
    return result;
}

// One supplier version of 300 groups x 100 elements, 30 categories of 10 groups each,
// 5,000 offers of 3 items and one offer of 200 items; one prepared statement per table.
int fillShop(Td& td)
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
    QList<int> elementTexts;
    QStringList categoryGroups(kGroups / 10);
    for (int g = 0; g < kGroups; ++g) {
        const QString name = QStringLiteral("Група %1").arg(g + 1, 3, 10, QLatin1Char('0'));
        categoryGroups[g / 10] += name + QLatin1Char('~');
        const int gt = text.execute({1, name}).value(0).toInt();
        const int gid = row.execute({version, 0, gt, QVariant(), QVariant(), QVariant()}).value(0).toInt();
        for (int e = 0; e < kElementsPerGroup; ++e) {
            const int n = g * kElementsPerGroup + e;
            const int et =
                text.execute(
                        {3, QStringLiteral("Елемент %1 модел X-%2").arg(n, 5, 10, QLatin1Char('0')).arg(n * 7 % 1000)})
                    .value(0)
                    .toInt();
            const double price = 10 + (n % 997) * 0.37;
            row.execute({version, gid, et, price, price * 0.97, 0.0});
            if (elementTexts.size() < kBigOfferItems)
                elementTexts << et;
        }
    }
    for (int c = 0; c < categoryGroups.size(); ++c)
        db.execute(QStringLiteral("INSERT INTO CAT (ID, NM, GRP, PROC) VALUES (?, ?, ?, ?)"),
                   {c + 1, QStringLiteral("Категория %1").arg(c + 1), categoryGroups.at(c), 5 + c % 10});

    fb::Statement doc = db.prepare(
        QStringLiteral("INSERT INTO DOC (DOCTYPE, DOCNUM, DOCDATE, DOCTEXT) VALUES (0, ?, ?, ?) RETURNING ID"));
    fb::Statement item = db.prepare(QStringLiteral("INSERT INTO ITEM (DOCID, TID, KTQTY, KTPRC, KTRAT, KTBGL, WR1, "
                                                   "WR2) VALUES (?, ?, 1, ?, 1.65, ?, '24', '12')"));
    int bigOffer = 0;
    for (int d = 0; d < kDocuments; ++d) {
        const int id =
            doc.execute({d + 1, today.addDays(-(kDocuments - d) / 100), QStringLiteral("Оферта %1").arg(d + 1)})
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TestDb db;
    Td& td = db.open();
    QElapsedTimer fillTimer;
    fillTimer.start();
    const int bigOffer = fillShop(td);
    std::printf("filled %d supplier elements in %d groups, %d documents in %.0f ms\n", kGroups * kElementsPerGroup,
                kGroups, kDocuments, fillTimer.nsecsElapsed() / 1e6);

    TmainForm form(td);
    form.show();
    app.processEvents();

    // (a) The supplier tree against a bare fetch of the same rows; the runs interleave
    // so that the load of a shared machine falls on all three alike.
    form.PagePriceList->setCurrentIndex(1);
    auto fetchAll = [&](const QString& sql) {
        fb::Cursor c = td.db.query(sql);
        int rows = 0;
        while (c.next()) {
            for (int i = 0; i < c.columnCount(); ++i)
                (void)c.value(i);
            ++rows;
        }
        return rows;
    };
    int bareRows = 0;
    int procedureRows = 0;
    double bare = 1e300;
    double procedure = 1e300;
    double tree = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        bareRows = fetchAll(QStringLiteral("SELECT E.ID, E.PID, E.TID, T.TEXT, E.P1, E.P2, E.P3 FROM PL E "
                                           "LEFT JOIN TXT T ON T.ID = E.TID "
                                           "WHERE E.NN = 1 AND E.TS = (SELECT MAX(TS) FROM PL WHERE NN = 1)"));
        bare = std::min(bare, t.nsecsElapsed() / 1e6);
        t.restart();
        procedureRows = fetchAll(QStringLiteral("SELECT * FROM PRICELIST(1)"));
        procedure = std::min(procedure, t.nsecsElapsed() / 1e6);
        t.restart();
        form.PagePriceListChange();
        app.processEvents();
        tree = std::min(tree, t.nsecsElapsed() / 1e6);
    }
    std::printf("(a) bare fetch of %d rows: %.1f ms; PRICELIST(1) fetch of %d rows: %.1f ms; "
                "supplier tree ready (procedure, prices, model, view): %.1f ms (%d top rows)\n",
                bareRows, bare, procedureRows, procedure, tree, form.cxDBTL1->model()->rowCount());

    // (b) The offers list with every document.
    const double list = best([&] { form.LoadDocumentList(0, QString(), QDate(), QDate()); });
    std::printf("(b) offers list of %d rows, newest selected with its items: %.1f ms\n",
                form.lvDoc1->topLevelItemCount(), list);

    // (c) The items of the big offer.
    const double items = best([&] { form.ShowDocumentItems(form.lvItem1, bigOffer, 0); });
    std::printf("(c) ShowDocumentItems of a %d-item offer: %.1f ms\n", form.lvItem1->topLevelItemCount(), items);

    // (d) The supplier tree's search box, one keystroke at a time: a word that matches
    // almost every row first, then a name that narrows it to one element, then clearing.
    {
        auto* page = qobject_cast<PriceListPage*>(form.PagePriceList);
        QLineEdit* box = page->searchBox(1);
        const QStringList words = {QStringLiteral("ЕЛЕМЕНТ 0"), QStringLiteral("модел x-77")};
        double worst = 0;
        double sum = 0;
        int keys = 0;
        for (int run = 0; run < 3; ++run) {
            for (const QString& word : words) {
                for (int n = 1; n <= word.size() + 1; ++n) {
                    const QString text = n <= word.size() ? word.left(n) : QString();
                    QElapsedTimer t;
                    t.start();
                    box->setText(text);
                    app.processEvents();
                    const double ms = t.nsecsElapsed() / 1e6;
                    worst = std::max(worst, ms);
                    sum += ms;
                    ++keys;
                }
            }
        }
        std::printf("(d) supplier tree search box on %d rows: %.1f ms per keystroke on average, %.1f ms at worst "
                    "(%d keystrokes, matches expanded)\n",
                    procedureRows, sum / keys, worst, keys);
    }

    std::printf("ratio=%.2f\n", tree / bare);
    return 0;
}
