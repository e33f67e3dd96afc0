// The real main window on a real X display with a window manager, driven by real key and
// mouse events (xdotool through the XTest extension). Focus comes and goes here as it
// does at the shop's desk, which the offscreen platform of the other tests never shows.
// scripts/test.sh starts the display and names it in QUB_TEST_DISPLAY.
#include "app/ui/form_main.h"
#include "app/ui/main_shell.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "data/ui/qt_interaction.h"
#include "documents/ui/form_item.h"
#include "pricelist/ui/pricelist_model.h"
#include "pricelist/ui/pricelist_page.h"

#include "../documents/document_fixtures.h"
#include "find_control.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Runs xdotool and lets the program handle the events while it works.
bool xdo(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000)) {
        qWarning("xdotool %s: no answer in 10 s", qPrintable(args.join(QLatin1Char(' '))));
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (p.exitCode() != 0)
        qWarning("xdotool %s: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool clickAt(const QPoint& global)
{
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool clickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    list->scrollToItem(row);
    return clickAt(list->viewport()->mapToGlobal(list->visualItemRect(row).center()));
}

// Drags with the left button held, as a hand does, a few pixels a step: the splitter
// follows live and refuses a step past its limit, so it stops within a step of it.
constexpr int kDragStep = 4;
bool drag(const QPoint& from, const QPoint& to)
{
    const auto at = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    if (!xdo(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + at(from)) ||
        !xdo({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    const int steps = std::max(1, (to - from).manhattanLength() / kDragStep);
    // One move at a time, each handled before the next: Qt merges the moves it has not
    // handled yet, and one long jump past the limit would be refused whole.
    for (int step = 1; step <= steps; ++step) {
        xdo(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + at(from + (to - from) * step / steps));
        QCoreApplication::processEvents();
    }
    return xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Every cell of the columns that hold figures, as wide as its text needs, in a tree of
// any depth: "1450.0…" would fail.
QStringList cutCells(QAbstractItemView* view, const QList<int>& columns, const QModelIndex& parent = {})
{
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<QTreeView*>(view);
    for (int r = 0; r < model->rowCount(parent); ++r) {
        for (int c : columns) {
            const QModelIndex cell = model->index(r, c, parent);
            const int need = view->sizeHintForIndex(cell).width();
            const int width = tree ? tree->columnWidth(c) : 0;
            if (!cell.data().toString().trimmed().isEmpty() && need > width)
                cut << QStringLiteral("%1 (%2 > %3)")
                           .arg(cell.data().toString(), QString::number(need), QString::number(width));
        }
        cut += cutCells(view, columns, model->index(r, 0, parent));
    }
    return cut;
}

bool key(const QString& keys)
{
    return xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                QStringLiteral("60"), keys});
}

// Acts on the next modal window once it is on screen and has the focus. The box runs its
// own event loop, so the test can only answer it from here.
class ModalWatch : public QObject {
public:
    explicit ModalWatch(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !modal->isActiveWindow())
                return;
            m_timer.stop();
            ++seen;
            m_act(modal);
        });
        m_timer.start(50);
    }
    int seen = 0;

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

// Acts on each new modal window in turn, one step each, as a user answers a dialog and
// then the box it leads to.
class ModalSteps : public QObject {
public:
    explicit ModalSteps(QList<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (done >= m_steps.size() || !modal || modal == m_last || !modal->isVisible() || !modal->isActiveWindow())
                return;
            m_last = modal;
            m_steps.at(done++)(modal);
        });
        m_timer.start(50);
    }
    int done = 0;

private:
    QList<std::function<void(QWidget*)>> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

} // namespace

class TestXMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deleteDocumentWithCtrlDel();
    void arrowsAfterItemEditor();
    void treeSearchFiltersAsTyped();
    void farRateAskedAndCancelKeepsTheOld();
    void panesAtTheirLimitsCutNoFigure();

private:
    TmainForm* window() const { return m_shell->window(); }

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<QtInteraction> m_ui;
    std::unique_ptr<MainShell> m_shell;
    int m_offer = 0;
};

void TestXMainWindow::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("no X display: QUB_TEST_DISPLAY names the one scripts/test.sh starts");
    QVERIFY2(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0, "xdotool is missing");
}

void TestXMainWindow::init()
{
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    // The newest offer, so that the window selects it at start: four items to move in.
    m_offer = insertDocument(
        td, 0, 900, QStringLiteral("Оферта за клавиатурата"),
        {ItemData{1, 10, 1.8, 18}, ItemData{2, 20, 1.8, 72}, ItemData{3, 30, 1.8, 162}, ItemData{4, 40, 1.8, 288}});
    m_ui = std::make_unique<QtInteraction>();
    SetInteraction(m_ui.get());
    m_shell = std::make_unique<MainShell>(td);
    m_shell->start();
    TmainForm* w = window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window manager may still be starting: activation waits for it.
    const QString id = QString::number(w->winId());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        },
        15000));
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->currentDocId(), m_offer);
}

void TestXMainWindow::cleanup()
{
    m_shell.reset();
    SetInteraction(nullptr);
    m_ui.reset();
    m_db.reset();
}

void TestXMainWindow::deleteDocumentWithCtrlDel()
{
    Td& td = m_db->td();
    TmainForm* w = window();
    QTreeWidget* list = control<QTreeWidget>(*w, "lvDoc1");
    const int rows = list->topLevelItemCount();
    QTreeWidgetItem* row = list->currentItem();
    QVERIFY(row);
    QCOMPARE(row->text(0).toInt(), m_offer);
    QVERIFY(clickRow(list, row));
    QTRY_VERIFY(list->hasFocus());

    // "Да" is clicked with the mouse, as the user does.
    QString asked;
    ModalWatch answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        asked = box->text();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        clickAt(yes->mapToGlobal(yes->rect().center()));
    });
    QVERIFY(key(QStringLiteral("ctrl+Delete")));
    QTRY_COMPARE_WITH_TIMEOUT(answer.seen, 1, 10000);
    QCOMPARE(asked, QStringLiteral("Сигурен ли сте, че искате да изтриете избрания документ ?"));
    QTRY_COMPARE_WITH_TIMEOUT(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ID=%1").arg(m_offer)), 0, 10000);
    QTRY_COMPARE(list->topLevelItemCount(), rows - 1);
}

void TestXMainWindow::arrowsAfterItemEditor()
{
    TmainForm* w = window();
    QTreeWidget* items = control<QTreeWidget>(*w, "lvItem1");
    QTRY_COMPARE(items->topLevelItemCount(), 4);
    QVERIFY(clickRow(items, items->topLevelItem(1)));
    QTRY_VERIFY(items->hasFocus());
    QCOMPARE(items->currentItem(), items->topLevelItem(1));

    // Enter opens the editor on the row; Esc leaves it unchanged.
    QList<int> edited;
    ModalWatch escape([&](QWidget* modal) {
        if (auto* editor = qobject_cast<TformItem*>(modal); editor && editor->row())
            edited << editor->row()->value(QStringLiteral("ID")).toInt();
        key(QStringLiteral("Escape"));
    });
    QVERIFY(key(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(escape.seen, 1, 10000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(edited, QList<int>{items->topLevelItem(1)->text(0).toInt()});

    // The arrow moves on from the row that was edited, selection and focus frame together.
    QTRY_VERIFY(items->hasFocus());
    QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(items->currentItem(), items->topLevelItem(2));
    QCOMPARE(items->selectedItems(), QList<QTreeWidgetItem*>{items->topLevelItem(2)});

    // Enter now opens that same row.
    ModalWatch again([&](QWidget* modal) {
        if (auto* editor = qobject_cast<TformItem*>(modal); editor && editor->row())
            edited << editor->row()->value(QStringLiteral("ID")).toInt();
        key(QStringLiteral("Escape"));
    });
    QVERIFY(key(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(again.seen, 1, 10000);
    QCOMPARE(edited.value(1), items->topLevelItem(2)->text(0).toInt());
}

void TestXMainWindow::treeSearchFiltersAsTyped()
{
    TmainForm* w = window();
    auto* page = qobject_cast<PriceListPage*>(control<QTabWidget>(*w, "PagePriceList"));
    QVERIFY(page);
    QLineEdit* box = page->searchBox(0);
    QTreeView* tree = control<QTreeView>(*w, "cxDBTL0");
    auto* model = qobject_cast<PriceListModel*>(tree->model());
    const int groups = model->rowCount(model->index(0, 0));
    QVERIFY(groups >= 3);

    QVERIFY(clickAt(box->mapToGlobal(box->rect().center())));
    QTRY_VERIFY(box->hasFocus());
    // Each key narrows the tree at once; the matches' groups open. (Cyrillic and case
    // folding are the model's own tests: typing them through xdotool's key remapping
    // loses letters.)
    const QModelIndex top = model->index(0, 0);
    QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("gb")}));
    QTRY_COMPARE(box->text(), QStringLiteral("gb"));
    QTRY_COMPARE(model->rowCount(top), 2); // the computers and the accessories
    for (int g = 0; g < 2; ++g)
        QVERIFY(tree->isExpanded(model->index(g, 0, top)));
    QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral(", 256")}));
    QTRY_COMPARE(model->rowCount(top), 1);
    const QModelIndex group = model->index(0, 0, top);
    QCOMPARE(group.siblingAtColumn(PriceListModel::ColText).data().toString(), QStringLiteral("Компютърни системи"));
    QCOMPARE(model->rowCount(group), 1);
    QVERIFY(model->index(0, PriceListModel::ColText, group).data().toString().contains(QStringLiteral("SSD")));
    QVERIFY(tree->isExpanded(group));

    // Esc in the box brings every row back.
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_COMPARE(model->rowCount(top), groups);
}

// F8, a rate 32 % above the stored one typed, Enter: the program asks once, with both
// rates; Esc keeps the old rate, in the database and in the status bar.
void TestXMainWindow::farRateAskedAndCancelKeepsTheOld()
{
    Td& td = m_db->td();
    TmainForm* w = window();
    auto* rate = w->statusBar()->findChild<QLabel*>(QStringLiteral("statusPanel2"));
    QVERIFY(rate);
    QCOMPARE(rate->text(), QStringLiteral("1 $ = 1.66250 лв."));
    QString prompt;
    QString asked;
    ModalSteps steps(
        {[&](QWidget* modal) {
             if (auto* input = qobject_cast<QInputDialog*>(modal))
                 prompt = input->labelText();
             key(QStringLiteral("ctrl+a"));
             xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("2,2")});
             key(QStringLiteral("Return"));
         },
         [&](QWidget* modal) {
             if (auto* box = qobject_cast<QMessageBox*>(modal))
                 asked = box->text();
             key(QStringLiteral("Escape"));
         }});
    QVERIFY(key(QStringLiteral("F8")));
    QTRY_COMPARE_WITH_TIMEOUT(steps.done, 2, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(prompt.contains(QStringLiteral("1 $ = ? лв.")), qPrintable(prompt));
    QVERIFY2(asked.startsWith(QStringLiteral("Досегашен курс: 1 $ = 1.66250 лв.\nНов курс: 1 $ = 2.20000 лв.")),
             qPrintable(asked));
    QCOMPARE(td.UsdRateAt(QDate::currentDate()), 1.6625);
    QCOMPARE(double(td.TodayUsdRate), 1.6625);
    QCOMPARE(rate->text(), QStringLiteral("1 $ = 1.66250 лв."));
}

// The splitter dragged past both ends stops at the panes' minimums, and there every price
// of the tree, every figure of the document list and the filter row stay whole.
void TestXMainWindow::panesAtTheirLimitsCutNoFigure()
{
    TmainForm* w = window();
    control<QTreeView>(*w, "cxDBTL0")->expandAll();
    QSplitterHandle* handle = control<QSplitter>(*w, "Splitter0")->handle(1);
    const QPoint grip = handle->mapToGlobal(handle->rect().center());
    const QPoint farLeft(w->mapToGlobal(QPoint(20, 0)).x(), grip.y());
    QVERIFY(drag(grip, farLeft));
    QTRY_VERIFY(control<QWidget>(*w, "panelL")->width() <= control<QWidget>(*w, "panelL")->minimumWidth() + kDragStep);
    QVERIFY(control<QWidget>(*w, "panelL")->minimumWidth() >= 300);
    QTest::qWait(200);
    const QStringList prices =
        cutCells(control<QTreeView>(*w, "cxDBTL0"), {PriceListModel::ColPrice1, PriceListModel::ColPrice2});
    QVERIFY2(prices.isEmpty(), qPrintable(prices.join(QStringLiteral(", "))));

    const QPoint grip2 = handle->mapToGlobal(handle->rect().center());
    const QPoint farRight(w->mapToGlobal(QPoint(w->width() - 20, 0)).x(), grip2.y());
    QVERIFY(drag(grip2, farRight));
    QTRY_VERIFY(control<QWidget>(*w, "panelR")->width() <= control<QWidget>(*w, "panelR")->minimumWidth() + kDragStep);
    QVERIFY(control<QWidget>(*w, "panelR")->width() >= 395);
    QTest::qWait(200);
    // The number, the date and the invoice number of every document.
    QTreeWidget* docs = control<QTreeWidget>(*w, "lvDoc1");
    QList<int> figures;
    for (int c = 0; c < docs->columnCount(); ++c) {
        const QString caption = docs->headerItem()->text(c);
        if (!docs->isColumnHidden(c) && (caption == QStringLiteral("#") || caption == QStringLiteral("ДАТА") ||
                                         caption == QStringLiteral("фактура")))
            figures << c;
    }
    QCOMPARE(figures.size(), 3);
    const QStringList documents = cutCells(docs, figures);
    QVERIFY2(documents.isEmpty(), qPrintable(documents.join(QStringLiteral(", "))));
    // The date boxes keep their calendar buttons clear, the search box room for words.
    for (DateBox* box : {control<DateBox>(*w, "rxDateEdit11"), control<DateBox>(*w, "rxDateEdit12")})
        QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 20);
    QVERIFY(control<QLineEdit>(*w, "rxFilter1")->width() >=
            control<QLineEdit>(*w, "rxFilter1")->fontMetrics().horizontalAdvance(QStringLiteral("описание")));
    QVERIFY(control<QPushButton>(*w, "btnApplyFilter1")->geometry().right() <= control<QWidget>(*w, "panelR")->width());
}

int main(int argc, char** argv)
{
    const QByteArray display = qgetenv("QUB_TEST_DISPLAY");
    if (display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display);
    }
    QApplication app(argc, argv);
    TestXMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_main_window.moc"
