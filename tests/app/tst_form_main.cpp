/*
 * Drives the main window over a test database the way a user would, and checks both what the
 * window shows and what reaches the database. Most tests build a Shown, which opens the demo
 * database, can change it first, and then shows a TmainForm with a ScriptedInteraction that
 * records messages, errors and input prompts and answers from a queue. Widgets are found by object
 * name through control and findChild, and clicks, double-clicks and splitter drags are sent as
 * real events. Results are read back from widget state, status bar panels, stored config keys and
 * direct SQL on ITEM and CONFIG.
 */
#include "app/ui/form_main.h"
#include "data/td.h"
#include "data/ui/listview.h"
#include "main_window_driver.h"
#include "pricelist/ui/pricelist_model.h"
#include "pricelist/ui/pricelist_page.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

// The main window on the demo shop, driven as a user would.
class TestFormMain : public QObject {
    Q_OBJECT
private slots:
    void menuItems();
    void firstShowAndTypicalSale();
    void soldDocumentIsRefused();
    void withoutDollarRate();
    void splitterLimits();
    void layoutAtFirstSizeAndRemembered();
    void workspaceColor();
    void warrantyDefaultsAndAbout();
    void treeSearchOpensShownGroups();
};

namespace {

// The Base role is the colour the workspace colour actions change, so the tests compare the lists'
// colour through it.
QColor baseColor(QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// The demo shop's window, shown.
struct Shown {
    // The hook runs on the opened database before the form is built, so the form reads the changed
    // data when it starts.
    explicit Shown(const std::function<void(Td&)>& before = {})
    {
        td = &db.open();
        if (before)
            before(*td);
        form = std::make_unique<TmainForm>(*td);
        form->show();
        // A window that is not exposed only gives a warning; the checks that follow still run.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("main window not exposed");
    }
    // Members are destroyed in reverse order, so the form goes first, then the interaction, and
    // the database last, after nothing uses it.
    TestDb db{true};
    Td* td = nullptr;
    // Tests read its messages, errors, inputs and shown lists, and queue answers in inputAnswers;
    // std::nullopt stands for a cancelled prompt.
    ScriptedInteraction ui;
    std::unique_ptr<TmainForm> form;
};

// Counts the rows in the database rather than in the list, so a refused item shows up as an
// unchanged count even if the list were refreshed differently.
int itemCount(Td& td, int docId)
{
    return td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(docId)).toInt();
}

} // namespace

void TestFormMain::menuItems()
{
    // Here the form is built but not shown until the shortcut checks, so the first checks cover
    // the state right after construction.
    TestDb db;
    Td& td = db.open();
    TmainForm form(td);
    struct Item {
        const char* name;
        bool enabled;
        QKeySequence shortcut;
    };
    // Each entry gives the object name, whether the action starts enabled, and its shortcut; an
    // empty QKeySequence means the action must have none.
    const Item items[] = {
        {"Onlineupdate", true, {}},
        {"Offlineupdate", true, {}},
        {"mnuRatios", true, {}},
        {"USDratioForToday", true, QKeySequence(Qt::Key_F8)},
        {"Editcustomerlist1", true, QKeySequence(Qt::Key_F9)},
        {"Search1", true, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"Exit1", true, QKeySequence(Qt::ALT | Qt::Key_X)},
        {"Pricelist1", false, {}},
        {"WhoAmI1", true, {}},
        {"Template1", true, {}},
        {"Price1", false, {}},
        {"defaultwarrantyperiodforcustomer1", true, {}},
        {"defaultwarrantyperiodfordeliveries1", true, {}},
        {"clStandart1", true, {}},
        {"clSilver1", true, {}},
        {"clYellow1", true, {}},
        {"clAqua1", true, {}},
        {"clWhite1", true, {}},
        {"clMoneyGreen1", true, {}},
        {"clSkyBlue1", true, {}},
        {"clCream1", true, {}},
        {"Backupdatabase1", true, {}},
        {"Restoredatabase1", true, {}},
        {"Cleanupdatabase1", true, {}},
        {"Calculator1", false, QKeySequence(Qt::Key_F12)},
        {"Documentation1", false, {}},
        {"About1", false, {}},
        {"About2", true, {}},
    };
    for (const Item& item : items) {
        auto* action = form.findChild<QAction*>(QLatin1String(item.name));
        QVERIFY2(action, item.name);
        QVERIFY2(action->isEnabled() == item.enabled, item.name);
        QCOMPARE(action->shortcut(), item.shortcut);
    }
    for (const char* name :
         {"panelL",          "Splitter0",       "panelR",          "PagePriceList", "tabSheetCustom",
          "tabSheetMost",    "cxDBTL0",         "cxDBTL1",         "PageDocType",   "lvDoc1",
          "lvDoc2",          "lvItem1",         "lvItem2",         "rxDateEdit11",  "rxDateEdit12",
          "rxDateEdit21",    "rxDateEdit22",    "rxFilter1",       "rxFilter2",     "btnClearFilter1",
          "btnClearFilter2", "btnApplyFilter1", "btnApplyFilter2", "lvService",     "StatusBar1"})
        QVERIFY2(form.findChild<QWidget*>(QLatin1String(name)), name);
    // control must return the same object as findChild for the given name and type.
    QCOMPARE(form.findChild<QTreeView*>(QStringLiteral("cxDBTL1")), control<QTreeView>(form, "cxDBTL1"));
    QCOMPARE(form.findChild<QTreeWidget*>(QStringLiteral("lvItem2")), control<QTreeWidget>(form, "lvItem2"));
    // The colour actions carry their colour as an integer in data(); this is the value that later
    // lands in the config key.
    QCOMPARE(control<QAction>(form, "clWhite1")->data().toInt(), 16777215);
    QCOMPARE(control<QAction>(form, "clWhite1")->text(), QStringLiteral("clWhite"));

    // Popup menus open on their controls, and their shortcuts work there.
    for (QWidget* w : {static_cast<QWidget*>(control<QTreeWidget>(form, "lvDoc1")),
                       static_cast<QWidget*>(control<QTreeWidget>(form, "lvItem2")),
                       static_cast<QWidget*>(control<QTreeView>(form, "cxDBTL0")),
                       static_cast<QWidget*>(control<QTreeWidget>(form, "lvService"))})
        QCOMPARE(w->contextMenuPolicy(), Qt::CustomContextMenu);
    // The action is added to popItem after construction, so this checks that shortcuts added later
    // still take effect.
    QAction* later = control<QMenu>(form, "popItem")->addAction(QStringLiteral("added later"));
    later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QSignalSpy triggered(later, &QAction::triggered);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    control<QTreeWidget>(form, "lvDoc1")->setFocus();
    // With focus on the document list, the item menu's shortcut must not fire.
    QTest::keyClick(control<QTreeWidget>(form, "lvDoc1"), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 0);
    control<QTreeWidget>(form, "lvItem1")->setFocus();
    // On lvItem1, the item menu's own control, the same key triggers the action once.
    QTest::keyClick(control<QTreeWidget>(form, "lvItem1"), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
}

void TestFormMain::firstShowAndTypicalSale()
{
    Shown s;
    TmainForm& form = *s.form;
    Td& td = *s.td;

    QCOMPARE(form.windowTitle(), QStringLiteral("QUB 2008"));
    QCOMPARE(statusPanel(form, 2), QStringLiteral("1 $ = 1.66250 лв."));
    // At the first show the left pane takes exactly half the window width.
    QCOMPARE(control<QSplitter>(form, "Splitter0")->sizes().value(0), form.width() / 2);
    QCOMPARE(baseColor(control<QTreeWidget>(form, "lvDoc1")), QColor(192, 220, 192));
    QCOMPARE(baseColor(control<QTreeView>(form, "cxDBTL0")), QColor(192, 220, 192));

    // The custom tree is open with its top row expanded; the supplier tree is closed.
    QCOMPARE(control<QTabWidget>(form, "PagePriceList")->currentIndex(), 0);
    QVERIFY(control<QTreeView>(form, "cxDBTL0")->isExpanded(control<QTreeView>(form, "cxDBTL0")->model()->index(0, 0)));
    // The supplier tree holds no rows while its tab is hidden, and after the switch below the
    // custom tree is emptied in turn, so only the current tab's tree is filled.
    QCOMPARE(control<QTreeView>(form, "cxDBTL1")->model()->rowCount(), 0);

    // The offers of the last 60 days, the newest selected with its items and totals.
    QCOMPARE(form.docType(), 0);
    // Three offers fall within the default date filter, and the last row is the newest and is
    // selected.
    QCOMPARE(control<QTreeWidget>(form, "lvDoc1")->topLevelItemCount(), 3);
    QTreeWidgetItem* newest = control<QTreeWidget>(form, "lvDoc1")->topLevelItem(2);
    QVERIFY(newest->isSelected());
    QCOMPARE(newest->text(4), QStringLiteral("Монитори за аптеките"));
    const int offer = newest->text(0).toInt();
    QCOMPARE(form.currentDocId(), offer);
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 2);
    QCOMPARE(form.itemList(), control<QTreeWidget>(form, "lvItem1"));
    QCOMPARE(form.documentList(), control<QTreeWidget>(form, "lvDoc1"));

    // Double-clicks on elements of both trees add items priced at today's rate.
    doubleClickNode(
        control<QTreeView>(form, "cxDBTL0"),
        findNode(control<QTreeView>(form, "cxDBTL0")->model(), QStringLiteral("Инсталиране на операционна система")));
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 3);
    QTreeWidgetItem* added =
        findRow(control<QTreeWidget>(form, "lvItem1"), 3, QStringLiteral("Инсталиране на операционна система"));
    QVERIFY(added);
    QVERIFY(added->isSelected());
    // 40.00 / 1.6625 = 24.0601, shown as 24.06. The other columns hold the leva price, 40.00, and
    // 40.00 × 1.2 = 48.00 in column 7.
    QCOMPARE(added->text(5), QStringLiteral("24.06")); // 40.00 leva / 1.6625
    QCOMPARE(added->text(6), QStringLiteral("40.00"));
    QCOMPARE(added->text(7), QStringLiteral("48.00"));

    control<QTabWidget>(form, "PagePriceList")->setCurrentIndex(1);
    QCOMPARE(control<QTreeView>(form, "cxDBTL0")->model()->rowCount(), 0);
    QVERIFY(control<QTreeView>(form, "cxDBTL1")->model()->rowCount() > 0);
    doubleClickNode(control<QTreeView>(form, "cxDBTL1"), findNode(control<QTreeView>(form, "cxDBTL1")->model(),
                                                                  QStringLiteral("CPU AMD Ryzen 5 7600 AM5 BOX")));
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 4);
    added = findRow(control<QTreeWidget>(form, "lvItem1"), 3, QStringLiteral("CPU AMD Ryzen 5 7600 AM5 BOX"));
    QVERIFY(added && added->isSelected());
    // 179.50 × 1.08 = 193.86 and 193.86 × 1.05 = 203.553, stored rounded to 203.55.
    QCOMPARE(added->text(5), QStringLiteral("203.55")); // 179.50 x 1.08 x 1.05

    // The stored rate keeps every digit and agrees with the line amount.
    const QVariantList item = td.db.execute(QStringLiteral("SELECT KTPRC, KTRAT, KTBGL, WR1, WR2, KTQTY FROM ITEM "
                                                           "WHERE ID=(SELECT MAX(ID) FROM ITEM)"));
    QCOMPARE(item.value(0).toDouble(), 203.55);
    // The rate is stored as 1.6625 in full, although the status bar shows it with five decimals.
    QCOMPARE(item.value(1).toDouble(), 1.6625);
    QCOMPARE(item.value(2).toDouble(), 338.40); // 203.55 x 1.6625 = 338.4019 -> 338.40
    QCOMPARE(item.value(3).toString(), QStringLiteral("24 месеца"));
    QCOMPARE(item.value(4).toString(), QStringLiteral("12 месеца"));
    QCOMPARE(item.value(5).toDouble(), 1.0);

    // Totals of the four items: 963.41 + 10.05 + 40.00 + 338.40.
    QCOMPARE(statusPanel(form, 4), QStringLiteral("цена 1351.86"));
    // 1351.86 × 1.2 = 1622.232, shown as 1622.23.
    QCOMPARE(statusPanel(form, 5), QStringLiteral("цена/ДДС 1622.23"));

    // A group adds nothing, and neither does an element while the service tab shows.
    doubleClickNode(control<QTreeView>(form, "cxDBTL1"),
                    findNode(control<QTreeView>(form, "cxDBTL1")->model(), QStringLiteral("03:Памети")));
    // A group node is not an element, so the offer keeps its four items.
    QCOMPARE(itemCount(td, offer), 4);
    const QString countAll = QStringLiteral("SELECT COUNT(*) FROM ITEM");
    const int before = td.QueryValue(countAll).toInt();
    // Index 2 is the service tab; no document or item list is current there.
    control<QTabWidget>(form, "PageDocType")->setCurrentIndex(2);
    QCOMPARE(form.currentDocId(), 0);
    QCOMPARE(form.itemList(), nullptr);
    // A document id is forced here, so the refused add below is due to the service tab and not to
    // a missing document.
    form.setCurrentDocId(offer);
    doubleClickNode(control<QTreeView>(form, "cxDBTL1"),
                    findNode(control<QTreeView>(form, "cxDBTL1")->model(), QStringLiteral("DDR4 8GB 3200MHz Crucial")));
    QCOMPARE(td.QueryValue(countAll).toInt(), before);

    // On the deliveries tab the supplier's element goes to the delivery.
    control<QTabWidget>(form, "PageDocType")->setCurrentIndex(1);
    // Switching to deliveries selects a delivery, so the double-click below has a target.
    const int delivery = form.currentDocId();
    QVERIFY(delivery > 0);
    QCOMPARE(control<QTreeWidget>(form, "lvItem2")->topLevelItemCount(), 3);
    doubleClickNode(control<QTreeView>(form, "cxDBTL1"),
                    findNode(control<QTreeView>(form, "cxDBTL1")->model(), QStringLiteral("DDR4 8GB 3200MHz Crucial")));
    QCOMPARE(control<QTreeWidget>(form, "lvItem2")->topLevelItemCount(), 4);
    QCOMPARE(itemCount(td, delivery), 4);

    // Double-clicks on the lists ask for the editors.
    QSignalSpy docSpy(&form, &TmainForm::documentActivated);
    QSignalSpy itemSpy(&form, &TmainForm::documentItemActivated);
    // A double-click only emits a signal with the id; no dialog goes through the scripted
    // interaction, as the check on shown confirms.
    doubleClickRow(control<QTreeWidget>(form, "lvDoc2"), control<QTreeWidget>(form, "lvDoc2")->topLevelItem(0));
    QCOMPARE(docSpy.value(0).value(0).toInt(), delivery);
    QTreeWidgetItem* itemRow = control<QTreeWidget>(form, "lvItem2")->topLevelItem(0);
    doubleClickRow(control<QTreeWidget>(form, "lvItem2"), itemRow);
    QCOMPARE(itemSpy.value(0).value(0).toInt(), itemRow->text(0).toInt());
    QVERIFY(s.ui.shown.isEmpty());

    // Exit1 closes the window, so it is no longer visible.
    control<QAction>(form, "Exit1")->trigger();
    QVERIFY(!form.isVisible());
}

void TestFormMain::soldDocumentIsRefused()
{
    Shown s;
    TmainForm& form = *s.form;
    // Row 0 of the offers is the sold document, with five items.
    clickRow(control<QTreeWidget>(form, "lvDoc1"),
             control<QTreeWidget>(form, "lvDoc1")->topLevelItem(0)); // the sold office computers
    const int sold = form.currentDocId();
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 5);
    doubleClickNode(control<QTreeView>(form, "cxDBTL0"), findNode(control<QTreeView>(form, "cxDBTL0")->model(),
                                                                  QStringLiteral("Профилактика и почистване")));
    // The add is refused with exactly this one message, and neither the database nor the list
    // changes.
    QCOMPARE(s.ui.messages,
             QStringList{QStringLiteral("Тази система е отбелязана като продадена, не можете да правите промени")});
    QCOMPARE(itemCount(*s.td, sold), 5);
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount(), 5);
}

void TestFormMain::withoutDollarRate()
{
    // The rates are deleted before the form opens, so it starts with no dollar rate at all.
    Shown s([](Td& td) { td.db.execute(QStringLiteral("DELETE FROM RATIO")); });
    TmainForm& form = *s.form;
    // With no rate row, the status bar shows a zero rate.
    QCOMPARE(statusPanel(form, 2), QStringLiteral("1 $ = 0.00000 лв."));
    const QAbstractItemModel* custom = control<QTreeView>(form, "cxDBTL0")->model();
    const QModelIndex euro = findNode(custom, QStringLiteral("Геймърски компютър Ryzen 7, 32GB, RTX 4070"));
    // A euro price is still shown in the first price column; the second column is a single space.
    QCOMPARE(euro.siblingAtColumn(PriceListModel::ColPrice1).data().toString(), QStringLiteral("1450.00 €"));
    QCOMPARE(euro.siblingAtColumn(PriceListModel::ColPrice2).data().toString(), QStringLiteral(" "));

    // A leva price cannot become dollars: an error, and no item.
    const int offer = form.currentDocId();
    doubleClickNode(control<QTreeView>(form, "cxDBTL0"), findNode(custom, QStringLiteral("Профилактика и почистване")));
    // A leva price needs the rate to become dollars, so the add fails with one error and the
    // newest offer keeps its two items.
    QCOMPARE(s.ui.errors.size(), 1);
    QCOMPARE(itemCount(*s.td, offer), 2);
    // Neither does a dollar price: items are priced in dollars at a dollar rate.
    doubleClickNode(control<QTreeView>(form, "cxDBTL0"), findNode(custom, QStringLiteral("USB флаш памет 64GB")));
    QCOMPARE(itemCount(*s.td, offer), 2);
    // A dollar price is refused too, and adds one more error.
    QCOMPARE(s.ui.errors.size(), 2);
}

void TestFormMain::splitterLimits()
{
    Shown s;
    TmainForm& form = *s.form;
    QSplitterHandle* handle = control<QSplitter>(form, "Splitter0")->handle(1);
    // Presses the handle at its centre, moves it so that it lands at x = toX in the splitter,
    // releases it, and returns the left panel's width. A refused move leaves the width unchanged.
    auto drag = [&](int toX) {
        const QPoint start(handle->width() / 2, handle->height() / 2);
        const QPoint pressAt = handle->mapToGlobal(start);
        QMouseEvent press(QEvent::MouseButtonPress, start, pressAt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        const QPoint target = pressAt + QPoint(toX - handle->x(), 0);
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(target), target, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
        return control<QWidget>(form, "panelL")->width();
    };
    QCOMPARE(drag(350), 350);
    // 299 is below the 300-pixel minimum, so the panel keeps the 350 from the previous drag.
    QCOMPARE(drag(299), 350); // narrower than 300
    QCOMPARE(drag(300), 300);
    // The documents keep 400 pixels, more where their filter row needs more.
    const int rest = form.rightRestMinimum();
    QVERIFY(rest >= 400);
    // One pixel past the right pane's minimum is refused, so the width stays at the 300 from the
    // drag before.
    QCOMPARE(drag(form.width() - rest + 1), 300);
    QCOMPARE(drag(form.width() - rest), form.width() - rest);

    // The item list keeps 100 pixels.
    auto* items = form.findChild<QSplitter*>(QStringLiteral("Splitter11"));
    QVERIFY(items);
    // The height left for the two panes is the splitter's height minus its handle; the lower pane
    // is given 286 of it.
    const int total = items->height() - items->handleWidth();
    items->setSizes({total - 286, 286});
    handle = items->handle(1);
    const QPoint start(handle->width() / 2, handle->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    // Moving down by 286 − 99 = 187 would leave 99 pixels, below the 100-pixel minimum, so the
    // list keeps 286.
    const QPoint tooLow = handle->mapToGlobal(start + QPoint(0, 286 - 99));
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(tooLow), tooLow, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->height(), 286);
    // Moving down by 186, in the same press, leaves exactly 100, which is accepted.
    const QPoint fine = handle->mapToGlobal(start + QPoint(0, 286 - 100));
    QMouseEvent move2(QEvent::MouseMove, handle->mapFromGlobal(fine), fine, Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move2);
    QCOMPARE(control<QTreeWidget>(form, "lvItem1")->height(), 100);
}

void TestFormMain::layoutAtFirstSizeAndRemembered()
{
    Shown shown;
    TmainForm& form = *shown.form;
    // 1016 × 722 is the size of a first start with no stored size.
    QCOMPARE(form.size(), QSize(1016, 722));
    // Every column of both lists of the offers tab fits beside the others, and no figure
    // or date is cut.
    QTRY_VERIFY(control<QTreeWidget>(form, "lvItem1")->topLevelItemCount() > 0);
    for (QTreeWidget* list : {control<QTreeWidget>(form, "lvDoc1"), control<QTreeWidget>(form, "lvItem1")}) {
        int total = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            if (list->isColumnHidden(c))
                continue;
            total += list->columnWidth(c);
            // Columns marked ColumnText in the header's UserRole may be cut; every other cell must
            // be narrower than its column.
            const bool text = list->headerItem()->data(c, Qt::UserRole).toInt() == ColumnText;
            for (int r = 0; r < list->topLevelItemCount() && !text; ++r) {
                const QString figure = list->topLevelItem(r)->text(c);
                QVERIFY2(list->fontMetrics().horizontalAdvance(figure) < list->columnWidth(c),
                         qPrintable(list->objectName() + QLatin1Char(' ') + figure));
            }
        }
        // The visible columns together must fit the viewport, so no horizontal scrolling is
        // needed.
        QVERIFY2(total <= list->viewport()->width(), qPrintable(list->objectName()));
    }

    // Size and splitters come back in the next window.
    form.resize(1100, 760);
    control<QSplitter>(form, "Splitter0")->setSizes({350, 745});
    // The sizes are read back after setSizes, since the splitter may adjust the requested values;
    // the next window must restore these.
    const QList<int> sizes = control<QSplitter>(form, "Splitter0")->sizes();
    // Closing stores the size and splitter sizes, and the new window on the same database reads
    // them back.
    form.close();
    TmainForm again(*shown.td);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), QSize(1100, 760));
    QCOMPARE(control<QSplitter>(again, "Splitter0")->sizes(), sizes);
}

void TestFormMain::workspaceColor()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    {
        // The form lives in a block, so it is destroyed before the database is opened again.
        TmainForm form(td);
        form.show();
        QCOMPARE(baseColor(control<QTreeWidget>(form, "lvService")), QColor(192, 220, 192));
        control<QAction>(form, "clWhite1")->trigger();
        // The colour is stored under section "main", key "color", as the action's integer.
        QCOMPARE(td.ConfigGet(QStringLiteral("main"), QStringLiteral("color")), QStringLiteral("16777215"));
        for (QWidget* w : {static_cast<QWidget*>(control<QTreeView>(form, "cxDBTL0")),
                           static_cast<QWidget*>(control<QTreeView>(form, "cxDBTL1")),
                           static_cast<QWidget*>(control<QTreeWidget>(form, "lvDoc1")),
                           static_cast<QWidget*>(control<QTreeWidget>(form, "lvDoc2")),
                           static_cast<QWidget*>(control<QTreeWidget>(form, "lvItem1")),
                           static_cast<QWidget*>(control<QTreeWidget>(form, "lvItem2")),
                           static_cast<QWidget*>(control<QTreeWidget>(form, "lvService"))})
            QCOMPARE(baseColor(w), QColor(Qt::white));
        form.close();
    }
    // After a restart the stored colour comes back.
    db.open();
    TmainForm again(db.td());
    again.show();
    QCOMPARE(baseColor(control<QTreeWidget>(again, "lvItem2")), QColor(Qt::white));
    control<QAction>(again, "clSkyBlue1")->trigger();
    // A second colour action applies at once to a tree on the other tab as well.
    QCOMPARE(baseColor(control<QTreeView>(again, "cxDBTL1")), QColor(166, 202, 240));
}

void TestFormMain::warrantyDefaultsAndAbout()
{
    // wr2 is deleted before the form opens, so the deliveries prompt starts with no stored value.
    Shown s([](Td& td) { td.db.execute(QStringLiteral("DELETE FROM CONFIG WHERE KEYWORD='wr2'")); });
    TmainForm& form = *s.form;
    Td& td = *s.td;

    // A cancelled prompt is queued; the prompt text is recorded as title, label and current value
    // joined by '|'.
    s.ui.inputAnswers.enqueue(std::nullopt);
    control<QAction>(form, "defaultwarrantyperiodforcustomer1")->trigger();
    QCOMPARE(s.ui.inputs.last(), QStringLiteral("Моля въведете|Гаранционен период за клиента|24 месеца"));
    // A cancel keeps the stored 24 месеца.
    QCOMPARE(td.ConfigGet(QStringLiteral("params"), QStringLiteral("wr1")), QStringLiteral("24 месеца"));

    s.ui.inputAnswers.enqueue(QStringLiteral("36 месеца"));
    control<QAction>(form, "defaultwarrantyperiodforcustomer1")->trigger();
    QCOMPARE(td.ConfigGet(QStringLiteral("params"), QStringLiteral("wr1")), QStringLiteral("36 месеца"));

    // Cancelled on a missing key: the key is created, empty.
    s.ui.inputAnswers.enqueue(std::nullopt);
    control<QAction>(form, "defaultwarrantyperiodfordeliveries1")->trigger();
    QCOMPARE(s.ui.inputs.last(), QStringLiteral("Моля въведете|Гаранционен период от доставчика|"));
    QCOMPARE(
        td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='params' AND KEYWORD='wr2'")).toInt(),
        1);

    // A new item takes the defaults.
    doubleClickNode(control<QTreeView>(form, "cxDBTL0"), findNode(control<QTreeView>(form, "cxDBTL0")->model(),
                                                                  QStringLiteral("Доставка до адрес в София")));
    // The newest item row is the one just added; it takes the customer default and the empty
    // supplier default.
    const QVariantList item =
        td.db.execute(QStringLiteral("SELECT WR1, WR2 FROM ITEM WHERE ID=(SELECT MAX(ID) FROM ITEM)"));
    QCOMPARE(item.value(0).toString(), QStringLiteral("36 месеца"));
    QCOMPARE(item.value(1).toString(), QString());

    control<QAction>(form, "About2")->trigger();
    QCOMPARE(s.ui.messages.size(), 1);
    // The about text has its three lines separated by '\r'; the first one carries the build.
    const QStringList lines = s.ui.messages.first().split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first(), QStringLiteral("QUB build 2008.09.000"));
}

// The search box opens the groups it shows and no others; clearing it leaves open what
// the user opened and the group of the node he went to.
void TestFormMain::treeSearchOpensShownGroups()
{
    Shown s;
    TmainForm& form = *s.form;
    auto* page = qobject_cast<PriceListPage*>(control<QTabWidget>(form, "PagePriceList"));
    QTreeView* tree = control<QTreeView>(form, "cxDBTL0");
    auto* model = qobject_cast<PriceListModel*>(tree->model());
    const QModelIndex services = findNode(model, QStringLiteral("Услуги"));
    QVERIFY(services.isValid());
    // Opens the services group by hand before any search, so the clear at the end must keep it
    // open.
    tree->expand(services.siblingAtColumn(0));
    // Counts model resets; the search must filter without resetting the model.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    // The search ignores case: "gB" matches names with "GB", and the services group has no match,
    // so it is hidden.
    page->searchBox(0)->setText(QStringLiteral("gB"));
    const QModelIndex top = model->index(0, 0);
    // With the services group hidden, the top row has two visible groups left.
    QCOMPARE(model->rowCount(top), 2);
    QVERIFY(!findNode(model, QStringLiteral("Услуги")).isValid());
    for (const char* group : {"Компютърни системи", "Аксесоари"})
        QVERIFY(tree->isExpanded(findNode(model, QString::fromUtf8(group)).siblingAtColumn(0)));
    const QModelIndex flash = findNode(model, QStringLiteral("USB флаш памет 64GB"));
    QVERIFY(flash.isValid());
    // Making the flash drive current is the node the user went to, so its group must stay open
    // after the clear.
    tree->setCurrentIndex(flash);

    page->searchBox(0)->clear();
    // Clearing the search shows all three groups again and keeps the current node.
    QCOMPARE(model->rowCount(top), 3);
    QCOMPARE(tree->currentIndex().siblingAtColumn(PriceListModel::ColText).data().toString(),
             QStringLiteral("USB флаш памет 64GB"));
    QVERIFY(tree->isExpanded(top));
    QVERIFY(tree->isExpanded(findNode(model, QStringLiteral("Услуги")).siblingAtColumn(0)));
    QVERIFY(tree->isExpanded(findNode(model, QStringLiteral("Аксесоари")).siblingAtColumn(0)));
    // This group was opened only by the search, so it closes again when the search is cleared.
    QVERIFY(!tree->isExpanded(findNode(model, QStringLiteral("Компютърни системи")).siblingAtColumn(0)));
    QCOMPARE(resets.count(), 0);
}

QTEST_MAIN(TestFormMain)
#include "tst_form_main.moc"
