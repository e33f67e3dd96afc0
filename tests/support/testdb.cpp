/*
 * Gives each test a fresh database file in its own folder, with the log, maintenance backups and
 * window settings pointed there too, and opens connections to it on demand. Free helpers read a
 * test server from environment variables, copy and run qubctl under a fixed locale, and drop the
 * invoice register objects.
 */
#include "testdb.h"

#include "data/process.h"
#include "db/schema.h"
#include "maintenance/backup.h"
#include "maintenance/sidefiles.h"
#include "printing/default_templates.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>

TestDb::TestDb(bool demo, const QDate& euroSince)
{
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    LogFileName = m_dir.filePath(QStringLiteral("qub.log"));
    // qubctl started by a test writes its log there too, not beside the program.
    qputenv("QUB_LOG", QFile::encodeName(LogFileName));
    // The backups named after the program (".dbk", the schema gate's ".310") too.
    SetMaintenanceFileBase(m_dir.filePath(QStringLiteral("qub")));
    InstallSchemaSafetyBackup();
    // These are process-wide globals, so the TestDb constructed last decides them.
    CurrentDatabase = m_path;
    CurrentUser.clear();
    // The user's window layout settings stay in the test's folder too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    CreateDatabase(m_path, {QStringLiteral("SYSDBA"), QString()}, demo, DefaultTemplates(), euroSince);
}

TestDb::~TestDb()
{
    closeTd();
}

Td& TestDb::open()
{
    // Only one connection lives at a time, and a Td reference from an earlier open() dangles after
    // this.
    closeTd();
    m_td = std::make_unique<Td>();
    m_td->setCredentials({QStringLiteral("SYSDBA"), QString()});
    const Outcome opened = m_td->ConnectDatabase(m_path);
    if (!opened)
        qFatal("test database %s did not open", qPrintable(m_path));
    // Only the notices of the latest open are kept.
    m_openNotices.clear();
    for (const Notice& notice : opened.notices)
        m_openNotices << notice.text;
    return *m_td;
}

void TestDb::closeTd()
{
    m_td.reset();
}

QString TestDb::logText() const
{
    QFile f(LogFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TestServer testServer()
{
    // Each part is empty when its variable is unset.
    return {qEnvironmentVariable("QUB_TEST_FB_HOST"), qEnvironmentVariable("QUB_TEST_FB_PASSWORD"),
            qEnvironmentVariable("QUB_TEST_FB_DIR")};
}

QString CopyQubctlInto(const QString& dir)
{
    QString bin = qEnvironmentVariable("QUB_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString copy = dir + QStringLiteral("/qubctl");
    // QFile::copy does not overwrite, so a folder that already holds qubctl gives an empty result.
    if (!QFile::copy(bin + QStringLiteral("/qubctl"), copy))
        return {};
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeUser);
    return copy;
}

void DropInvoiceRegister(fb::Connection& db)
{
    // Each trigger is dropped before the table it is named after and the exception goes last, with
    // each statement committed before the next.
    for (const char* sql :
         {"DROP TABLE INVOICE_PRINTS", "DROP TRIGGER INVOICE_NOTE_LINE_BUD", "DROP TRIGGER INVOICE_NOTE_BUD",
          "DROP TABLE INVOICE_NOTE_LINE", "DROP TABLE INVOICE_NOTE", "DROP TRIGGER DOC_INVOICE_AIU",
          "DROP TRIGGER DOC_INVOICE_BU", "DROP TRIGGER DOC_INVOICE_BD", "DROP TRIGGER ITEM_INVOICE_BIUD",
          "DROP TRIGGER INVOICE_REGISTER_BU", "DROP TRIGGER INVOICE_REGISTER_BD", "DROP TABLE INVOICE_REGISTER",
          "DROP EXCEPTION INVOICE_RULE"}) {
        db.execute(QString::fromLatin1(sql));
        db.commit();
    }
}

QubctlRun RunQubctl(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Swiss German dates, C numbers and no LC_ALL to override them make the output the same on any
    // machine.
    env.insert(QStringLiteral("LC_TIME"), QStringLiteral("de_CH.UTF-8"));
    env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    QubctlRun run;
    // On a timeout or a failed start the result keeps its defaults.
    if (!p.waitForFinished(120000))
        return run;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    // After a crash, status keeps its default instead of taking a meaningless exit code.
    if (p.exitStatus() == QProcess::NormalExit)
        run.status = p.exitCode();
    return run;
}
