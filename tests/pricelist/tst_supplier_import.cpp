// The import of a MOST list into a real database: versions, shared texts, the
// supplier's file format, all or nothing, the busy guard, the menu and batch entries.

#include "data/td.h"
#include "db/cp1251.h"
#include "local_http_server.h"
#include "pricelist/supplier_import.h"
#include "pricelist/supplier_update_state.h"
#include "pricelist/ui/supplier_update_ui.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

// Imports MOST price lists into a real test database and checks how each list becomes a dated
// version of PL rows whose names and group titles are kept as shared TXT texts. Most tests write a
// Windows-1251, CR LF file with writeList, queue a yes or no for the date question in
// ScriptedInteraction, call ImportSupplierCsv or one of the StartFileUpdate and RunFileUpdate
// entries, and read the result back with versionRows, allMostRows or texts. batchProgram and
// awkwardLists run a copy of qubctl update-prices against the same database and a LocalHttpServer;
// both skip when QUB_BIN_DIR lacks the program. Between runs the test's own connection is closed
// and then reopened to read the result.
class TestSupplierImport : public QObject {
    Q_OBJECT

private slots:
    void versionFromFile();
    void textsSharedAcrossVersions();
    void sameOrNewerVersionsReplaced_data();
    void sameOrNewerVersionsReplaced();
    void declinedChangesNothing();
    void secondUpdateRefused();
    void stopRollsBackEverything();
    void fileUpdateFromMenu();
    void batchProgram();
    void awkwardLists_data();
    void awkwardLists();
};

namespace {

// Versions are stamped and compared in UTC, so every expected time is built in UTC.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The supplier's file: Windows-1251, CR LF.
QString writeList(const TestDb& db, const QString& name, const QStringList& lines)
{
    // Lines are joined with CR LF and the last one is ended too. The unchecked dereference of
    // tryEncode requires every line to be representable in Windows-1251, and an unopenable file
    // aborts the whole run through qFatal.
    const QString path = db.dir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(*cp1251::tryEncode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

SupplierUpdateOutcome importList(Td& td, ScriptedInteraction& ui, const QString& path, const QDateTime& date)
{
    // Queues one yes so the date question lets the import go on.
    ui.answers << true;
    return ImportSupplierCsv(td, path, date, QStringLiteral("test"));
}

QString number(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toDouble());
}

// One version in insertion order: "G:<group text>" for a node, "<group>/<element>|P1|P2" for a row.
QStringList versionRows(Td& td, const QDateTime& ts)
{
    QStringList rows;
    // PID 0 marks a group node. Every other row is joined to its parent node N and that node's
    // text G, which gives the group name printed before "/".
    fb::Cursor c = td.db.query(QStringLiteral("SELECT P.PID, T.TEXT, G.TEXT, P.P1, P.P2 FROM PL P "
                                              "JOIN TXT T ON T.ID = P.TID "
                                              "LEFT JOIN PL N ON N.ID = P.PID LEFT JOIN TXT G ON G.ID = N.TID "
                                              "WHERE P.NN = 1 AND P.TS = ? ORDER BY P.ID"),
                               {ts});
    while (c.next()) {
        if (c.value(0).toInt() == 0)
            rows << QStringLiteral("G:") + c.value(1).toString();
        else
            rows << c.value(2).toString() + QLatin1Char('/') + c.value(1).toString() + QLatin1Char('|') +
                        number(c.value(3)) + QLatin1Char('|') + number(c.value(4));
    }
    return rows;
}

// Every MOST row as "yyyy-mm-dd|text|P1".
QStringList allMostRows(Td& td)
{
    QStringList rows;
    // Only the date part of TS is printed, so two versions on the same day would look alike here.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT P.TS, T.TEXT, P.P1 FROM PL P JOIN TXT T ON T.ID = P.TID "
                                              "WHERE P.NN = 1 ORDER BY P.TS, P.ID"));
    while (c.next())
        rows << c.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('|') +
                    c.value(1).toString() + QLatin1Char('|') + number(c.value(2));
    return rows;
}

QStringList texts(Td& td, int level)
{
    QStringList out;
    // The tests read level 1 for group titles and level 3 for element names; ORDER BY ID gives
    // creation order.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT TEXT FROM TXT WHERE NN = 1 AND LVL = ? ORDER BY ID"), {level});
    while (c.next())
        out << c.value(0).toString();
    return out;
}

// Runs a copy of qubctl; the event loop keeps serving HTTP meanwhile. The exit
// status, or -1 when it did not end normally.
int runQubctl(const QString& qubctl, const QStringList& args, QString* out, QString* err = nullptr)
{
    QProcess p;
    QEventLoop loop;
    // Connected before start, so even a fast exit ends the loop.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(qubctl, QStringList{QStringLiteral("update-prices")} + args);
    if (!p.waitForStarted())
        return -1;
    // The loop runs in place of a blocking wait so the LocalHttpServer in this process can keep
    // answering; the timer caps the wait at 60 s.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash or timeout gives -1, which never equals an expected exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

void TestSupplierImport::versionFromFile()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const QString tooLong(200, QLatin1Char('W'));
    const QString path = writeList(db, QStringLiteral("list.csv"),
                                   {QStringLiteral("Ценова листа МОСТ,,,"), // before any group: only its name
                                    QStringLiteral("\t*****  Процесори  *****, , ,"),
                                    QStringLiteral("Intel Core 2 Duo E6550, 189.50 ,195.00,в наличност,"),
                                    QStringLiteral("**********"), // empty title: the previous group goes on
                                    QStringLiteral("AMD Athlon X2 4000+,60,61.5,"),
                                    QStringLiteral("***** Памети *****"), QStringLiteral("DDR2 1GB,20,21,"),
                                    QStringLiteral("ddr2 1gb,22,23,"), // same text, another row
                                    QStringLiteral("Monitor 19' LCD,150,155,"), QStringLiteral("Без цена,,,"),
                                    QStringLiteral("Кабел,по запитване,1,"),
                                    QStringLiteral("Клавиатура,5,6"), // the third field needs a comma after it
                                    QStringLiteral("Само име"), QStringLiteral(""),
                                    QStringLiteral("***** Процесори *****"), // same title, own counter
                                    QStringLiteral("Intel Core 2 Duo E6550,190,196,"),
                                    tooLong + QStringLiteral(",1,2,"), QStringLiteral("Last,1,2,"),
                                    QStringLiteral("***** Празна *****")}); // a new text gets its node anyway
    int refreshed = 0;
    ui.answers << true;

    // The refresh callback is the fifth argument; it is counted here just as optionsIn counts it
    // in the online tests.
    QCOMPARE(ImportSupplierCsv(td, path, at(2008, 3, 15, 8, 12, 31), QStringLiteral("test"), [&] { ++refreshed; }),
             SupplierUpdateOutcome::Imported);

    // Titles lose their stars and spaces and get a two-digit counter per title line, so the second
    // "Процесори" becomes 03. "ddr2 1gb" reuses the stored "DDR2 1GB", the apostrophe in 19' comes
    // back as a double quote, and " 189.50 " is trimmed.
    QCOMPARE(
        versionRows(td, at(2008, 3, 15, 8, 12, 31)),
        (QStringList{QStringLiteral("G:01:Процесори"), QStringLiteral("01:Процесори/Intel Core 2 Duo E6550|189.5|195"),
                     QStringLiteral("01:Процесори/AMD Athlon X2 4000+|60|61.5"), QStringLiteral("G:02:Памети"),
                     QStringLiteral("02:Памети/DDR2 1GB|20|21"), QStringLiteral("02:Памети/DDR2 1GB|22|23"),
                     QStringLiteral("02:Памети/Monitor 19\" LCD|150|155"), QStringLiteral("G:03:Процесори"),
                     QStringLiteral("03:Процесори/Intel Core 2 Duo E6550|190|196"),
                     QStringLiteral("03:Процесори/Last|1|2"), QStringLiteral("G:04:Празна")}));
    // Each title line has its own level-1 text, including the last one, which has no elements.
    QCOMPARE(texts(td, 1), (QStringList{QStringLiteral("01:Процесори"), QStringLiteral("02:Памети"),
                                        QStringLiteral("03:Процесори"), QStringLiteral("04:Празна")}));
    // Level-3 texts are kept once each in creation order and include names from some rows skipped
    // for price, such as "Без цена", "Кабел" and "Клавиатура".
    QCOMPARE(texts(td, 3),
             (QStringList{QStringLiteral("Ценова листа МОСТ"), QStringLiteral("Intel Core 2 Duo E6550"),
                          QStringLiteral("AMD Athlon X2 4000+"), QStringLiteral("DDR2 1GB"),
                          QStringLiteral("Monitor 19\" LCD"), QStringLiteral("Без цена"), QStringLiteral("Кабел"),
                          QStringLiteral("Клавиатура"), QString(), QStringLiteral("Last")}));
    // One summary instead of a box per line; the log names every line left out.
    QCOMPARE(ui.errors, QStringList());
    // Seven priced rows: both Intel rows, AMD, the two DDR2 rows, the monitor and "Last". The six
    // skipped lines are counted by reason in a single message.
    QCOMPARE(ui.messages,
             QStringList{QStringLiteral("Импортирани редове с цена: 7.\nПропуснати редове: 6\n  1 преди първата група\n"
                                        "  3 без цена\n  1 без име\n  1 име, което не може да се запише\n"
                                        "Всеки пропуснат ред е описан в дневника.")});
    QCOMPARE(refreshed, 1);
    QVERIFY(ui.splashTexts.contains(QStringLiteral("Импортирам МОСТ ценова листа")));
    // Progress names the current group and the line reached out of the file's 19 lines.
    QVERIFY(ui.splashTexts.contains(QStringLiteral("02:Памети\n6 от 19 реда")));
    QVERIFY(!ui.splashVisible);
    const QString log = db.logText();
    QVERIFY(log.contains(QStringLiteral("MOST line 11 skipped (без цена): Кабел,по запитване,1,")));
    QVERIFY2(log.contains(QStringLiteral("MOST line 17 skipped (име, което не може да се запише: „WWW")),
             qPrintable(log));
}

void TestSupplierImport::textsSharedAcrossVersions()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const QString first = writeList(db, QStringLiteral("first.csv"),
                                    {QStringLiteral("***** A *****"), QStringLiteral("Xx,1,2,"),
                                     QStringLiteral("***** B *****"), QStringLiteral("Yy,1,2,")});
    const QString second =
        writeList(db, QStringLiteral("second.csv"),
                  {QStringLiteral("***** A *****"), // known text, no element: no node
                   QStringLiteral("***** B *****"), QStringLiteral("XX,3,4,"), QStringLiteral("yy,5,6,")});
    // The texts left by the first import are kept to check that the second adds none.
    QCOMPARE(importList(td, ui, first, at(2008, 3, 10)), SupplierUpdateOutcome::Imported);
    const QStringList groupTexts = texts(td, 1);
    const QStringList elementTexts = texts(td, 3);

    QCOMPARE(importList(td, ui, second, at(2008, 3, 12)), SupplierUpdateOutcome::Imported);

    // No new texts: "XX" and "yy" match "Xx" and "Yy" regardless of case, and "A" is already
    // known.
    QCOMPARE(texts(td, 1), groupTexts);
    QCOMPARE(texts(td, 3), elementTexts);
    // B keeps its stored number 02 and the elements take the stored spelling; A gets no node
    // because it has no elements here.
    QCOMPARE(versionRows(td, at(2008, 3, 12)),
             (QStringList{QStringLiteral("G:02:B"), QStringLiteral("02:B/Xx|3|4"), QStringLiteral("02:B/Yy|5|6")}));
    // The earlier version is left as it was.
    QCOMPARE(versionRows(td, at(2008, 3, 10)), (QStringList{QStringLiteral("G:01:A"), QStringLiteral("01:A/Xx|1|2"),
                                                            QStringLiteral("G:02:B"), QStringLiteral("02:B/Yy|1|2")}));
}

void TestSupplierImport::sameOrNewerVersionsReplaced_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QStringList>("expected");
    const QString old10 = QStringLiteral("2008-03-10|old|1");
    const QString old20 = QStringLiteral("2008-03-20|old|1");
    // A list dated at or before a stored version replaces that version and every newer one, while
    // older versions stay: dated 15, it keeps 10 and drops 20.
    QTest::newRow("same as the newest") << at(2008, 3, 20) << QStringList{old10, QStringLiteral("2008-03-20|new|9")};
    QTest::newRow("between") << at(2008, 3, 15) << QStringList{old10, QStringLiteral("2008-03-15|new|9")};
    QTest::newRow("older than all") << at(2008, 3, 1) << QStringList{QStringLiteral("2008-03-01|new|9")};
    QTest::newRow("newer than all") << at(2008, 3, 25) << QStringList{old10, old20, QStringLiteral("2008-03-25|new|9")};
}

void TestSupplierImport::sameOrNewerVersionsReplaced()
{
    QFETCH(QDateTime, date);
    QFETCH(QStringList, expected);
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const QString old =
        writeList(db, QStringLiteral("old.csv"), {QStringLiteral("***** G *****"), QStringLiteral("old,1,1,")});
    const QString fresh =
        writeList(db, QStringLiteral("new.csv"), {QStringLiteral("***** G *****"), QStringLiteral("new,9,9,")});
    // The same file imported under two dates gives the two versions, 10 and 20.
    QCOMPARE(importList(td, ui, old, at(2008, 3, 10)), SupplierUpdateOutcome::Imported);
    QCOMPARE(importList(td, ui, old, at(2008, 3, 20)), SupplierUpdateOutcome::Imported);
    // Cleared so that only the question from the third import is counted.
    ui.questions.clear();

    QCOMPARE(importList(td, ui, fresh, date), SupplierUpdateOutcome::Imported);

    QCOMPARE(ui.questions.size(), 1);
    // The question names the newest stored version even when the new list is older than all of
    // them.
    QVERIFY(ui.questions.first().startsWith(
        QStringLiteral("Текущата ценова листа в програмата е от '20.03.2008 00:00:00'")));
    // Group nodes are split off by their text, so elementRows holds only the priced rows.
    const QStringList groupRows = allMostRows(td).filter(QStringLiteral("|01:G|"));
    QStringList elementRows = allMostRows(td);
    for (const QString& g : groupRows)
        elementRows.removeOne(g);
    QCOMPARE(elementRows, expected);
    // One group node for each version that remains.
    QCOMPARE(groupRows.size(), expected.size());
}

void TestSupplierImport::declinedChangesNothing()
{
    TestDb db(true);
    Td& td = db.open();
    ScriptedInteraction ui;
    const QStringList before = allMostRows(td);
    const QString path =
        writeList(db, QStringLiteral("list.csv"), {QStringLiteral("***** G *****"), QStringLiteral("E,1,1,")});
    int refreshed = 0;
    // A no to the date question declines the import.
    ui.answers << false;

    QCOMPARE(ImportSupplierCsv(td, path, at(1990, 1, 1), QStringLiteral("test"), [&] { ++refreshed; }),
             SupplierUpdateOutcome::Declined);

    QCOMPARE(allMostRows(td), before);
    QCOMPARE(refreshed, 0);
    // Declining comes before the update is logged as started.
    QVERIFY(!db.logText().contains(QStringLiteral("update started")));
}

void TestSupplierImport::secondUpdateRefused()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    QStringList lines;
    // Five groups of 100 give 500 priced rows, element e priced e and e + 1.
    for (int g = 0; g < 5; ++g) {
        lines << QStringLiteral("***** Група %1 *****").arg(g);
        for (int e = 0; e < 100; ++e)
            lines << QStringLiteral("Елемент %1-%2,%3,%4,").arg(g).arg(e).arg(e).arg(e + 1);
    }
    const QString path = writeList(db, QStringLiteral("list.csv"), lines);
    // Starts true, so a callback that never ran also fails the check.
    bool secondStarted = true;
    bool busyMeanwhile = false;
    // Fires at the import's first look at the event queue, as a menu click would.
    QTimer::singleShot(0, this, [&] {
        busyMeanwhile = SupplierUpdateProgress().UpdateBusy;
        secondStarted = StartOnlineUpdate(td, QStringLiteral("most"));
    });
    ui.answers << true;
    SupplierUpdateOutcome outcome{};

    // StartFileUpdate reports through its return value that it ran; the outcome comes back through
    // the pointer.
    QVERIFY(StartFileUpdate(td, path, {}, &outcome));

    QVERIFY(busyMeanwhile);
    QVERIFY(!secondStarted);
    QCOMPARE(outcome, SupplierUpdateOutcome::Imported);
    // The refusal is shown while the first import is still running, so it comes before the import
    // summary.
    QCOMPARE(ui.messages, (QStringList{QStringLiteral("Някакъв ъпдейт вече тече, отказвам се"),
                                       QStringLiteral("Импортирани редове с цена: 500.")}));
    QCOMPARE(ui.questions.size(), 1);
    // 500 elements plus 5 group nodes.
    QCOMPARE(allMostRows(td).size(), 505);
    // Cleared at the end: the next update is not refused.
    QVERIFY(!SupplierUpdateProgress().UpdateBusy);
    // A no answer shows that the next run got as far as the question instead of being refused as
    // busy.
    ui.answers << false;
    QVERIFY(StartFileUpdate(td, path, {}, &outcome));
    QCOMPARE(outcome, SupplierUpdateOutcome::Declined);
}

void TestSupplierImport::stopRollsBackEverything()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const QString stored =
        writeList(db, QStringLiteral("stored.csv"), {QStringLiteral("***** G *****"), QStringLiteral("stored,1,1,")});
    QCOMPARE(importList(td, ui, stored, at(2008, 3, 20)), SupplierUpdateOutcome::Imported);
    // The database refuses one row part-way through the next list.
    td.db.execute(QStringLiteral("CREATE EXCEPTION E_REFUSED 'the database refuses'"));
    td.commitRetaining();
    // Raises on P1 = 666 before the insert, so "fresh A" is already written when "refused" fails.
    td.db.execute(QStringLiteral("CREATE TRIGGER PL_REFUSE FOR PL ACTIVE BEFORE INSERT POSITION 5 AS "
                                 "BEGIN IF (NEW.P1 = 666) THEN EXCEPTION E_REFUSED; END"));
    td.commitRetaining();
    const QStringList rowsBefore = allMostRows(td);
    const QStringList textsBefore = texts(td, 3);
    const QString broken = writeList(db, QStringLiteral("broken.csv"),
                                     {QStringLiteral("***** New *****"), QStringLiteral("fresh A,1,1,"),
                                      QStringLiteral("refused,666,1,"), QStringLiteral("fresh B,2,2,")});
    int refreshed = 0;
    ui.answers << true;

    // An older list: its deletion of the stored version must come back too.
    QCOMPARE(ImportSupplierCsv(td, broken, at(2008, 3, 1), QStringLiteral("test"), [&] { ++refreshed; }),
             SupplierUpdateOutcome::Failed);

    // One error box naming the interruption and carrying the database's own message.
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY2(ui.errors.first().startsWith(QStringLiteral("Импортирането на МОСТ ценова листа е прекъснато")),
             qPrintable(ui.errors.first()));
    QVERIFY(ui.errors.first().contains(QLatin1String("the database refuses")));
    QCOMPARE(allMostRows(td), rowsBefore);
    QCOMPARE(texts(td, 3), textsBefore);
    // The stored version's date is back, so the deletion it took part in was undone.
    QCOMPARE(CurrentSupplierListDate(td), at(2008, 3, 20));
    // refresh still runs once after a failed import.
    QCOMPARE(refreshed, 1);
    QVERIFY(!ui.splashVisible);

    // An unreadable file stops it before anything is touched.
    ui.errors.clear();
    ui.answers << true;
    // A missing file fails with a single error that names the file.
    QCOMPARE(importList(td, ui, db.dir() + QStringLiteral("/missing.csv"), at(2008, 3, 1)),
             SupplierUpdateOutcome::Failed);
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY(ui.errors.first().contains(QStringLiteral("missing.csv")));
    QCOMPARE(allMostRows(td), rowsBefore);
}

void TestSupplierImport::fileUpdateFromMenu()
{
    TestDb db;
    Td& td = db.open();
    ScriptedInteraction ui;
    const QString path =
        writeList(db, QStringLiteral("list.csv"), {QStringLiteral("***** G *****"), QStringLiteral("E,1,2,")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Stamped in GMT like an online version, whatever the file's zone.
    QVERIFY(file.setFileTime(QDateTime(QDate(2008, 3, 15), QTime(12, 20, 30, 700), QTimeZone(7200)),
                             QFileDevice::FileModificationTime));
    file.close();
    int refreshed = 0;
    const auto refresh = [&] { ++refreshed; };

    // Cancelled: nothing happens.
    QVERIFY(RunFileUpdate(td, refresh));
    // A cancelled dialog returns before any question is asked.
    QVERIFY(ui.questions.isEmpty());

    // Asked again until an existing file is chosen; dated by its modification time.
    ui.fileAnswers << db.dir() + QStringLiteral("/nothing.csv") << path;
    ui.answers << true;
    QVERIFY(RunFileUpdate(td, refresh));

    QVERIFY(ui.fileAnswers.isEmpty());
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY(ui.questions.first().contains(QStringLiteral("'15.03.2008 10:20:30'")));
    QCOMPARE(versionRows(td, at(2008, 3, 15, 10, 20, 30)),
             (QStringList{QStringLiteral("G:01:G"), QStringLiteral("01:G/E|1|2")}));
    QCOMPARE(refreshed, 1);
    QCOMPARE(ui.messages, (QStringList{QStringLiteral("Импортирани редове с цена: 1.")}));
}

void TestSupplierImport::batchProgram()
{
    const QString binDir = qEnvironmentVariable("QUB_BIN_DIR");
    if (binDir.isEmpty() || !QFile::exists(binDir + QStringLiteral("/qubctl")))
        QSKIP("QUB_BIN_DIR does not hold qubctl");
    TestDb db;
    db.open();
    // Each check below reopens the test's connection and closes it again, so the program runs with
    // the connection closed.
    db.closeTd();
    // A copy of the program in the test's folder keeps its log and list files there.
    const QString qubctl = db.dir() + QStringLiteral("/qubctl");
    QVERIFY(QFile::copy(binDir + QStringLiteral("/qubctl"), qubctl));
    const QString path =
        writeList(db, QStringLiteral("list.csv"), {QStringLiteral("***** G *****"), QStringLiteral("E,1,2,")});
    LocalHttpServer server;
    server.setAnswer(LocalHttpServer::answer("HTTP/1.1 200 OK", {"Last-Modified: Sat, 22 Mar 2008 09:00:00 GMT"},
                                             *cp1251::tryEncode(QStringLiteral("***** Web *****\r\nW,3,4,\r\n"))));
    // The event loop keeps serving HTTP while the program runs.
    const auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        QEventLoop loop;
        connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start(qubctl, QStringList{QStringLiteral("update-prices"), QStringLiteral("--database"), db.path()} + args);
        if (!p.waitForStarted())
            return -1;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const auto rows = [&] {
        Td& td = db.open();
        const QStringList r = allMostRows(td);
        db.closeTd();
        return r;
    };
    QString out;

    // Without --yes the question is printed but nothing is imported, and the exit status is still
    // 0.
    QCOMPARE(run({QStringLiteral("--file"), path}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("'30.12.1899 00:00:00'")) && out.contains(QStringLiteral("Посочената")),
             qPrintable(out));
    QCOMPARE(rows(), QStringList());

    QCOMPARE(run({QStringLiteral("--file"), path, QStringLiteral("--yes")}, &out), 0);
    // Two rows: the group node and its element.
    QCOMPARE(rows().size(), 2);

    const QString url = QStringLiteral("http://") + server.host() + QStringLiteral("/list.csv");
    // --url downloads from the local server; the version takes the Last-Modified time and
    // most.csv.tag appears in the copied program's folder.
    QCOMPARE(run({QStringLiteral("--url"), url, QStringLiteral("--yes")}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("'22.03.2008 09:00:00'")), qPrintable(out));
    QVERIFY(rows().contains(QStringLiteral("2008-03-22|W|3")));
    QVERIFY(QFile::exists(db.dir() + QStringLiteral("/most.csv.tag")));
}

void TestSupplierImport::awkwardLists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected"); // the version's rows; empty: refused, nothing changed
    QTest::addColumn<QString>("summary");      // a line the summary must hold
    // The UTF-8 byte-order mark.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray good = *cp1251::tryEncode(QStringLiteral("***** Процесори *****\r\nCPU,1,2,\r\n"));
    const QStringList goodRows{QStringLiteral("G:01:Процесори"), QStringLiteral("01:Процесори/CPU|1|2")};
    QByteArray binary(4096, '\0');
    // Each byte is the top byte of a linear congruential step from a fixed seed, so every run
    // writes the same 4096 bytes.
    quint32 x = 12345;
    for (char& c : binary) // a fixed pseudo-random sequence
        c = char((x = x * 1103515245u + 12345u) >> 24);

    // An empty body, or one holding only a byte-order mark, has no priced row and is refused.
    QTest::newRow("empty") << QByteArray() << QStringList() << QString();
    QTest::newRow("byte-order mark only") << bom << QStringList() << QString();
    // After a byte-order mark the text is read as UTF-8 and gives the same rows as the
    // Windows-1251 list.
    QTest::newRow("byte-order mark before a list")
        << bom + QStringLiteral("***** Процесори *****\r\nCPU,1,2,\r\n").toUtf8() << goodRows << QString();
    // Semicolons are not taken as separators, so no line has a price and the list is refused.
    QTest::newRow("semicolons") << *cp1251::tryEncode(QStringLiteral("*****;Процесори;*****\r\nCPU;1;2;\r\n"))
                                << QStringList() << QString();
    // A lone CR still ends a line.
    QTest::newRow("CR only") << QByteArray(good).replace("\r\n", "\r") << goodRows << QString();
    // NUL and control characters are dropped from titles and names, leaving the same rows as the
    // plain list.
    QTest::newRow("NUL and controls") << *cp1251::tryEncode(QStringLiteral(
                                             "***** Проц\u0000есори\u001b *****\r\nC\u0000P\u0007U,1,2,\r\n"))
                                      << goodRows << QString();
    QTest::newRow("UTF-8") << QStringLiteral("***** Процесори *****\nCPU,1,2,\n").toUtf8() << goodRows << QString();
    QTest::newRow("binary") << binary << QStringList() << QString();
    // A 200-character title cannot be stored, so its "Lost" element is dropped with it and the
    // next title is numbered 02.
    QTest::newRow("title too long, its elements go with it")
        << QByteArray("***** " + QByteArray(200, 'T') + " *****\r\nLost,1,2,\r\n") + good
        << QStringList{QStringLiteral("G:02:Процесори"), QStringLiteral("02:Процесори/CPU|1|2")} << QString();
    // The only title cannot be written in Windows-1251, so its element goes with it and nothing
    // priced is left.
    QTest::newRow("only a title outside Windows-1251")
        << QStringLiteral("***** CPU 😀 *****\nCPU,1,2,\n").toUtf8() << QStringList() << QString();
    // One line written as UTF-8 among Windows-1251 ones: each line is read as it was written.
    QTest::newRow("UTF-8 and Windows-1251 lines in one list")
        << QStringLiteral("***** Процесори *****\r\n").toUtf8() +
               *cp1251::tryEncode(QStringLiteral("Ядро,1,2,\r\n***** Дъна *****\r\nДъно,3,4,\r\n"))
        << QStringList{QStringLiteral("G:01:Процесори"), QStringLiteral("01:Процесори/Ядро|1|2"),
                       QStringLiteral("G:02:Дъна"), QStringLiteral("02:Дъна/Дъно|3|4")}
        << QString();
    // The -5 row and the 30-digit price are outside the range and counted in the summary;
    // 99999999.99 and a P2 of 0 are accepted.
    QTest::newRow("prices outside 0 to 99 999 999.99")
        << *cp1251::tryEncode(QStringLiteral("***** Процесори *****\r\nCPU,1,2,\r\nNegative,-5,2,\r\n"
                                             "Huge,1,100000000000000000000000000000,\r\nTop,99999999.99,0,\r\n"))
        << QStringList{QStringLiteral("G:01:Процесори"), QStringLiteral("01:Процесори/CPU|1|2"),
                       QStringLiteral("01:Процесори/Top|%1|0").arg(99999999.99)}
        << QStringLiteral("  2 цена извън 0 … 99 999 999.99");
}

// Online and from a file, through the batch program: a list that cannot replace the
// stored one is refused whole with a non-zero exit; the others are read as meant.
void TestSupplierImport::awkwardLists()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);
    const QString binDir = qEnvironmentVariable("QUB_BIN_DIR");
    if (binDir.isEmpty() || !QFile::exists(binDir + QStringLiteral("/qubctl")))
        QSKIP("QUB_BIN_DIR does not hold qubctl");
    TestDb db;
    const QDateTime date = at(2008, 3, 20);
    {
        Td& td = db.open();
        ScriptedInteraction ui;
        const QString stored = writeList(db, QStringLiteral("stored.csv"),
                                         {QStringLiteral("***** G *****"), QStringLiteral("stored,1,1,")});
        QCOMPARE(importList(td, ui, stored, date), SupplierUpdateOutcome::Imported);
        db.closeTd();
    }
    const QString qubctl = db.dir() + QStringLiteral("/qubctl");
    QVERIFY(QFile::copy(binDir + QStringLiteral("/qubctl"), qubctl));
    const QString path = db.dir() + QStringLiteral("/awkward.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(body);
        // Flushed so that a later write cannot change the modification time set next.
        QVERIFY(f.flush()); // written before it is dated
        QVERIFY(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    LocalHttpServer server;
    // Last-Modified matches the stored version's date, so an accepted list replaces that version.
    server.setAnswer(
        LocalHttpServer::answer("HTTP/1.1 200 OK", {"Last-Modified: Thu, 20 Mar 2008 00:00:00 GMT"}, body));
    const QStringList stored{QStringLiteral("G:01:G"), QStringLiteral("01:G/stored|1|1")};
    const QString url = QStringLiteral("http://") + server.host() + QStringLiteral("/list.csv");

    // Each body goes online first and then from the file, so the second run starts from what the
    // first one left.
    for (const QStringList& source :
         {QStringList{QStringLiteral("--url"), url}, QStringList{QStringLiteral("--file"), path}}) {
        QString out;
        QString err;
        const int status = runQubctl(
            qubctl, QStringList{QStringLiteral("--database"), db.path(), QStringLiteral("--yes")} + source, &out, &err);
        Td& td = db.open();
        const QStringList rows = versionRows(td, date);
        // A replaced version and a refused list both leave exactly one distinct TS.
        const int versions = td.QueryValue(QStringLiteral("SELECT COUNT(DISTINCT TS) FROM PL WHERE NN=1")).toInt();
        db.closeTd();
        QCOMPARE(versions, 1);
        if (expected.isEmpty()) {
            // A refused list exits with status 1 and the stored version stays in place.
            QCOMPARE(status, 1);
            QCOMPARE(rows, stored);
            QVERIFY2(
                err.contains(QStringLiteral("не съдържа нито един ред с цена; ценовите листи остават както бяха.")),
                qPrintable(err));
            QVERIFY2(!out.contains(QStringLiteral("Желаете ли")), qPrintable(out)); // refused before asking
        } else {
            QCOMPARE(status, 0);
            QCOMPARE(rows, expected);
            // Group nodes are not priced rows, so they are left out of the count the summary must
            // report.
            const qsizetype priceRows =
                std::count_if(expected.begin(), expected.end(), [](const QString& r) { return !r.startsWith("G:"); });
            QVERIFY2(err.contains(QStringLiteral("Импортирани редове с цена: %1.").arg(priceRows)), qPrintable(err));
            // For every row but the price-range one the summary is empty, which any output
            // contains.
            QVERIFY2(err.contains(summary), qPrintable(err));
        }
    }
}

QTEST_MAIN(TestSupplierImport)
#include "tst_supplier_import.moc"
