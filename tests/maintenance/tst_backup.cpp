#include "data/process.h"
#include "data/td.h"
#include "db/schema.h"
#include "maintenance/backup.h"
#include "maintenance/manifest.h"
#include "maintenance/service.h"
#include "maintenance/sidefiles.h"
#include "maintenance/ui/backup_commands.h"
#include "printing/default_templates.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <sys/file.h>
#include <sys/stat.h>

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTripKeepsEveryRow();
    void failedRestoreLeavesDatabase_data();
    void failedRestoreLeavesDatabase();
    void failedBackupLeavesNoFile_data();
    void failedBackupLeavesNoFile();
    void qubctlBackupAndRestore();
    void qubctlBackupTargets_data();
    void qubctlBackupTargets();
    void windowBackupTargets_data();
    void windowBackupTargets();
    void backupFilesArePrivate();
    void leftoversOfKilledRunsGo();
    void schemaGate310_data();
    void schemaGate310();
    void serverRoundTrip();
    void serverWrongPassword();
    void serverFinalStepFailsIsUndone();
    void serverRestoreRefusedWhileOthersConnected();
};

namespace {

RowCounts rows(Td& td)
{
    RowCounts counts = CountTableRows(td.db);
    td.commitRetaining();
    return counts;
}

quint64 inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray sha(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Files a backup or restore may leave behind when it cleans up badly.
QStringList strayFiles(const QString& dir)
{
    QStringList stray;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        if (name.contains(QLatin1String(".part-")) || name.contains(QLatin1String(".restore-")) ||
            name.contains(QLatin1String(".previous-")) || name.contains(QLatin1String(".trial-")))
            stray << name;
    }
    return stray;
}

// The first line of each message: the specified text; the cause follows on its own lines.
QStringList firstLines(const QStringList& messages)
{
    QStringList lines;
    for (const QString& m : messages)
        lines << m.section(QLatin1Char('\n'), 0, 0);
    return lines;
}

QStringList keptCopies(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.replaced-*")}, QDir::Files);
}

int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The main window as the commands see it: taken down and rebuilt, with the state of
// the connection when it is rebuilt.
struct MainWindowProbe {
    Td* td = nullptr;
    QStringList events;
    std::function<void()> takeDown()
    {
        return [this] { events << QStringLiteral("takeDown") + (td->db.isOpen() ? "/open" : "/closed"); };
    }
    std::function<void()> rebuild()
    {
        return [this] { events << QStringLiteral("rebuild") + (td->db.isOpen() ? "/open" : "/closed"); };
    }
};

// Records what the save dialog was asked with; everything else goes to the scripted one.
class SaveDialogRecorder final : public Interaction {
public:
    explicit SaveDialogRecorder(ScriptedInteraction& inner) : m_inner(inner) { SetInteraction(this); }
    ~SaveDialogRecorder() override { SetInteraction(&m_inner); }
    QStringList saveArguments;

    void message(const QString& t) override { m_inner.message(t); }
    void error(const QString& t) override { m_inner.error(t); }
    bool question(const QString& t) override { return m_inner.question(t); }
    std::optional<QString> input(const QString& a, const QString& b, const QString& c) override
    {
        return m_inner.input(a, b, c);
    }
    QString openFileName(const QString& a, const QString& b, const QString& c) override
    {
        return m_inner.openFileName(a, b, c);
    }
    QString saveFileName(const QString& title, const QString& filter, const QString& proposed) override
    {
        saveArguments = {title, filter, proposed};
        return m_inner.saveFileName(title, filter, proposed);
    }
    void showSplash(const QString& t) override { m_inner.showSplash(t); }
    void hideSplash() override { m_inner.hideSplash(); }

private:
    ScriptedInteraction& m_inner;
};

// Another program holding the database file, the way an open Firebird database is held.
class FileHolder {
public:
    explicit FileHolder(const QString& path)
    {
        // One process holds the lock, so stopping it frees the file.
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\" && flock -x 3 && exec sleep 60"),
                         QStringLiteral("holder"), path});
        m_process.waitForStarted();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // Held once this process can no longer take the lock itself.
        for (int i = 0; i < 200; ++i) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
                return;
            ::flock(m_fd, LOCK_UN);
            QTest::qWait(25);
        }
    }
    ~FileHolder() { release(); }
    void release()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    QProcess m_process;
    int m_fd = -1;
};

} // namespace

void TestBackup::initTestCase()
{
    QVERIFY2(!ServiceHelperProgram().isEmpty(), "qubctl is needed beside the tests (build it, or set QUB_BIN_DIR)");
    // Never the user's own settings file.
    qputenv("QUB_SETTINGS", QFile::encodeName(QDir::tempPath() + QStringLiteral("/qub-no-such-settings.conf")));
}

void TestBackup::init()
{
    qunsetenv("QUB_SERVER_USER");
    qunsetenv("QUB_SERVER_PASSWORD");
}

void TestBackup::roundTripKeepsEveryRow()
{
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    const RowCounts saved = rows(td);
    QVERIFY(saved.at(QStringLiteral("PL")) > 0 && saved.at(QStringLiteral("ITEM")) > 0);
    const QString someText = td.QueryValue(QStringLiteral("SELECT MIN(TEXT) FROM TXT WHERE NN=101")).toString();

    MainWindowProbe window{&td, {}};
    ScriptedInteraction scripted;
    SaveDialogRecorder ui(scripted);
    // Typed without an extension: ".dbk" is added.
    const QString typed = db.dir() + QStringLiteral("/monday");
    scripted.fileAnswers << typed;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    const QString file = typed + QStringLiteral(".dbk");
    QCOMPARE(scripted.messages, QStringList{QStringLiteral("Backup created : ") + file});
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(scripted.splashTexts, QStringList{QStringLiteral("Архивирам базата ...")});
    QVERIFY(!scripted.splashVisible);
    QCOMPARE(ui.saveArguments.value(0), QStringLiteral("Please enter backup file name"));
    const QRegularExpression proposed(QStringLiteral("^") + QRegularExpression::escape(db.dir()) +
                                      QStringLiteral("/(\\d{4})_(\\d\\d)_(\\d\\d)_(\\d\\d)_(\\d\\d)$"));
    const auto m = proposed.match(ui.saveArguments.value(2));
    QVERIFY2(m.hasMatch(), qPrintable(ui.saveArguments.value(2)));
    const QDateTime when =
        QDateTime::fromString(m.captured(0).section(QLatin1Char('/'), -1), QStringLiteral("yyyy_MM_dd_HH_mm"));
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 120);
    QVERIFY(QFileInfo(file).size() > 0);
    QString why;
    const auto manifest = ReadManifest(file, &why);
    QVERIFY2(manifest && why.isEmpty(), qPrintable(why));
    QCOMPARE(manifest->rowCounts, saved);

    // What happens after the backup is undone by the restore.
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM ITEM"), true));
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE TXT SET TEXT='x' WHERE NN=101"), true));
    window.events.clear();
    scripted.messages.clear();
    scripted.fileAnswers << file;
    const RowCounts changed = rows(td);
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    // The replaced database stays beside the new one under a dated name, and the user is told.
    const QStringList kept = keptCopies(db.dir());
    QCOMPARE(kept.size(), 1);
    const QString keptPath = db.dir() + QLatin1Char('/') + kept.first();
    QVERIFY2(kept.first().startsWith(QFileInfo(db.path()).fileName() + QStringLiteral(".replaced-")),
             qPrintable(kept.first()));
    QCOMPARE(scripted.messages,
             QStringList{QStringLiteral("Restore database done\nПредишната база данни е запазена като ") + keptPath});
    QVERIFY(db.logText().contains(keptPath));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QVERIFY(!scripted.splashVisible);
    QCOMPARE(rows(td), saved);
    {
        fb::Connection old;
        old.open(keptPath, td.credentials());
        QCOMPARE(CountTableRows(old), changed);
    }
    // A second restore keeps only the newest copy.
    QTest::qWait(1100); // a name of its own, to the second
    scripted.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(keptCopies(db.dir()).size(), 1);
    QVERIFY(keptCopies(db.dir()).first() != kept.first());
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT MIN(TEXT) FROM TXT WHERE NN=101")).toString(), someText);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    QVERIFY(db.logText().isEmpty() || !db.logText().contains(QLatin1String("failed")));
}

void TestBackup::failedRestoreLeavesDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedReason");
    QTest::newRow("truncated backup") << "truncated"
                                      << "damaged or incomplete";
    QTest::newRow("truncated backup with its manifest") << "truncated-manifest"
                                                        << "manifest";
    QTest::newRow("text file") << "text"
                               << "";
    QTest::newRow("missing file") << "missing"
                                  << "no backup file";
    QTest::newRow("database held by another program") << "held"
                                                      << "in use by another program";
    QTest::newRow("another program's database with a CONFIG table") << "foreign"
                                                                    << "not a database of this program";
    QTest::newRow("schema version this program does not accept") << "version"
                                                                 << "schema version \"300\"";
}

void TestBackup::failedRestoreLeavesDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedReason);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    const QString good = db.dir() + QStringLiteral("/good.dbk");
    QVERIFY(BackupDatabase(td, good, true));
    td.db.open(db.path(), td.credentials());
    // Changed after the backup: a restore that wrongly went through would show.
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM ITEM"), true));
    const RowCounts before = rows(td);
    const quint64 liveInode = inode(db.path());

    const QString bad = db.dir() + QStringLiteral("/bad.dbk");
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    const QByteArray backup = goodFile.readAll();
    std::unique_ptr<FileHolder> holder;
    QString chosen = bad;
    if (kind == QLatin1String("truncated")) {
        QVERIFY(writeFile(bad, backup.left(backup.size() / 2)));
    } else if (kind == QLatin1String("truncated-manifest")) {
        QVERIFY(QFile::copy(ManifestFileName(good), ManifestFileName(bad)));
        QVERIFY(writeFile(bad, backup.left(backup.size() / 2)));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(bad, "Това не е архив.\n"));
    } else if (kind == QLatin1String("held")) {
        chosen = good;
        td.db.close();
        holder = std::make_unique<FileHolder>(db.path());
    } else if (kind == QLatin1String("foreign")) {
        // Another program's database that happens to keep a CONFIG table, even a version row.
        const QString other = db.dir() + QStringLiteral("/other.fdb");
        {
            fb::Connection c;
            c.create(other, td.credentials());
            c.execute(QStringLiteral(
                "CREATE TABLE CONFIG (ID INTEGER, SECTION VARCHAR(20), KEYWORD VARCHAR(20), VALUE1 VARCHAR(200))"));
            c.commit();
            c.execute(QStringLiteral("INSERT INTO CONFIG VALUES (1, 'db', 'ver', '311')"));
            c.commit();
        }
        QCOMPARE(RunService({ServiceJob::Action::Backup, QStringLiteral("service_mgr"), other, bad, false},
                            {QStringLiteral("sysdba"), QString()}),
                 QString());
    } else if (kind == QLatin1String("version")) {
        QVERIFY(
            td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='300' WHERE SECTION='db' AND KEYWORD='ver'"), true));
        QVERIFY(BackupDatabase(td, bad, true));
        td.db.open(db.path(), td.credentials());
        QVERIFY(
            td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='311' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    }

    MainWindowProbe window{&td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << chosen;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.messages).value(ui.messages.size() - 1), QStringLiteral("Restore database failed"));
    QVERIFY2(ui.messages.last().contains(expectedReason), qPrintable(ui.messages.last()));
    QCOMPARE(window.events.size(), 2);
    if (holder) {
        holder->release();
        td.db.open(db.path(), td.credentials());
    } else {
        QCOMPARE(window.events.value(1), QStringLiteral("rebuild/open"));
        QCOMPARE(ui.errors, QStringList());
    }
    QCOMPARE(rows(td), before);
    QCOMPARE(inode(db.path()), liveInode);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    QCOMPARE(keptCopies(db.dir()), QStringList());
    QVERIFY(db.logText().contains(QLatin1String("Restore database failed")));
}

void TestBackup::failedBackupLeavesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("full disk keeps the previous backup") << "full";
}

void TestBackup::failedBackupLeavesNoFile()
{
    QFETCH(QString, kind);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    QString file = db.dir() + QStringLiteral("/none/x.dbk");
    QByteArray previous, previousManifest;
    QTemporaryDir wrapperDir;
    const QByteArray binDir = qgetenv("QUB_BIN_DIR");
    if (kind == QLatin1String("full")) {
        file = db.dir() + QStringLiteral("/x.dbk");
        QVERIFY(BackupDatabase(td, file, true));
        td.db.open(db.path(), td.credentials());
        previous = sha(file);
        previousManifest = sha(ManifestFileName(file));
        // The service's process may write 16 KB per file, then the disk is full.
        const QString wrapper = wrapperDir.filePath(QStringLiteral("qubctl"));
        QVERIFY(writeFile(wrapper, "#!/bin/sh\ntrap '' XFSZ\nulimit -f 16\nexec '" +
                                       QFile::encodeName(ServiceHelperProgram()) + "' \"$@\"\n"));
        QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("QUB_BIN_DIR", QFile::encodeName(wrapperDir.path()));
        QCOMPARE(ServiceHelperProgram(), wrapper);
    }
    const RowCounts before = rows(td);

    MainWindowProbe window{&td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    qputenv("QUB_BIN_DIR", binDir);
    QCOMPARE(firstLines(ui.messages), QStringList{QStringLiteral("Backup failed : ") + file});
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(td), before);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    QCOMPARE(sha(file), previous);
    QCOMPARE(sha(ManifestFileName(file)), previousManifest);
    QVERIFY(db.logText().contains(QStringLiteral("Backup failed : ") + file));
}

void TestBackup::qubctlBackupAndRestore()
{
    TestDb db(true);
    Td& td = db.open();
    const RowCounts saved = rows(td);
    td.db.close(); // the embedded engine lets one process at a time open the file
    const QString file = db.dir() + QStringLiteral("/nightly.dbk");
    const auto qubctl = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(ServiceHelperProgram(), args);
        p.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QCOMPARE(qubctl({QStringLiteral("backup"), QStringLiteral("--database"), db.path(), file}), 0);
    QVERIFY(QFileInfo::exists(ManifestFileName(file)));

    td.db.open(db.path(), td.credentials());
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM PL"), true));
    td.db.close();
    QCOMPARE(qubctl({QStringLiteral("restore"), QStringLiteral("--database"), db.path(), file}), 0);

    const QString text = db.dir() + QStringLiteral("/text.dbk");
    QVERIFY(writeFile(text, "plain text\n"));
    QString err;
    QCOMPARE(qubctl({QStringLiteral("restore"), QStringLiteral("--database"), db.path(), text}, &err), 1);
    QVERIFY2(err.contains(QLatin1String("Restore database failed")), qPrintable(err));

    td.db.open(db.path(), td.credentials());
    QCOMPARE(rows(td), saved);
}

void TestBackup::schemaGate310_data()
{
    QTest::addColumn<bool>("backupPossible");
    QTest::newRow("saved, then refused") << true;
    QTest::newRow("backup impossible") << false;
}

void TestBackup::schemaGate310()
{
    QFETCH(bool, backupPossible);
    TestDb db(true);
    Td& td = db.open();
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='310' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    const QString base = db.dir() + (backupPossible ? QStringLiteral("/qub") : QStringLiteral("/missing/qub"));
    SetMaintenanceFileBase(base);

    ScriptedInteraction ui;
    QVERIFY(!td.ConnectDatabase(db.path()));
    const QString safety = base + QStringLiteral(".310");
    QCOMPARE(SchemaSafetyBackupFile(), safety);
    if (backupPossible) {
        QCOMPARE(ui.shown, QStringList{QStringLiteral("Несъвместима версия на базата данни 310")});
        QVERIFY(QFileInfo(safety).size() > 0);
        QString why;
        const auto manifest = ReadManifest(safety, &why);
        QVERIFY2(manifest && manifest->rowCounts.at(QStringLiteral("CONFIG")) > 0, qPrintable(why));
        QVERIFY(td.db.isOpen()); // opened again after the safety backup
    } else {
        // The refusal reads the version from a closed connection.
        QCOMPARE(ui.shown, (QStringList{QStringLiteral("Невъзможно е да се обнови базата."),
                                        QStringLiteral("Несъвместима версия на базата данни ")}));
        QVERIFY(!QFileInfo::exists(safety));
        QVERIFY(db.logText().contains(QLatin1String("DB 310->311 Cannot backup and update database.")));
    }
}

namespace {

// A database of its own on the test server, dropped afterwards.
struct ServerDb {
    TestServer server = testServer();
    QString name;
    QTemporaryDir dir;
    Td td;

    QString error;

    bool create()
    {
        name = server.host + QLatin1Char(':') + server.dir +
               QStringLiteral("/backup-%1.fdb").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        LogFileName = dir.filePath(QStringLiteral("qub.log"));
        SetMaintenanceFileBase(dir.filePath(QStringLiteral("qub")));
        try {
            CreateDatabase(name, {QStringLiteral("SYSDBA"), server.password}, true, DefaultTemplates());
        } catch (const fb::Error& e) {
            error = e.message();
            return false;
        }
        td.setCredentials({QStringLiteral("SYSDBA"), server.password});
        return td.ConnectDatabase(name);
    }
    ~ServerDb()
    {
        try {
            td.db.close();
            fb::Connection c;
            c.open(name, {QStringLiteral("SYSDBA"), server.password});
            c.drop();
        } catch (const fb::Error&) {
        }
        const QString file = name.section(QLatin1Char(':'), 1);
        for (const QString& kept : keptCopies(server.dir).filter(QFileInfo(file).fileName()))
            QFile::remove(server.dir + QLatin1Char('/') + kept);
    }
    QString log() const
    {
        QFile f(LogFileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

void TestBackup::serverRoundTrip()
{
    ServerDb s;
    if (!s.server.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    QVERIFY2(s.create(), qPrintable(s.error));
    qputenv("QUB_SERVER_PASSWORD", s.server.password.toUtf8());
    const RowCounts saved = rows(s.td);
    const QString file = s.dir.filePath(QStringLiteral("server.dbk"));
    QVERIFY2(BackupDatabase(s.td, file, true), qPrintable(LastMaintenanceError()));
    s.td.db.open(s.name, s.td.credentials());
    QVERIFY(s.td.ExecSql(QStringLiteral("DELETE FROM TXT"), true));

    MainWindowProbe window{&s.td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database done")});
    // The replaced database stays on the server as a backup beside it.
    const QStringList kept = keptCopies(s.server.dir).filter(QFileInfo(s.name).fileName());
    QCOMPARE(kept.size(), 1);
    QVERIFY(ui.shown.first().endsWith(s.server.dir + QLatin1Char('/') + kept.first()));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), saved);
    QCOMPARE(strayFiles(s.server.dir), QStringList()); // the trial database is dropped

    // A truncated backup fails its trial restore; the server's database stays.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString truncated = s.dir.filePath(QStringLiteral("truncated.dbk"));
    QVERIFY(writeFile(truncated, f.read(f.size() / 2)));
    ui.fileAnswers << truncated;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.shown).value(1), QStringLiteral("Restore database failed"));
    QCOMPARE(rows(s.td), saved);
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    QVERIFY(s.log().contains(QLatin1String("the trial restore failed")));
    QVERIFY(!s.log().contains(s.server.password));
}

void TestBackup::serverWrongPassword()
{
    ServerDb s;
    if (!s.server.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    QVERIFY2(s.create(), qPrintable(s.error));
    qputenv("QUB_SERVER_PASSWORD", s.server.password.toUtf8());
    const QString good = s.dir.filePath(QStringLiteral("good.dbk"));
    QVERIFY2(BackupDatabase(s.td, good, true), qPrintable(LastMaintenanceError()));
    s.td.db.open(s.name, s.td.credentials());
    QVERIFY(s.td.ExecSql(QStringLiteral("DELETE FROM ITEM"), true));
    const RowCounts before = rows(s.td);

    const QByteArray wrong = "wrong-" + s.server.password.toUtf8();
    qputenv("QUB_SERVER_PASSWORD", wrong);
    // The settings file that holds the right password is passed over: others may read it.
    const QString settings = s.dir.filePath(QStringLiteral("qub.conf"));
    QVERIFY(writeFile(settings, "ServerPassword=" + s.server.password.toUtf8() + '\n'));
    QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QByteArray settingsBefore = qgetenv("QUB_SETTINGS");
    qputenv("QUB_SETTINGS", QFile::encodeName(settings));
    qunsetenv("QUB_SERVER_PASSWORD");
    MainWindowProbe window{&s.td, {}};
    ScriptedInteraction ui;
    const QString file = s.dir.filePath(QStringLiteral("x.dbk"));
    ui.fileAnswers << file << good;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    qputenv("QUB_SERVER_PASSWORD", wrong);
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    qputenv("QUB_SETTINGS", settingsBefore);
    QVERIFY2(ui.shown.first().contains(settings), qPrintable(ui.shown.first()));
    QCOMPARE(firstLines(ui.shown),
             (QStringList{QStringLiteral("Backup failed : ") + file, QStringLiteral("Restore database failed")}));
    // Each says why.
    QVERIFY2(ui.shown.value(1).contains(QLatin1String("Your user name and password are not defined")),
             qPrintable(ui.shown.value(1)));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open"),
                                         QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(rows(s.td), before);
    QVERIFY(s.log().contains(QLatin1String("Your user name and password are not defined")));
    QVERIFY(!s.log().contains(QString::fromUtf8(wrong)));
}

namespace {

int runQubctl(const QStringList& args, const QString& workingDir, QString* out, QString* err)
{
    QProcess p;
    p.setWorkingDirectory(workingDir);
    // As a nightly job starts it: with a Firebird root of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    p.setProcessEnvironment(env);
    p.start(ServiceHelperProgram(), args);
    p.waitForFinished(120000);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

void TestBackup::qubctlBackupTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("own file, absolute path") << "absolute" << 1 << "is a database; a backup never replaces one";
    QTest::newRow("own file, relative path") << "relative" << 1 << "is a database; a backup never replaces one";
    QTest::newRow("own file, through a link") << "link" << 1 << "is a database; a backup never replaces one";
    QTest::newRow("another database file") << "other" << 1 << "is a database; a backup never replaces one";
    QTest::newRow("existing backup, not told to overwrite") << "existing" << 1 << "the file exists; add --overwrite";
    QTest::newRow("existing backup, --overwrite") << "overwrite" << 0 << "Backup created : ";
    QTest::newRow("# in the database's path") << "hash" << 0 << "Backup created : ";
}

// Whatever the target, the database stays byte for byte as it was; a backup lands only
// where one may.
void TestBackup::qubctlBackupTargets()
{
    QFETCH(QString, kind);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);
    TestDb db(true);
    db.open();
    db.closeTd(); // the embedded engine lets one process at a time open the file
    QString database = db.path();
    QString target = db.dir() + QStringLiteral("/nightly.dbk");
    QStringList extra{QStringLiteral("--overwrite")};
    QString untouched; // a file that must stay as it was
    if (kind == QLatin1String("absolute")) {
        target = db.path();
    } else if (kind == QLatin1String("relative")) {
        target = QFileInfo(db.path()).fileName();
    } else if (kind == QLatin1String("link")) {
        target = db.dir() + QStringLiteral("/link.dbk");
        QVERIFY(QFile::link(db.path(), target));
    } else if (kind == QLatin1String("other")) {
        target = db.dir() + QStringLiteral("/other.fdb");
        QVERIFY(QFile::copy(db.path(), target));
        untouched = target;
    } else if (kind == QLatin1String("existing") || kind == QLatin1String("overwrite")) {
        QVERIFY(writeFile(target, "an older backup\n"));
        untouched = target;
        if (kind == QLatin1String("existing"))
            extra.clear();
    } else if (kind == QLatin1String("hash")) {
        // "shop#2.fdb" beside "shop": a comment sign in databases.conf would make it "shop".
        database = db.dir() + QStringLiteral("/shop#2.fdb");
        QVERIFY(QFile::rename(db.path(), database));
        CreateDatabase(db.dir() + QStringLiteral("/shop"), {QStringLiteral("SYSDBA"), QString()}, false,
                       DefaultTemplates());
        extra.clear();
    }
    const QByteArray before = sha(database);
    const QByteArray untouchedBefore = sha(untouched);
    QString out, err;
    const int status = runQubctl(QStringList{QStringLiteral("backup"), QStringLiteral("--database"), database} + extra +
                                     QStringList{target},
                                 db.dir(), &out, &err);
    QCOMPARE(status, exitStatus);
    QVERIFY2((status == 0 ? out : err).contains(message), qPrintable(out + err));
    QVERIFY2(!err.contains(QLatin1String("QUB")), qPrintable(err));
    if (status != 0) {
        QCOMPARE(sha(database), before);
        if (!untouched.isEmpty())
            QCOMPARE(sha(untouched), untouchedBefore);
        QVERIFY(!QFileInfo::exists(ManifestFileName(target)));
        QCOMPARE(strayFiles(db.dir()), QStringList());
        return;
    }
    // The new backup is complete, agrees with its manifest and holds this database.
    QString why;
    const auto manifest = ReadManifest(target, &why);
    QVERIFY2(manifest && why.isEmpty(), qPrintable(why));
    QCOMPARE(CheckAgainstManifest(target, *manifest), QString());
    QVERIFY(manifest->rowCounts.at(QStringLiteral("PL")) > 0);
    QCOMPARE(
        runQubctl({QStringLiteral("restore"), QStringLiteral("--database"), database, target}, db.dir(), &out, &err),
        0);
}

void TestBackup::windowBackupTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("answer");
    QTest::newRow("the open database's own name") << "own" << true;
    QTest::newRow("the database through a relative link") << "link" << true;
    QTest::newRow("name without extension over a backup, No") << "extension" << false;
    QTest::newRow("name without extension over a backup, Yes") << "extension" << true;
}

void TestBackup::windowBackupTargets()
{
    QFETCH(QString, kind);
    QFETCH(bool, answer);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    MainWindowProbe window{&td, {}};
    ScriptedInteraction ui;
    ui.answers << answer;
    QString typed = db.path();
    if (kind == QLatin1String("link")) {
        typed = db.dir() + QStringLiteral("/mine.dbk");
        QVERIFY(QFile::link(QFileInfo(db.path()).fileName(), typed));
    }
    const QString existing = db.dir() + QStringLiteral("/monday.dbk");
    if (kind == QLatin1String("extension")) {
        QVERIFY(writeFile(existing, "an older backup\n"));
        typed = db.dir() + QStringLiteral("/monday");
    }
    const RowCounts before = rows(td);
    const quint64 liveInode = inode(db.path());
    const qint64 liveSize = QFileInfo(db.path()).size();
    const QByteArray existingBefore = sha(existing);
    ui.fileAnswers << typed;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QVERIFY(td.db.isOpen());
    if (kind == QLatin1String("extension")) {
        QCOMPARE(ui.questions,
                 QStringList{QStringLiteral("Файлът %1 вече съществува.\nДа бъде ли заменен?").arg(existing)});
        if (!answer) {
            QCOMPARE(ui.messages, QStringList());
            QCOMPARE(window.events, QStringList());
            QCOMPARE(sha(existing), existingBefore);
        } else {
            QCOMPARE(ui.messages, QStringList{QStringLiteral("Backup created : ") + existing});
            QVERIFY(sha(existing) != existingBefore);
        }
        return;
    }
    // Refused before anything closes: no window taken down, no question, the file as it was.
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Backup failed : ") + typed +
                                      QStringLiteral("\nФайлът е база данни; архив не се записва върху база данни.")});
    QCOMPARE(ui.questions, QStringList());
    QCOMPARE(window.events, QStringList());
    QCOMPARE(rows(td), before);
    QCOMPARE(inode(db.path()), liveInode);
    QCOMPARE(QFileInfo(db.path()).size(), liveSize);
    QVERIFY(!QFileInfo::exists(ManifestFileName(typed)));
    QCOMPARE(strayFiles(db.dir()), QStringList());
}

// Backups, manifests, the ".310" safety backup and the log hold the shop's data.
void TestBackup::backupFilesArePrivate()
{
    const mode_t oldMask = ::umask(022);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    QVERIFY(BackupDatabase(td, QString(), true));
    td.db.open(db.path(), td.credentials());
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='310' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    ScriptedInteraction ui;
    QVERIFY(!td.ConnectDatabase(db.path()));
    QVERIFY(!td.ExecSql(QStringLiteral("no such statement"), true)); // something in the log
    ::umask(oldMask);
    const QStringList files{DefaultBackupFile(), ManifestFileName(DefaultBackupFile()), SchemaSafetyBackupFile(),
                            ManifestFileName(SchemaSafetyBackupFile()), LogFileName};
    for (const QString& f : files)
        QVERIFY2(fileMode(f) == 0600, qPrintable(QStringLiteral("%1: %2").arg(f).arg(fileMode(f), 0, 8)));
}

// Files that killed runs left beside the database and the backups go with the next
// backup and restore; those of a live process stay.
void TestBackup::leftoversOfKilledRunsGo()
{
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    // A process id that is surely gone: a child that has ended.
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString stem = QFileInfo(db.path()).fileName();
    const QStringList dead{stem + QStringLiteral(".restore-%1-0123abcd.fdb").arg(deadPid),
                           QStringLiteral("x.dbk.part-%1-0123abcd").arg(deadPid),
                           QStringLiteral("x.dbk.part-%1-0123abcd.manifest").arg(deadPid)};
    const QStringList alive{QStringLiteral("y.dbk.part-%1-0123abcd").arg(QCoreApplication::applicationPid())};
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : dead + alive) {
        QFile f(db.dir() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left over");
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY(BackupDatabase(td, db.dir() + QStringLiteral("/x.dbk"), true));
    QVERIFY(RestoreDatabase(td, db.dir() + QStringLiteral("/x.dbk"), true));
    QCOMPARE(strayFiles(db.dir()), alive);
}

void TestBackup::serverFinalStepFailsIsUndone()
{
    ServerDb s;
    if (!s.server.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    QVERIFY2(s.create(), qPrintable(s.error));
    qputenv("QUB_SERVER_PASSWORD", s.server.password.toUtf8());
    const QString file = s.dir.filePath(QStringLiteral("server.dbk"));
    QVERIFY2(BackupDatabase(s.td, file, true), qPrintable(LastMaintenanceError()));
    s.td.db.open(s.name, s.td.credentials());
    QVERIFY(s.td.ExecSql(QStringLiteral("DELETE FROM ITEM"), true));
    const RowCounts before = rows(s.td);

    // The fault: the final restore over the live database reads a backup that breaks
    // off halfway, as when the server goes down during it; every other run is real.
    QTemporaryDir wrapperDir;
    const QString wrapper = wrapperDir.filePath(QStringLiteral("qubctl"));
    const QString broken = wrapperDir.filePath(QStringLiteral("broken.dbk"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(writeFile(broken, f.read(f.size() / 2)));
    const QByteArray real = QFile::encodeName(ServiceHelperProgram());
    const QByteArray marker = QFile::encodeName(wrapperDir.filePath(QStringLiteral("faulted")));
    QVERIFY(writeFile(wrapper, "#!/bin/sh\n"
                               "if [ \"$1 $2 $7\" = 'service restore --replace' ] && [ ! -e '" +
                                   marker +
                                   "' ]; then\n"
                                   "  : > '" +
                                   marker +
                                   "'\n"
                                   "  exec '" +
                                   real + "' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" \"$7\" '" +
                                   QFile::encodeName(broken) +
                                   "'\n"
                                   "fi\n"
                                   "exec '" +
                                   real + "' \"$@\"\n"));
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray binDir = qgetenv("QUB_BIN_DIR");
    qputenv("QUB_BIN_DIR", QFile::encodeName(wrapperDir.path()));

    MainWindowProbe window{&s.td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    qputenv("QUB_BIN_DIR", binDir);
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(marker))); // the fault did happen
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database failed")});
    QVERIFY2(ui.shown.first().contains(QLatin1String("was put back as it was")), qPrintable(ui.shown.first()));
    // The old data, online, in the window's connection.
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), before);
    QCOMPARE(s.td.QueryValue(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")).toInt(), 0);
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    QVERIFY(s.log().contains(QLatin1String("was put back as it was")));
}

// Another counter has the database open: the restore is refused before anything is
// done, naming how many, and that counter goes on working.
void TestBackup::serverRestoreRefusedWhileOthersConnected()
{
    ServerDb s;
    if (!s.server.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    QVERIFY2(s.create(), qPrintable(s.error));
    qputenv("QUB_SERVER_PASSWORD", s.server.password.toUtf8());
    const QString file = s.dir.filePath(QStringLiteral("server.dbk"));
    QVERIFY2(BackupDatabase(s.td, file, true), qPrintable(LastMaintenanceError()));
    s.td.db.open(s.name, s.td.credentials());
    QVERIFY(s.td.ExecSql(QStringLiteral("DELETE FROM ITEM"), true));
    const RowCounts before = rows(s.td);

    fb::Connection counter2;
    counter2.open(s.name, {QStringLiteral("SYSDBA"), s.server.password});
    MainWindowProbe window{&s.td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database failed")});
    QCOMPARE(ui.shown.first().section(QLatin1Char('\n'), 1), OtherWorkstationsRefusal(1));
    QVERIFY(OtherWorkstationsRefusal(1).contains(QStringLiteral("1 връзка")));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), before);
    // No copy was saved, no trial database made.
    QCOMPARE(keptCopies(s.server.dir).filter(QFileInfo(s.name).fileName()), QStringList());
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    fb::Cursor c = counter2.query(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toInt(), 0);
    c.close();
    counter2.close();

    // With the other counter gone, the same restore goes through.
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.shown).value(1), QStringLiteral("Restore database done"));
    QVERIFY(rows(s.td) != before);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
