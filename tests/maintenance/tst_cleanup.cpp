/*
 * Tests the form that lists price-list versions for deletion and then cleans up and optimises the
 * database. Each test builds a scratch database with TestDb, adds versions through addVersion and
 * builds a TformCleanup on it. The checked state of the form's list is read back through listed.
 * ScriptedInteraction records the questions, messages and splash texts the form produces and
 * supplies scripted answers. The tests then call finish with two callbacks and check the table
 * counts, the callback order and the backup file left under the maintenance base set by
 * SetMaintenanceFileBase.
 */
#include "data/td.h"
#include "maintenance/manifest.h"
#include "maintenance/sidefiles.h"
#include "maintenance/ui/form_cleanup.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>

// QTest runs the private slots in declaration order, and each slot named with _data feeds rows to
// the slot of the same name without it.
class TestCleanup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void versionList_data();
    void versionList();
    void doubleClickTogglesAll();
    void closingWithNoDeletesNothing();
    void cleanupAndOptimize();
    void failedOptimisationLeavesDatabase();
    void newestVersionOnRequest();
};

namespace {

// The same pattern parses the stamps handed to addVersion, and the form's item texts show a stamp
// in this shape.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// One price-list version made the way an import makes it: a group and its elements,
// each with a text of its own. Gives the element texts' ids.
QList<int> addVersion(Td& td, int list, const QString& stamp, int elements)
{
    // A stamp that does not match kStampFormat yields an invalid QDateTime, which is then written
    // as TS.
    const QDateTime ts = QDateTime::fromString(stamp, kStampFormat);
    fb::Statement text = td.db.prepare(QStringLiteral("INSERT INTO TXT (NN, LVL, TEXT) VALUES (?, ?, ?) RETURNING ID"));
    fb::Statement row = td.db.prepare(
        QStringLiteral("INSERT INTO PL (NN, TS, PID, TID, P1, P2, P3) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    // Both prepared statements are reused for every row, and RETURNING gives each new id as the
    // first value of the result.
    const int groupText = text.execute({list, 1, QStringLiteral("Група %1 %2").arg(list).arg(stamp)}).value(0).toInt();
    // The group row has PID 0, and its element rows below point back at it through PID.
    const int group = row.execute({list, ts, 0, groupText, QVariant(), QVariant(), QVariant()}).value(0).toInt();
    QList<int> ids;
    for (int i = 0; i < elements; ++i) {
        const int id = text.execute({list, 3, QStringLiteral("Елемент %1 от %2, лист %3").arg(i).arg(stamp).arg(list)})
                           .value(0)
                           .toInt();
        // Prices grow with the index, so element 2 gets P1 12.0 and P2 11.5, while P3 stays NULL.
        row.execute({list, ts, group, id, 10.0 + i, 9.5 + i, QVariant()});
        ids << id;
    }
    // commitRetaining makes the rows visible to the form's own queries while keeping the
    // transaction in use.
    td.db.commitRetaining();
    // Only the element text ids are returned, not the group's text id.
    return ids;
}

int count(Td& td, const QString& sql)
{
    return td.QueryValue(sql, true).toInt();
}

// Each row becomes its trimmed text plus "|x" when checked or "|" when not, matching the expected
// lists in the tests.
QStringList listed(TformCleanup& form)
{
    auto* clb = form.findChild<QListWidget*>(QStringLiteral("clb"));
    QStringList items;
    for (int i = 0; i < clb->count(); ++i)
        items << clb->item(i)->text().trimmed() + (clb->item(i)->checkState() == Qt::Checked ? "|x" : "|");
    return items;
}

} // namespace

void TestCleanup::initTestCase()
{
    // Points QUB_SETTINGS at a file the tests do not create under the temp dir, so no stored
    // settings reach the forms.
    qputenv("QUB_SETTINGS", QFile::encodeName(QDir::tempPath() + QStringLiteral("/qub-no-such-settings.conf")));
}

void TestCleanup::versionList_data()
{
    QTest::addColumn<QStringList>("versions"); // "list|yyyy-MM-dd HH:mm:ss"
    QTest::addColumn<QStringList>("expected"); // "text|x" when pre-checked

    // List 1 shows its versions of 03-09, 03-12, 03-15, 03-30 and 03-31, with 03-15 and 03-31
    // pre-checked, and no row for 04-02. List 2 shows 03-12 and 03-20 and no row for 04-02. The
    // single list 3 version is shown unchecked.
    QTest::newRow("runs of ten days") << QStringList{"1|2008-03-09 10:00:00", "1|2008-03-12 10:00:00",
                                                     "1|2008-03-15 10:00:00", "1|2008-03-30 11:00:00",
                                                     "1|2008-03-31 11:00:00", "1|2008-04-02 09:00:00",
                                                     "2|2008-03-12 10:00:00", "2|2008-03-20 08:15:30",
                                                     "2|2008-04-02 09:00:00", "3|2008-01-05 00:00:00"}
                                      << QStringList{"MOST  2008-03-09 10:00:00|",  "MOST  2008-03-12 10:00:00|",
                                                     "MOST  2008-03-15 10:00:00|x", "MOST  2008-03-30 11:00:00|",
                                                     "MOST  2008-03-31 11:00:00|x", "JAR   2008-03-12 10:00:00|",
                                                     "JAR   2008-03-20 08:15:30|",  "RESET 2008-01-05 00:00:00|"};
    QTest::newRow("only the newest supplier version") << QStringList{"1|2008-04-02 09:00:00"} << QStringList{};
}

void TestCleanup::versionList()
{
    QFETCH(QStringList, versions);
    QFETCH(QStringList, expected);
    TestDb db(false);
    Td& td = db.open();
    for (const QString& v : versions)
        addVersion(td, v.section(QLatin1Char('|'), 0, 0).toInt(), v.section(QLatin1Char('|'), 1), 2);

    ScriptedInteraction ui;
    TformCleanup form(td);
    QCOMPARE(form.windowTitle(), QStringLiteral("Отпимизиране на базата"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("panelTop"))->text(),
             QStringLiteral("Изберете ценови листи за изтриване"));
    QCOMPARE(listed(form), expected);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("panelBottom"))->text(),
             QString::number(expected.size()) + QStringLiteral(" ценови листи"));
    // Building the form shows nothing through the scripted interaction.
    QCOMPARE(ui.shown, QStringList());
}

void TestCleanup::doubleClickTogglesAll()
{
    TestDb db(false);
    Td& td = db.open();
    for (const char* stamp : {"2008-03-12 10:00:00", "2008-03-15 10:00:00", "2008-03-20 10:00:00"})
        addVersion(td, 1, QString::fromLatin1(stamp), 1);
    TformCleanup form(td);
    form.show();
    auto* bottom = form.findChild<QLabel*>(QStringLiteral("panelBottom"));
    QCOMPARE(listed(form), (QStringList{"MOST  2008-03-12 10:00:00|", "MOST  2008-03-15 10:00:00|x"}));
    // Starting with one of the two rows checked, the first double-click checks both rows and the
    // second unchecks both.
    QTest::mouseDClick(bottom, Qt::LeftButton);
    QCOMPARE(listed(form), (QStringList{"MOST  2008-03-12 10:00:00|x", "MOST  2008-03-15 10:00:00|x"}));
    QTest::mouseDClick(bottom, Qt::LeftButton);
    QCOMPARE(listed(form), (QStringList{"MOST  2008-03-12 10:00:00|", "MOST  2008-03-15 10:00:00|"}));
}

void TestCleanup::closingWithNoDeletesNothing()
{
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    addVersion(td, 1, QStringLiteral("2008-03-12 10:00:00"), 3);
    addVersion(td, 1, QStringLiteral("2008-03-15 10:00:00"), 3);
    const int rowsBefore = count(td, QStringLiteral("SELECT COUNT(*) FROM PL"));
    ScriptedInteraction ui;
    // The single scripted answer declines the confirmation question.
    ui.answers << false;
    int calls = 0;
    TformCleanup form(td);
    form.finish([&] { ++calls; }, [&] { ++calls; });
    QCOMPARE(ui.questions, QStringList{QStringLiteral("Моля потвърдете изтриването на избраните ценови листи")});
    QCOMPARE(calls, 0);
    QCOMPARE(ui.splashTexts, QStringList());
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM PL")), rowsBefore);
    // With the confirmation declined, neither callback runs, no splash appears, PL keeps its rows
    // and no .dbk backup is written under the base.
    QVERIFY(!QFileInfo::exists(db.dir() + QStringLiteral("/qub.dbk")));
}

void TestCleanup::cleanupAndOptimize()
{
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    const QList<int> kept = addVersion(td, 1, QStringLiteral("2008-03-12 10:00:00"), 3000);
    const QList<int> gone1 = addVersion(td, 1, QStringLiteral("2008-03-15 10:00:00"), 3000);
    const QList<int> gone2 = addVersion(td, 1, QStringLiteral("2008-03-16 10:00:00"), 3000);
    const QList<int> jar = addVersion(td, 2, QStringLiteral("2008-03-15 10:00:00"), 10);
    // A sold element of a deleted version keeps its name, a category in use its text.
    const int soldText = gone1.at(7);
    // The lowest NN=101 text becomes the one category in use, and all other NN=101 texts are
    // expected to be deleted.
    const int usedCategory = count(td, QStringLiteral("SELECT MIN(ID) FROM TXT WHERE NN=101"));
    const int unusedCategories = count(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE NN=101")) - 1;
    QVERIFY(unusedCategories > 0);
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE ITEM SET CID=%1").arg(usedCategory), true));
    // An item without a category must not keep every text alive.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE ITEM SET CID=NULL WHERE ID=(SELECT MAX(ID) FROM ITEM)"), true));
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE ITEM SET TID=%1 WHERE ID=(SELECT MIN(I.ID) FROM ITEM I JOIN DOC D ON "
                                      "D.ID=I.DOCID WHERE D.NINV IS NULL)")
                           .arg(soldText),
                       true));
    const int texts = count(td, QStringLiteral("SELECT COUNT(*) FROM TXT"));
    const int items = count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    const int docs = count(td, QStringLiteral("SELECT COUNT(*) FROM DOC"));
    // Committed so that the file size read next reflects the inserted data.
    td.db.commit();
    const qint64 sizeBefore = QFileInfo(db.path()).size();

    ScriptedInteraction ui;
    TformCleanup form(td);
    const QStringList versions{"MOST  2008-03-12 10:00:00|", "MOST  2008-03-15 10:00:00|x",
                               "MOST  2008-03-16 10:00:00|x", "JAR   2008-03-15 10:00:00|"};
    QCOMPARE(listed(form), versions);
    ui.answers << true;
    QStringList events;
    form.finish([&] { events << QStringLiteral("takeDown"); },
                [&] { events << QStringLiteral("rebuild") + (td.db.isOpen() ? "/open" : "/closed"); });
    QCOMPARE(events, (QStringList{QStringLiteral("takeDown"), QStringLiteral("rebuild/open")}));
    QCOMPARE(ui.messages, QStringList());
    QStringList splashes{QStringLiteral("Оптимизирам базата, моля изчакайте ...")};
    // One splash per listed row follows, checked or not, taken as the full untrimmed item text in
    // list order.
    for (const QString& v : versions)
        splashes << form.findChild<QListWidget*>(QStringLiteral("clb"))
                        ->findItems(v.section(QLatin1Char('|'), 0, 0), Qt::MatchStartsWith)
                        .value(0)
                        ->text();
    splashes << QStringLiteral("Последна проверка на базата ...");
    QCOMPARE(ui.splashTexts, splashes);
    QVERIFY(!ui.splashVisible);

    // The checked versions went, the JAR one stamped like a checked one with them.
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE TS='2008-03-12 10:00:00'")), 3001);
    QCOMPARE(
        count(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE TS IN ('2008-03-15 10:00:00', '2008-03-16 10:00:00')")),
        0);
    // Their texts went too, but for the sold element's name; unused categories went.
    const int removed = gone1.size() + gone2.size() + jar.size() + 3 /* groups */ - 1 + unusedCategories;
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM TXT")), texts - removed);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE ID=%1").arg(soldText)), 1);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE ID=%1").arg(usedCategory)), 1);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM TXT WHERE ID=%1").arg(kept.first())), 1);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM ITEM")), items);
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM DOC")), docs);
    // Rebuilt by the backup and restore, the file gave back the freed space.
    const qint64 sizeAfter = QFileInfo(db.path()).size();
    QVERIFY2(sizeAfter < sizeBefore, qPrintable(QStringLiteral("%1 -> %2 bytes").arg(sizeBefore).arg(sizeAfter)));
    // The backup written during the optimisation stays next to the base as qub.dbk.
    QVERIFY(QFileInfo::exists(db.dir() + QStringLiteral("/qub.dbk")));
}

void TestCleanup::failedOptimisationLeavesDatabase()
{
    TestDb db(true);
    Td& td = db.open();
    // The directory named missing is not created here, so the backup cannot be written there.
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/missing/qub"));
    addVersion(td, 1, QStringLiteral("2008-03-12 10:00:00"), 5);
    RowCounts before = CountTableRows(td.db);
    td.db.commit();
    before.erase(QStringLiteral("TXT")); // unused texts go before the backup

    ScriptedInteraction ui;
    ui.answers << true;
    int rebuilt = 0;
    TformCleanup form(td);
    form.finish([] {}, [&] { ++rebuilt; });
    QCOMPARE(ui.messages,
             QStringList{QStringLiteral("Backup failed : ") + db.dir() + QStringLiteral("/missing/qub.dbk")});
    // The second callback still runs once and the database is reopened although the backup failed.
    QCOMPARE(rebuilt, 1);
    QVERIFY(td.db.isOpen());
    RowCounts after = CountTableRows(td.db);
    after.erase(QStringLiteral("TXT"));
    // PL and every table but TXT keep their row counts, so no deletion stayed behind.
    QCOMPARE(after, before);
}

void TestCleanup::newestVersionOnRequest()
{
    TestDb db(false);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    addVersion(td, 1, QStringLiteral("2008-03-12 10:00:00"), 2);
    addVersion(td, 1, QStringLiteral("2008-03-15 10:00:00"), 2); // broken, newest
    td.db.commit();

    ScriptedInteraction ui;
    TformCleanup form(td);
    form.show();
    // The form is shown first so that isVisible can report true for the checkbox.
    auto* newest = form.findChild<QCheckBox*>(QStringLiteral("chkNewest"));
    QVERIFY(newest && newest->isVisible());
    QCOMPARE(newest->text(), QStringLiteral("Изтрий и текущата ценова листа MOST  2008-03-15 10:00:00"));
    // The newest version is offered only through this checkbox, unchecked by default, and has no
    // row in the list.
    QVERIFY(!newest->isChecked());
    // The toggle of all marks leaves the current list alone.
    QTest::mouseDClick(form.findChild<QLabel*>(QStringLiteral("panelBottom")), Qt::LeftButton);
    QVERIFY(!newest->isChecked());
    QCOMPARE(listed(form), QStringList{"MOST  2008-03-12 10:00:00|x"});
    // Unchecking the older row and ticking the checkbox leaves the newest version as the only one
    // marked for deletion.
    form.findChild<QListWidget*>(QStringLiteral("clb"))->item(0)->setCheckState(Qt::Unchecked);
    newest->setChecked(true);
    ui.answers << true;

    form.finish([] {}, [] {});

    QCOMPARE(ui.questions, QStringList{QStringLiteral("Моля потвърдете изтриването на избраните ценови листи")});
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE TS='2008-03-15 10:00:00'")), 0);
    // The older version keeps its group row and two element rows, 3 in all.
    QCOMPARE(count(td, QStringLiteral("SELECT COUNT(*) FROM PL WHERE TS='2008-03-12 10:00:00'")), 3);
}

// QTEST_MAIN supplies main, which creates the application object and runs every test slot of
// TestCleanup.
QTEST_MAIN(TestCleanup)
#include "tst_cleanup.moc"
