// The main window as the program runs it: every subsystem wired to its menus, and the
// window rebuilt around a backup.

#include "../documents/document_fixtures.h"
#include "app/ui/form_main.h"
#include "app/ui/main_shell.h"
#include "main_window_driver.h"
#include "maintenance/sidefiles.h"
#include "pricelist/ui/pricelist_model.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// A fresh demo database and the shell over it, its questions answered by a script. The
// test starts the shell, after watching it if it needs to.
struct Shell {
    ScriptedInteraction ui;
    TestDb db{true};
    Td& td;
    MainShell shell;

    Shell() : td(openIn(db)), shell(td) {}
    static Td& openIn(TestDb& db)
    {
        SetMaintenanceFileBase(db.dir() + "/qub");
        return db.open();
    }
};

} // namespace

class TestMainShell : public QObject {
    Q_OBJECT

private slots:
    void menusAndPopupsAreWired();
    void doubleClickAddsToNewestOffer();
    void backupRebuildsTheWindow();
    void closingEndsTheRun();
    void newRateShowsAtOnce();
    void newShopAsksCompanyDataAndRate();
};

void TestMainShell::menusAndPopupsAreWired()
{
    Shell s;
    s.shell.start();
    TmainForm* w = s.shell.window();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (QAction* a :
         {control<QAction>(*w, "Onlineupdate"), control<QAction>(*w, "Offlineupdate"),
          control<QAction>(*w, "mnuRatios"), control<QAction>(*w, "USDratioForToday"),
          control<QAction>(*w, "Editcustomerlist1"), control<QAction>(*w, "Search1"), control<QAction>(*w, "WhoAmI1"),
          control<QAction>(*w, "Template1"), control<QAction>(*w, "Backupdatabase1"),
          control<QAction>(*w, "Restoredatabase1"), control<QAction>(*w, "Cleanupdatabase1"),
          control<QAction>(*w, "Exit1"), control<QAction>(*w, "About2")})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // Items without a function stay visibly disabled.
    QVERIFY(!control<QAction>(*w, "Pricelist1")->isEnabled());
    QVERIFY(!control<QAction>(*w, "Documentation1")->isEnabled());
    QVERIFY(control<QMenu>(*w, "popDoc")->actions().size() >= 5);
    QVERIFY(control<QMenu>(*w, "popItem")->actions().size() >= 2);
    QVERIFY(control<QMenu>(*w, "popupCustomPL")->actions().size() >= 3);
    QVERIFY(control<QMenu>(*w, "popService") && control<QMenu>(*w, "popService")->actions().size() >= 3);
    QCOMPARE(w->findChildren<QTreeWidget*>("lvService").size(), 1);
    QVERIFY(s.ui.errors.isEmpty());
}

void TestMainShell::doubleClickAddsToNewestOffer()
{
    Shell s;
    s.shell.start();
    TmainForm* w = s.shell.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const int newest = s.td.QueryValue("SELECT MAX(ID) FROM DOC WHERE DOCTYPE = 0").toInt();
    QTRY_COMPARE(w->currentDocId(), newest);
    const int before = s.td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(newest)).toInt();
    control<QTreeView>(*w, "cxDBTL0")->expandAll();
    doubleClickNode(control<QTreeView>(*w, "cxDBTL0"),
                    findNode(control<QTreeView>(*w, "cxDBTL0")->model(), "Профилактика и почистване"));
    QCOMPARE(s.td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(newest)).toInt(),
             before + 1);
    QVERIFY(findRow(control<QTreeWidget>(*w, "lvItem1"), 3, "Профилактика и почистване"));
}

void TestMainShell::backupRebuildsTheWindow()
{
    ScriptedInteraction ui;
    TestDb db(true);
    SetMaintenanceFileBase(db.dir() + "/qub");
    // The backup dialog proposes the user's documents folder: the test's own.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(db.dir()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    Td& td = db.open();
    // A second delivery, the newest: the window would select it at start.
    insertDocument(td, 1, 77, QStringLiteral("втора доставка"));
    MainShell shell(td);
    shell.start();
    QPointer<TmainForm> first = shell.window();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // The user works on the deliveries, an older one selected, and in the supplier's list
    // with a group other than the first one open.
    control<QTabWidget>(*first, "PageDocType")->setCurrentIndex(1);
    QTRY_VERIFY(control<QTreeWidget>(*first, "lvDoc2")->topLevelItemCount() > 1);
    const int delivery = control<QTreeWidget>(*first, "lvDoc2")->topLevelItem(0)->text(0).toInt();
    control<QTreeWidget>(*first, "lvDoc2")->setCurrentItem(control<QTreeWidget>(*first, "lvDoc2")->topLevelItem(0));
    QCOMPARE(first->currentDocId(), delivery);
    control<QTabWidget>(*first, "PagePriceList")->setCurrentIndex(1);
    const QAbstractItemModel* most = control<QTreeView>(*first, "cxDBTL1")->model();
    const QModelIndex top = most->index(0, 0);
    QVERIFY(most->rowCount(top) > 2);
    const QModelIndex group = most->index(2, 0, top);
    const QString groupText = group.siblingAtColumn(PriceListModel::ColText).data().toString();
    control<QTreeView>(*first, "cxDBTL1")->expand(group);
    const QString file = db.dir() + "/copy.dbk";
    ui.fileAnswers.enqueue(file);
    control<QAction>(*first, "Backupdatabase1")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shell.window() && shell.window()->isVisible(), 60000);
    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(ui.shown.join(" | ")));
    // The new window works on the reopened connection, on the same tabs, group and document.
    TmainForm* second = shell.window();
    QTRY_VERIFY(control<QTreeWidget>(*second, "lvDoc2")->topLevelItemCount() > 0);
    QCOMPARE(control<QTabWidget>(*second, "PageDocType")->currentIndex(), 1);
    QCOMPARE(second->currentDocId(), delivery);
    QCOMPARE(control<QTreeWidget>(*second, "lvDoc2")->currentItem()->text(0).toInt(), delivery);
    QCOMPARE(control<QTabWidget>(*second, "PagePriceList")->currentIndex(), 1);
    const QModelIndex again = findNode(control<QTreeView>(*second, "cxDBTL1")->model(), groupText);
    QVERIFY(again.isValid());
    QVERIFY(control<QTreeView>(*second, "cxDBTL1")->isExpanded(again.siblingAtColumn(0)));
    QVERIFY(ui.errors.isEmpty());
}

void TestMainShell::closingEndsTheRun()
{
    Shell s;
    QSignalSpy finished(&s.shell, &MainShell::finished);
    s.shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(s.shell.window()));
    control<QAction>(*s.shell.window(), "Exit1")->trigger();
    QTRY_COMPARE(finished.size(), 1);
}

// A rate typed with F8 reprices the shown tree and the status bar at once, without
// switching tabs.
void TestMainShell::newRateShowsAtOnce()
{
    Shell s;
    s.shell.start();
    TmainForm* w = s.shell.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto levaPrice = [w] {
        const QModelIndex node =
            findNode(control<QTreeView>(*w, "cxDBTL0")->model(), QStringLiteral("USB флаш памет 64GB"));
        return node.siblingAtColumn(PriceListModel::ColPrice2).data().toString();
    };
    const QString before = levaPrice();
    QVERIFY(!before.trimmed().isEmpty());

    s.ui.inputAnswers << QStringLiteral("3,5");
    s.ui.answers << true; // more than twice the rate of before: asked, and kept
    control<QAction>(*w, "USDratioForToday")->trigger();

    QCOMPARE(s.ui.questions.size(), 1);
    QCOMPARE(statusPanel(*w, 2), QStringLiteral("1 $ = 3.50000 лв."));
    const QString after = levaPrice();
    QVERIFY2(after != before, qPrintable(after));
    w->PagePriceListChange();
    QCOMPARE(levaPrice(), after);
    QVERIFY(s.ui.errors.isEmpty());
}

// A new shop's first window asks for the company data and today's rate, through the
// real dialog and input box; a shop that has them is not asked again.
void TestMainShell::newShopAsksCompanyDataAndRate()
{
    ScriptedInteraction ui;
    ui.inputAnswers << QStringLiteral("1,7512");
    TestDb db;
    Td& td = db.open();
    bool dialogSeen = false;
    const auto fillCompany = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("formWhoAmI"))
            return;
        dialogSeen = true;
        dialog->findChild<QLineEdit*>(QStringLiteral("box01"))->setText(QStringLiteral("Компютри ООД"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, fillCompany);
    poll.start(50);
    {
        MainShell shell(td);
        shell.start();
        poll.stop();
        QVERIFY(dialogSeen);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.messages.first().contains(QStringLiteral("данни за фирмата")), qPrintable(ui.messages.first()));
        QCOMPARE(ui.inputs.size(), 1);
        QCOMPARE(td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("01")), QStringLiteral("Компютри ООД"));
        QCOMPARE(static_cast<double>(td.TodayUsdRate), 1.7512);
        QVERIFY(ui.errors.isEmpty());
    }
    MainShell again(td);
    again.start();
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.inputs.size(), 1);
}

QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
