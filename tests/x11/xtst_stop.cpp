// The real desktop program, logged in on the X display with real keys, asked to end by
// a signal (a session's end, Ctrl+C, a closed terminal): it ends as its own close does,
// at once, and leaves its database detached and sound. Meanwhile the batch program
// says in plain words who has the database; before, the program's start removed what
// a killed backup left.

#include "data/file_holders.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>

class TestStop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
};

namespace {

QProcessEnvironment displayEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("QUB_TEST_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("FIREBIRD"));
    return env;
}

// Runs a program to its end; its status, or -1 when it did not end normally in time.
int run(const QString& program, const QStringList& args, QString* out = nullptr, QString* err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(displayEnvironment());
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool heldBy(const QString& path, qint64 pid)
{
    const QList<FileHolder> holders = ProcessesHolding(path);
    return std::any_of(holders.begin(), holders.end(), [pid](const FileHolder& h) { return h.pid == pid; });
}

} // namespace

void TestStop::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUB_TEST_DISPLAY"))
        QSKIP("no X display for tests (scripts/test.sh starts one)");
    QVERIFY2(run(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0, "xdotool is missing");
}

void TestStop::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
}

void TestStop::signalEndsTheProgram()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    TestDb db(true);
    db.open();
    db.closeTd();
    // Copies of the programs in the test's folder keep their log there.
    const QString qub = db.dir() + QStringLiteral("/qub");
    QVERIFY(QFile::copy(qEnvironmentVariable("QUB_BIN_DIR") + QStringLiteral("/qub"), qub));
    const QString qubctl = CopyQubctlInto(db.dir());
    QVERIFY(!qubctl.isEmpty());

    // A backup killed outright (kill -9) leaves its working file: held still once the
    // file is there, then killed. The program's start removes it.
    QProcess killed;
    // Killed inside the engine's shared user-mapping lock, it would leave that lock taken
    // for good for every engine user of its lock folder: it gets a folder of its own.
    QProcessEnvironment killedEnv = displayEnvironment();
    const QString lockDir = db.dir() + QStringLiteral("/killed-lock");
    QVERIFY(QDir().mkpath(lockDir));
    killedEnv.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir);
    killed.setProcessEnvironment(killedEnv);
    killed.start(qubctl, {QStringLiteral("backup"), QStringLiteral("--database"), db.path(),
                          db.dir() + QStringLiteral("/killed.dbk")});
    QVERIFY(killed.waitForStarted());
    const QStringList pattern{QStringLiteral("killed.dbk.part-*")};
    QStringList working;
    QElapsedTimer clock;
    clock.start();
    while (working.isEmpty() && clock.elapsed() < 60000) {
        working = QDir(db.dir()).entryList(pattern, QDir::Files);
        if (working.isEmpty())
            QThread::msleep(1);
    }
    ::kill(pid_t(killed.processId()), SIGSTOP);
    QCOMPARE(working.size(), 1);
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished());
    QCOMPARE(QDir(db.dir()).entryList(pattern, QDir::Files), working);

    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.start(qub, {db.path()});
    QVERIFY(program.waitForStarted());
    const QString pid = QString::number(program.processId());
    QString login;
    QCOMPARE(run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), pid, QStringLiteral("--name"), QStringLiteral("^Authorization$")},
                 &login),
             0);
    login = login.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), login}), 0);
    // The password box has the focus; the user name is above it.
    QCOMPARE(run(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("shift+Tab")}),
             0);
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("SYSDBA")}), 0);
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(heldBy(db.path(), program.processId()), 60000);
    QCOMPARE(QDir(db.dir()).entryList({QStringLiteral("killed.dbk*")}, QDir::Files), QStringList());

    // The batch program names the desktop program as the one that has the database.
    QString out, err;
    QCOMPARE(
        run(qubctl,
            {QStringLiteral("backup"), QStringLiteral("--database"), db.path(), db.dir() + QStringLiteral("/x.dbk")},
            &out, &err),
        1);
    QVERIFY2(err.contains(QStringLiteral("in use by another program (the desktop program QUB, process %1)").arg(pid)),
             qPrintable(err));
    QCOMPARE(run(qubctl,
                 {QStringLiteral("update-prices"), QStringLiteral("--database"), db.path(), QStringLiteral("--file"),
                  db.dir() + QStringLiteral("/none.csv")},
                 &out, &err),
             1);
    QVERIFY2(
        err.contains(QStringLiteral("Базата данни е отворена от друга програма (програмата QUB, процес %1)").arg(pid)),
        qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("engine instance")), qPrintable(err));

    ::kill(pid_t(program.processId()), signal);
    // "At once": far sooner than this; a program that ignores the signal never ends.
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QFile log(db.dir() + QStringLiteral("/qub.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    QVERIFY2(logText.contains(name + QStringLiteral(" received: QUB closes")), qPrintable(logText));
    QVERIFY2(logText.contains(name + QStringLiteral(": QUB ended, the database is closed")), qPrintable(logText));
    // The close found its connection alive: the client library did not end it first.
    QVERIFY2(!logText.contains(QLatin1String("connection shutdown")), qPrintable(logText));
    QVERIFY(ProcessesHolding(db.path()).isEmpty());
    // The engine's own full validation finds nothing.
    QCOMPARE(run(QStringLiteral("gfix"),
                 {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                  db.path()},
                 &out, &err),
             0);
    QCOMPARE(out + err.trimmed(), QString());
}

QTEST_MAIN(TestStop)
#include "xtst_stop.moc"
