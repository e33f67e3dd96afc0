// qubctl refuses what it does not understand: the usage on standard error and status 2,
// before the command touches anything.

#include "db/fb.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs a copy of qubctl from a shared temporary folder and judges it by exit status, standard
// error and the files left behind.
class TestQubctl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_data();
    void refused();
    void demoSwitchAccepted();
    void grantSellerRefusesOddName();

private:
    // Returns qubctl's exit status for the given arguments and hands RunQubctl the temporary
    // folder's path; standard error is stored only when err is given.
    int run(const QStringList& args, QString* err = nullptr);

    // One folder serves every slot, and Qt runs the slots in declaration order. So refused sees
    // only the program before demoSwitchAccepted adds demo.fdb; moving that slot ahead of refused
    // would break refused's file check.
    QTemporaryDir m_dir;
    // Path of the copied program, set by initTestCase; every run uses this copy, not the one in
    // QUB_BIN_DIR.
    QString m_qubctl;
};

void TestQubctl::initTestCase()
{
    const QString bin = qEnvironmentVariable("QUB_BIN_DIR");
    // Without the variable or the program, the whole test case is skipped rather than failed.
    if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/qubctl")))
        QSKIP("QUB_BIN_DIR does not hold qubctl");
    // qubctl keeps its log beside itself: a copy in the test's folder keeps it there.
    m_qubctl = m_dir.filePath(QStringLiteral("qubctl"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/qubctl"), m_qubctl));
    // Adds owner execute permission so the copy can be started whatever permissions it came out
    // with.
    QFile::setPermissions(m_qubctl, QFile::permissions(m_qubctl) | QFile::ExeUser);
}

int TestQubctl::run(const QStringList& args, QString* err)
{
    const QubctlRun done = RunQubctl(m_qubctl, args, m_dir.path());
    if (err)
        *err = done.err;
    return done.status;
}

void TestQubctl::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("usage");

    // Usage lines shared by several rows; refused looks for each one after the prefix "usage:
    // qubctl ".
    const QString create = QStringLiteral("create-database [FILE]");
    const QString backup = QStringLiteral("backup [--database DB] [--overwrite] FILE");
    const QString print = QStringLiteral("print --database DB");
    const QString update = QStringLiteral("update-prices --database DB");
    // The message names the unknown option without its dashes: "--demmo" is reported as 'demmo'.
    QTest::newRow("misspelt switch") << QStringList{"create-database", "new.fdb", "--demmo"} << "Unknown option 'demmo'"
                                     << create;
    QTest::newRow("extra file") << QStringList{"create-database", "new.fdb", "second.fdb"}
                                << "unexpected argument \"second.fdb\"" << create;
    // Only the start of the message is checked here, so the name reported for "-demo" is left
    // open.
    QTest::newRow("single dash") << QStringList{"create-database", "new.fdb", "-demo"} << "Unknown option" << create;
    QTest::newRow("value to a switch") << QStringList{"create-database", "new.fdb", "--demo=yes"}
                                       << "Unexpected value after '--demo'" << create;
    QTest::newRow("database without value")
        << QStringList{"backup", "new.fbk", "--database"} << "Missing value after '--database'" << backup;
    QTest::newRow("backup unknown option")
        << QStringList{"backup", "--datebase", "x.fdb", "new.fbk"} << "Unknown option 'datebase'" << backup;
    QTest::newRow("restore two files") << QStringList{"restore", "a.fbk", "b.fbk"} << "unexpected argument \"b.fbk\""
                                       << "restore [--database DB] FILE";
    QTest::newRow("print id without value")
        << QStringList{"print", "--code", "102", "--id"} << "Missing value after '--id'" << print;
    QTest::newRow("print stray word") << QStringList{"print", "--code", "102", "--id", "1", "invoice"}
                                      << "unexpected argument \"invoice\"" << print;
    QTest::newRow("update unknown switch")
        << QStringList{"update-prices", "--yess"} << "Unknown option 'yess'" << update;
    QTest::newRow("service third argument")
        << QStringList{"service", "backup", "a.fbk", "b.fbk"} << "unexpected argument \"b.fbk\""
        << "service backup|restore";
    QTest::newRow("ledger month without value") << QStringList{"ledger", "--month"} << "Missing value after '--month'"
                                                << "ledger [--database DB] --month mm.yyyy";
    QTest::newRow("ledger stray word") << QStringList{"ledger", "--month", "12.2026", "march"}
                                       << "unexpected argument \"march\""
                                       << "ledger [--database DB] --month mm.yyyy";
    QTest::newRow("grant two logins") << QStringList{"grant-seller", "anna", "boris"} << "unexpected argument \"boris\""
                                      << "grant-seller [--database DB] USER";
    // A misspelt command gets the general usage rather than one command's.
    QTest::newRow("unknown command") << QStringList{"create-databse", "new.fdb"} << "unknown command \"create-databse\""
                                     << "COMMAND [OPTIONS]";
}

void TestQubctl::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, usage);
    QString err;
    // Status 2 marks a refusal of the arguments themselves; grantSellerRefusesOddName expects 1
    // for a refusal after they parse.
    QCOMPARE(run(args, &err), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    // For the first row this looks for "usage: qubctl create-database [FILE]" anywhere in standard
    // error.
    QVERIFY2(err.contains(QStringLiteral("usage: qubctl ") + usage), qPrintable(err));
    // Nothing was made or written: the folder holds the program alone.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("qubctl")});
}

// A login name goes into a GRANT statement: anything but a plain name is refused before
// the database is opened.
void TestQubctl::grantSellerRefusesOddName()
{
    QString err;
    // The arguments parse, so the status is 1 rather than 2; the database named does not exist and
    // must stay so.
    QCOMPARE(run({QStringLiteral("grant-seller"), QStringLiteral("--database"), m_dir.filePath("none.fdb"),
                  QStringLiteral("anna; DROP TABLE DOC")},
                 &err),
             1);
    QVERIFY2(err.contains(QStringLiteral("is not a login name")), qPrintable(err));
    // The name check comes before any database work: no file appears at the given path.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("none.fdb")));
}

void TestQubctl::demoSwitchAccepted()
{
    QString err;
    QCOMPARE(
        run({QStringLiteral("create-database"), m_dir.filePath(QStringLiteral("demo.fdb")), QStringLiteral("--demo")},
            &err),
        0);
    // Any output on standard error counts as a failure, even with status 0.
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // The switch reached the command: the demo shop's rates are there.
    fb::Connection db;
    db.open(m_dir.filePath(QStringLiteral("demo.fdb")), {QStringLiteral("SYSDBA"), QString()});
    // COUNT(*) yields one row; a positive count means the demo rates were filled in.
    fb::Cursor rates = db.query(QStringLiteral("SELECT COUNT(*) FROM RATIO"));
    QVERIFY(rates.next());
    QVERIFY(rates.value(0).toInt() > 0);
}

// Starts a core application without a GUI and runs every slot.
QTEST_GUILESS_MAIN(TestQubctl)
#include "tst_qubctl.moc"
