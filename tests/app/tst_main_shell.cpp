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
    ScriptedInteraction ui;
    TestDb db(true);
    Td& td = db.open();
    MainShell shell(td);
    shell.start();
    TmainForm* w = shell.window();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (QAction* a :
         {w->Onlineupdate, w->Offlineupdate, w->mnuRatios, w->USDratioForToday, w->Editcustomerlist1, w->Search1,
          w->WhoAmI1, w->Template1, w->Backupdatabase1, w->Restoredatabase1, w->Cleanupdatabase1, w->Exit1, w->About2})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // Items without a function stay visibly disabled.
    QVERIFY(!w->Pricelist1->isEnabled());
    QVERIFY(!w->Documentation1->isEnabled());
    QVERIFY(w->popDoc->actions().size() >= 5);
    QVERIFY(w->popItem->actions().size() >= 2);
    QVERIFY(w->popupCustomPL->actions().size() >= 3);
    QVERIFY(w->popService && w->popService->actions().size() >= 3);
    QCOMPARE(w->findChildren<QTreeWidget*>("lvService").size(), 1);
    QVERIFY(ui.errors.isEmpty());
}

void TestMainShell::doubleClickAddsToNewestOffer()
{
    ScriptedInteraction ui;
    TestDb db(true);
    Td& td = db.open();
    MainShell shell(td);
    shell.start();
    TmainForm* w = shell.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const int newest = td.QueryValue("SELECT MAX(ID) FROM DOC WHERE DOCTYPE = 0").toInt();
    QTRY_COMPARE(w->CurrentDocId, newest);
    const int before = td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(newest)).toInt();
    w->cxDBTL0->expandAll();
    doubleClickNode(w->cxDBTL0, findNode(w->cxDBTL0->model(), "Профилактика и почистване"));
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE DOCID=%1").arg(newest)).toInt(), before + 1);
    QVERIFY(findRow(w->lvItem1, 3, "Профилактика и почистване"));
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
    first->PageDocType->setCurrentIndex(1);
    QTRY_VERIFY(first->lvDoc2->topLevelItemCount() > 1);
    const int delivery = first->lvDoc2->topLevelItem(0)->text(0).toInt();
    first->lvDoc2->setCurrentItem(first->lvDoc2->topLevelItem(0));
    QCOMPARE(first->CurrentDocId, delivery);
    first->PagePriceList->setCurrentIndex(1);
    const QAbstractItemModel* most = first->cxDBTL1->model();
    const QModelIndex top = most->index(0, 0);
    QVERIFY(most->rowCount(top) > 2);
    const QModelIndex group = most->index(2, 0, top);
    const QString groupText = group.siblingAtColumn(PriceListModel::ColText).data().toString();
    first->cxDBTL1->expand(group);
    const QString file = db.dir() + "/copy.dbk";
    ui.fileAnswers.enqueue(file);
    first->Backupdatabase1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shell.window() && shell.window()->isVisible(), 60000);
    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(ui.shown.join(" | ")));
    // The new window works on the reopened connection, on the same tabs, group and document.
    TmainForm* second = shell.window();
    QTRY_VERIFY(second->lvDoc2->topLevelItemCount() > 0);
    QCOMPARE(second->PageDocType->currentIndex(), 1);
    QCOMPARE(second->CurrentDocId, delivery);
    QCOMPARE(second->lvDoc2->currentItem()->text(0).toInt(), delivery);
    QCOMPARE(second->PagePriceList->currentIndex(), 1);
    const QModelIndex again = findNode(second->cxDBTL1->model(), groupText);
    QVERIFY(again.isValid());
    QVERIFY(second->cxDBTL1->isExpanded(again.siblingAtColumn(0)));
    QVERIFY(ui.errors.isEmpty());
}

void TestMainShell::closingEndsTheRun()
{
    ScriptedInteraction ui;
    TestDb db(true);
    Td& td = db.open();
    MainShell shell(td);
    QSignalSpy finished(&shell, &MainShell::finished);
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(shell.window()));
    shell.window()->Exit1->trigger();
    QTRY_COMPARE(finished.size(), 1);
}

// A rate typed with F8 reprices the shown tree and the status bar at once, without
// switching tabs.
void TestMainShell::newRateShowsAtOnce()
{
    ScriptedInteraction ui;
    TestDb db(true);
    Td& td = db.open();
    MainShell shell(td);
    shell.start();
    TmainForm* w = shell.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto levaPrice = [w] {
        const QModelIndex node = findNode(w->cxDBTL0->model(), QStringLiteral("USB флаш памет 64GB"));
        return node.siblingAtColumn(PriceListModel::ColPrice2).data().toString();
    };
    const QString before = levaPrice();
    QVERIFY(!before.trimmed().isEmpty());

    ui.inputAnswers << QStringLiteral("3,5");
    ui.answers << true; // more than twice the rate of before: asked, and kept
    w->USDratioForToday->trigger();

    QCOMPARE(ui.questions.size(), 1);
    QCOMPARE(statusPanel(*w, 2), QStringLiteral("1 $ = 3.50000 лв."));
    const QString after = levaPrice();
    QVERIFY2(after != before, qPrintable(after));
    w->PagePriceListChange();
    QCOMPARE(levaPrice(), after);
    QVERIFY(ui.errors.isEmpty());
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
