/*
 * Exercises the backup and restore paths of the program two ways: through the window commands,
 * with a MainWindowProbe recording when the window is taken down and rebuilt, and through the
 * qubctl helper run as a separate process. The database is either an embedded TestDb in a
 * temporary folder or a ServerDb created on the Firebird test server. Each case compares table row
 * counts from rows() before and after, reads the manifest written beside a backup, and inspects
 * the messages collected by ScriptedInteraction. Failures must leave the live file with the same
 * inode and hash, no working files (strayFiles) and no kept copies (keptCopies). Environment
 * variables such as HOME, QUB_BIN_DIR, QUB_SETTINGS, QUB_SERVER_PASSWORD and FIREBIRD_MSG steer
 * the code under test, so they are set back by scope guards or cleared in init(). Server cases
 * skip themselves when no server is reachable.
 */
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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>

// QtTest runs each private slot below as one test case; init() runs before every case, and a slot
// ending in _data supplies the rows for the slot of the same name without that suffix, which then
// runs once per row.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTripKeepsEveryRow();
    void manifestCountsWhatTheBackupHolds();
    void followingHash_data();
    void followingHash();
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
    void plainWords_data();
    void plainWords();
    void leftoversOfKilledRunsGo_data();
    void leftoversOfKilledRunsGo();
    void schemaGate310_data();
    void schemaGate310();
    void serverRoundTrip();
    void serverWrongPassword();
    void serverFinalStepFailsIsUndone();
    void serverRestoreRefusedWhileOthersConnected();
    void restoreOverBrokenDatabase_data();
    void restoreOverBrokenDatabase();
    void restoreRefusedForSpace_data();
    void restoreRefusedForSpace();
};

namespace {

// A change after a backup that the restore must undo; issued invoices keep their items.
const QString kDeleteUninvoicedItems = QStringLiteral(
    "DELETE FROM ITEM WHERE DOCID NOT IN (SELECT ID FROM DOC WHERE COALESCE(NINV, 0) + COALESCE(NCCB1, 0) + "
    "COALESCE(NCCB2, 0) <> 0)");

// Counts the rows of every table through the given connection, then commits retaining so the reads
// are closed off before the test changes or compares anything; RowCounts is read by table name
// with at() and count() and compared whole with ==.
RowCounts rows(Td& td)
{
    RowCounts counts = CountTableRows(td.db);
    td.commitRetaining();
    return counts;
}

// Returns 0 when stat fails. A restore that put a new file in place would give the path a
// different inode, so an unchanged inode shows the live database file itself was never replaced.
quint64 inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// An empty path or an unreadable file gives an empty result, so comparing the hash of a file that
// does not exist before and after compares two empty arrays; failedBackupLeavesNoFile relies on
// this when no earlier backup was made.
QByteArray sha(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Files a backup or restore may leave behind when it cleans up badly: the working names
// the program gives them (in any release), "x.dbk.part-<pid>-<random>" and the like.
QStringList strayFiles(const QString& dir)
{
    // A working suffix must be followed by a digit, with or without a dash: "x.dbk.part-4711-ab"
    // matches through ".part-4", while the bare "x.dbk.part" used by followingHash does not match
    // at all.
    static const QRegularExpression working(QStringLiteral("\\.(part|restore|trial|previous)-?\\d"));
    return QDir(dir).entryList(QDir::Files).filter(working);
}

// The first line of each message: the specified text; the cause follows on its own lines.
QStringList firstLines(const QStringList& messages)
{
    // section() with start and end 0 gives the text up to the first newline, or the whole message
    // when it has none.
    QStringList lines;
    for (const QString& m : messages)
        lines << m.section(QLatin1Char('\n'), 0, 0);
    return lines;
}

// Copies of a replaced database carry ".replaced-" in their names; only plain files are listed.
QStringList keptCopies(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.replaced-*")}, QDir::Files);
}

// Keeps only the nine permission bits, so 0600 means owner read and write and nothing for group or
// others; an absent file gives -1 and so fails any mode check.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Truncate makes shorter content replace a longer file completely; true only when the file opened
// and every byte was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The main window as the commands see it: taken down and rebuilt, with the state of
// the connection when it is rebuilt.
struct MainWindowProbe {
    // The lambdas read td when they run, not when they are made, so it must point at the
    // connection the commands use; they also capture this, so the probe must outlive every call
    // the commands make through them.
    Td* td = nullptr;
    QStringList events;
    // Records whether the connection is open at the moment the command takes the window down; the
    // success and most failure paths expect "takeDown/open" followed by "rebuild/open".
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
    // Installs itself as the current Interaction and, on destruction, puts the scripted one back,
    // so the scripted object must be declared first and outlive the recorder, as
    // roundTripKeepsEveryRow does.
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
    // Keeps title, filter and proposed name of the latest call only, then lets the scripted
    // interaction give the answer.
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
    // The shell opens the path on descriptor 3, takes an exclusive flock on it and then execs
    // sleep, so one process keeps the lock for up to 60 seconds. The loop below polls this
    // process's own non-blocking lock every 25 ms, up to 200 times (5 seconds): while the holder
    // has not locked yet, this process gets the lock and drops it at once; the first refusal means
    // the holder has it. If no refusal comes in time the constructor returns anyway.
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
    // Releasing on destruction means a test that returns early still frees the file for the next
    // case.
    ~FileHolder() { release(); }
    // Kills the holder and waits for it so the lock is gone before the test reopens the database,
    // then closes this process's descriptor; a second call finds the process not running and the
    // descriptor at -1, so it does nothing.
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

// Every case needs the helper program; QUB_SETTINGS is pointed at a name in the temporary folder
// so settings are read from there and never from the user's own file.
void TestBackup::initTestCase()
{
    QVERIFY2(!ServiceHelperProgram().isEmpty(), "qubctl is needed beside the tests (build it, or set QUB_BIN_DIR)");
    // Never the user's own settings file.
    qputenv("QUB_SETTINGS", QFile::encodeName(QDir::tempPath() + QStringLiteral("/qub-no-such-settings.conf")));
}

// Server cases set these variables with qputenv and do not unset them, so each case starts without
// server credentials in the environment.
void TestBackup::init()
{
    qunsetenv("QUB_SERVER_USER");
    qunsetenv("QUB_SERVER_PASSWORD");
}

// A backup taken through the window command, the database then changed, and two restores through
// the window command: the first must bring every row back and keep the replaced file, the second
// must keep only the newest kept copy.
void TestBackup::roundTripKeepsEveryRow()
{
    TestDb db(true);
    Td& td = db.open();
    // Puts the files that maintenance code derives from this base name inside the test's own
    // folder.
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    const RowCounts saved = rows(td);
    QVERIFY(saved.at(QStringLiteral("PL")) > 0 && saved.at(QStringLiteral("ITEM")) > 0);
    // The smallest text of the NN=101 rows; the update below sets every one of them to 'x', and
    // the second restore must bring this value back.
    const QString someText = td.QueryValue(QStringLiteral("SELECT MIN(TEXT) FROM TXT WHERE NN=101")).toString();

    MainWindowProbe window{&td, {}};
    ScriptedInteraction scripted;
    SaveDialogRecorder ui(scripted);
    // The user's documents folder, here the test's own.
    const QByteArray home = qgetenv("HOME");
    // The proposed backup name is built under HOME, so HOME points at the test folder; the scope
    // guard sets it back even when a QCOMPARE returns early.
    qputenv("HOME", QFile::encodeName(db.dir()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    // Typed without an extension: ".dbk" is added.
    const QString typed = db.dir() + QStringLiteral("/monday");
    // The scripted save dialog answers with this path, typed without an extension.
    scripted.fileAnswers << typed;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    const QString file = typed + QStringLiteral(".dbk");
    QCOMPARE(scripted.messages, QStringList{QStringLiteral("Backup created : ") + file});
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(scripted.splashTexts, QStringList{QStringLiteral("Архивирам базата ...")});
    QVERIFY(!scripted.splashVisible);
    QCOMPARE(ui.saveArguments.value(0), QStringLiteral("Please enter backup file name"));
    // Proposed where the user sees it, in a folder of its own beside his documents.
    QVERIFY(QFileInfo(db.dir() + QStringLiteral("/Documents/QUB архив")).isDir());
    // The proposed name is the "QUB архив" folder under Documents followed by a four-digit year
    // and two-digit month, day, hour and minute, joined by underscores.
    const QRegularExpression proposed(QStringLiteral("^") +
                                      QRegularExpression::escape(db.dir() + QStringLiteral("/Documents/QUB архив")) +
                                      QStringLiteral("/(\\d{4})_(\\d\\d)_(\\d\\d)_(\\d\\d)_(\\d\\d)$"));
    const auto m = proposed.match(ui.saveArguments.value(2));
    QVERIFY2(m.hasMatch(), qPrintable(ui.saveArguments.value(2)));
    // The last path part of the proposed name is parsed back into a time, which must lie within
    // two minutes of now.
    const QDateTime when =
        QDateTime::fromString(m.captured(0).section(QLatin1Char('/'), -1), QStringLiteral("yyyy_MM_dd_HH_mm"));
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 120);
    QVERIFY(QFileInfo(file).size() > 0);
    QString why;
    // ReadManifest fills why and gives no value when the manifest cannot be read; success is a
    // value with why left empty.
    const auto manifest = ReadManifest(file, &why);
    QVERIFY2(manifest && why.isEmpty(), qPrintable(why));
    QCOMPARE(manifest->rowCounts, saved);

    // What happens after the backup is undone by the restore.
    QVERIFY(td.ExecSql(kDeleteUninvoicedItems, true));
    // Both changes make the database differ from the backup so that a restore which did nothing
    // would show in the counts.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE TXT SET TEXT='x' WHERE NN=101"), true));
    window.events.clear();
    scripted.messages.clear();
    scripted.fileAnswers << file;
    // Counts of the changed database, taken before the restore, so the kept copy can be shown to
    // hold exactly this state.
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
    // The kept path is written to the log as well as shown to the user.
    QVERIFY(db.logText().contains(keptPath));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QVERIFY(!scripted.splashVisible);
    QCOMPARE(rows(td), saved);
    {
        // Opening the kept file as a database shows it is a usable database, not just bytes put
        // aside.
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
    // Neither restore leaves a working file behind, and the log, if written, mentions no failure.
    QCOMPARE(strayFiles(db.dir()), QStringList());
    QVERIFY(db.logText().isEmpty() || !db.logText().contains(QLatin1String("failed")));
}

// The counts come from the backup's own report of what it wrote: every table the
// program checks, whatever the shape of its name, with the progress lines of a large
// table read past, and a restore checks the very same tables.
void TestBackup::manifestCountsWhatTheBackupHolds()
{
    // Table names of unusual shapes are added so the counts in the manifest must be matched by
    // name as the program reports them.
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    // A lower-case quoted name, a name with a dollar sign and a quoted name with a space.
    for (const char* ddl : {"CREATE TABLE \"small_letters\" (A INTEGER)", "CREATE TABLE EMPTY$1 (A INTEGER)",
                            "CREATE TABLE \"odd name\" (A INTEGER)"})
        QVERIFY(td.ExecSql(QString::fromLatin1(ddl), true));
    // More rows than the service reports progress for (every 10,000).
    QVERIFY(td.ExecSql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 25001) DO BEGIN "
                                      "INSERT INTO \"small_letters\" VALUES (:I); I = I + 1; END END"),
                       true));
    QVERIFY(td.ExecSql(QStringLiteral("INSERT INTO \"odd name\" VALUES (1)"), true));
    const RowCounts saved = rows(td);
    QCOMPARE(saved.at(QStringLiteral("small_letters")), qint64(25001));
    QCOMPARE(saved.at(QStringLiteral("EMPTY$1")), qint64(0));
    QVERIFY(!saved.count(QStringLiteral("odd name"))); // a manifest cannot carry the name
    const QString file = db.dir() + QStringLiteral("/odd.dbk");
    // BackupDatabase leaves the connection closed, hence the reopen further down.
    QVERIFY2(BackupDatabase(td, file, true), qPrintable(LastMaintenanceError()));
    QString why;
    const auto manifest = ReadManifest(file, &why);
    QVERIFY2(manifest && why.isEmpty(), qPrintable(why));
    QCOMPARE(manifest->rowCounts, saved);
    // The service's progress lines stay out of the log.
    QVERIFY2(!db.logText().contains(QLatin1String("records written")), qPrintable(db.logText()));

    // Deleting the rows with A from 0 to 4 removes five rows, which the restore must bring back to
    // 25001.
    td.db.open(db.path(), td.credentials());
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM \"small_letters\" WHERE A < 5"), true));
    QVERIFY2(RestoreDatabase(td, file, true), qPrintable(LastMaintenanceError()));
    td.db.open(db.path(), td.credentials());
    QCOMPARE(rows(td), saved);
}

void TestBackup::followingHash_data()
{
    // Rows: an empty file; one 100-byte piece; nine pieces of 300000 bytes, 2,700,000 in all,
    // spanning more than one read of the hasher; five pieces of 200000 bytes after which the file
    // is cut to zero and written again with the seven bytes "shorter".
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<bool>("rewritten"); // the writer starts over, shorter, once it is done
    QTest::newRow("nothing written") << 0 << 0 << false;
    QTest::newRow("one small piece") << 1 << 100 << false;
    QTest::newRow("pieces across the reading buffer") << 9 << 300000 << false;
    QTest::newRow("written anew, shorter") << 5 << 200000 << true;
}

// The size and checksum of a backup read while the service still writes it are those of
// the whole file as it ends up, however it grew.
void TestBackup::followingHash()
{
    QFETCH(int, pieces);
    QFETCH(int, pieceBytes);
    QFETCH(bool, rewritten);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dbk.part"));
    // The hasher starts on a path that does not exist yet and must wait for the file to appear.
    FollowingHash hash(path);
    QThread::msleep(20); // the file does not exist yet when the hashing starts
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < pieces; ++i) {
        QByteArray piece(pieceBytes, Qt::Uninitialized);
        // Random bytes, so a hash that skipped or repeated a stretch of the file would differ from
        // the final one.
        for (char& c : piece)
            c = char(QRandomGenerator::global()->bounded(256));
        QCOMPARE(f.write(piece), qint64(piece.size()));
        QVERIFY(f.flush());
        // The pause lets the hasher read between writes, so it sees the file at many sizes.
        QThread::msleep(7);
    }
    if (rewritten) {
        // After the cut the final file is seven bytes long; the hasher has already read up to
        // 1,000,000 bytes and must still report the size and hash of the seven.
        QVERIFY(f.resize(0));
        QVERIFY(f.seek(0));
        QCOMPARE(f.write("shorter"), qint64(7));
    }
    f.close();
    qint64 size = -1;
    QByteArray digest;
    // finish returns an empty string on success; the digest is compared with sha(), so it is given
    // in the same hex SHA-256 form.
    QCOMPARE(hash.finish(&size, &digest), QString());
    QCOMPARE(size, QFileInfo(path).size());
    QCOMPARE(digest, sha(path));
}

void TestBackup::failedRestoreLeavesDatabase_data()
{
    // The reason is matched as a substring of the last message; an empty reason matches any
    // message, and the "counts" row has its reason built in the test from the numbers it writes.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedReason");
    QTest::newRow("truncated backup") << "truncated"
                                      << "damaged or incomplete";
    QTest::newRow("truncated backup with its manifest") << "truncated-manifest"
                                                        << "manifest";
    QTest::newRow("text file") << "text"
                               << "";
    QTest::newRow("manifest counting other rows than the backup holds") << "counts"
                                                                        << "holds";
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
    // A good backup of the unchanged database; BackupDatabase closes the connection, so it is
    // opened again.
    QVERIFY(BackupDatabase(td, good, true));
    td.db.open(db.path(), td.credentials());
    // Changed after the backup: a restore that wrongly went through would show.
    QVERIFY(td.ExecSql(kDeleteUninvoicedItems, true));
    const RowCounts before = rows(td);
    // Inode of the live file before the failed restore, compared at the end.
    const quint64 liveInode = inode(db.path());

    const QString bad = db.dir() + QStringLiteral("/bad.dbk");
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    const QByteArray backup = goodFile.readAll();
    // Only the "held" row creates a holder; the restore then uses the good backup and fails only
    // because the file is locked.
    std::unique_ptr<FileHolder> holder;
    QString chosen = bad;
    if (kind == QLatin1String("truncated")) {
        // The first half of the good backup, with no manifest beside it.
        QVERIFY(writeFile(bad, backup.left(backup.size() / 2)));
    } else if (kind == QLatin1String("truncated-manifest")) {
        // The good manifest is copied beside a halved backup, so the file no longer matches the
        // size and checksum its manifest states.
        QVERIFY(QFile::copy(ManifestFileName(good), ManifestFileName(bad)));
        QVERIFY(writeFile(bad, backup.left(backup.size() / 2)));
    } else if (kind == QLatin1String("counts")) {
        // The file agrees with its manifest, one table's count does not.
        QVERIFY(writeFile(bad, backup));
        QFile m(ManifestFileName(good));
        QVERIFY(m.open(QIODevice::ReadOnly));
        QByteArray text = m.readAll();
        // Finds the PL count line in the manifest and writes one more: if it read "rows PL=57",
        // the manifest now says 58 and the expected reason becomes "holds 57 rows, the backup had
        // 58".
        const QRegularExpression pl(QStringLiteral("\nrows PL=(\\d+)\n"));
        const auto found = pl.match(QString::fromUtf8(text));
        QVERIFY(found.hasMatch());
        const qint64 more = found.captured(1).toLongLong() + 1;
        text.replace("\nrows PL=" + found.captured(1).toUtf8() + '\n', "\nrows PL=" + QByteArray::number(more) + '\n');
        QVERIFY(writeFile(ManifestFileName(bad), text));
        expectedReason = QStringLiteral("table PL of the restored database holds %1 rows, the backup had %2")
                             .arg(found.captured(1), QString::number(more));
    } else if (kind == QLatin1String("text")) {
        // Plain text with no backup structure; this row checks only that the restore fails.
        QVERIFY(writeFile(bad, "Това не е архив.\n"));
    } else if (kind == QLatin1String("held")) {
        // The test's own connection is closed so that the holder is the only process with the file
        // open.
        chosen = good;
        td.db.close();
        holder = std::make_unique<FileHolder>(db.path());
    } else if (kind == QLatin1String("foreign")) {
        // Another program's database that happens to keep a CONFIG table, even a version row.
        const QString other = db.dir() + QStringLiteral("/other.fdb");
        {
            // A database created directly, with a CONFIG table and a version row but none of the
            // program's other tables, then backed up through the service; RunService returns an
            // empty string when the backup succeeded.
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
        // Only the backup carries version 300: the live database is set back to 311 right after it
        // was made.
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
    // value() on an index of -1 gives an empty string, so an empty message list fails this check
    // too.
    QCOMPARE(firstLines(ui.messages).value(ui.messages.size() - 1), QStringLiteral("Restore database failed"));
    QVERIFY2(ui.messages.last().contains(expectedReason), qPrintable(ui.messages.last()));
    // The window is taken down and rebuilt once, whatever the reason for the failure.
    QCOMPARE(window.events.size(), 2);
    // With the file held, the rebuild cannot be expected to find the connection open and errors
    // may be reported, so these checks are made only in the other rows; the holder is stopped
    // before the test reopens the database.
    if (holder) {
        holder->release();
        td.db.open(db.path(), td.credentials());
    } else {
        QCOMPARE(window.events.value(1), QStringLiteral("rebuild/open"));
        QCOMPARE(ui.errors, QStringList());
    }
    // Same counts, same file, no working files and no kept copy: a failed restore changes nothing.
    QCOMPARE(rows(td), before);
    QCOMPARE(inode(db.path()), liveInode);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    QCOMPARE(keptCopies(db.dir()), QStringList());
    QVERIFY(db.logText().contains(QLatin1String("Restore database failed")));
}

void TestBackup::failedBackupLeavesNoFile_data()
{
    // An empty reason leaves the system's own wording unchecked, as for a full disk.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the system's own words, not checked
    QTest::newRow("missing folder") << "missing"
                                    << "does not exist";
    QTest::newRow("full disk keeps the previous backup") << "full"
                                                         << "";
    QTest::newRow("the service reports no row counts (its message file missing)") << "no counts"
                                                                                  << "gives no row count for table";
    QTest::newRow("a table's name repeats another table's lines") << "feigned"
                                                                  << "names the data of table PL more than once";
}

void TestBackup::failedBackupLeavesNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    // A folder that does not exist; the other rows replace this with a real path.
    QString file = db.dir() + QStringLiteral("/none/x.dbk");
    QByteArray previous, previousManifest;
    QTemporaryDir wrapperDir;
    const QByteArray binDir = qgetenv("QUB_BIN_DIR");
    // FIREBIRD_MSG may be unset; isNull tells that apart from an empty value, so the guard can
    // unset it again rather than leave it empty.
    const QByteArray messages = qgetenv("FIREBIRD_MSG");
    const auto restoreEnvironment = qScopeGuard([&] {
        qputenv("QUB_BIN_DIR", binDir);
        if (messages.isNull())
            qunsetenv("FIREBIRD_MSG");
        else
            qputenv("FIREBIRD_MSG", messages);
    });
    // In every other row an earlier backup and manifest already sit at the target, and their
    // hashes must survive the failed backup.
    if (kind != QLatin1String("missing")) {
        file = db.dir() + QStringLiteral("/x.dbk");
        QVERIFY(BackupDatabase(td, file, true));
        td.db.open(db.path(), td.credentials());
        previous = sha(file);
        previousManifest = sha(ManifestFileName(file));
    }
    if (kind == QLatin1String("full")) {
        // The service's process may write 16 KB per file, then the disk is full.
        const QString wrapper = wrapperDir.filePath(QStringLiteral("qubctl"));
        // The wrapper ignores SIGXFSZ so that writing past the file size limit fails with an error
        // instead of killing the helper, caps the size of the files it writes with ulimit -f, then
        // execs the real helper with the same arguments.
        QVERIFY(writeFile(wrapper, "#!/bin/sh\ntrap '' XFSZ\nulimit -f 16\nexec '" +
                                       QFile::encodeName(ServiceHelperProgram()) + "' \"$@\"\n"));
        QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("QUB_BIN_DIR", QFile::encodeName(wrapperDir.path()));
        // QUB_BIN_DIR makes the helper be looked up in the wrapper's folder, confirmed here before
        // the backup runs.
        QCOMPARE(ServiceHelperProgram(), wrapper);
    } else if (kind == QLatin1String("no counts")) {
        // The engine of the helper looks for its messages in a folder without them.
        qputenv("FIREBIRD_MSG", QFile::encodeName(wrapperDir.path()));
    } else if (kind == QLatin1String("feigned")) {
        // A table name holding a newline and a line shaped like the service's progress output, so
        // a parser that read lines naively would find the data of table PL named twice.
        QVERIFY(td.ExecSql(QStringLiteral("CREATE TABLE \"PL\ngbak:5 records written\" (A INTEGER)"), true));
    }
    const RowCounts before = rows(td);

    MainWindowProbe window{&td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    // QUB_BIN_DIR is set back right after the command, before any check can return early; the
    // scope guard does it again at the end.
    qputenv("QUB_BIN_DIR", binDir);
    QCOMPARE(firstLines(ui.messages), QStringList{QStringLiteral("Backup failed : ") + file});
    QVERIFY2(ui.messages.value(0).contains(reason), qPrintable(ui.messages.value(0)));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(td), before);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    // Both hashes equal their earlier values: empty when no backup was there, the earlier backup's
    // otherwise.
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
    // Runs the helper and waits up to 120 seconds; gives -1 when it did not exit normally, its
    // exit code otherwise, and its standard error when asked.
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
    // Emptying PL lets the restore below be checked by PL coming back.
    QVERIFY(td.ExecSql(QStringLiteral("DELETE FROM PL"), true));
    td.db.close();
    QCOMPARE(qubctl({QStringLiteral("restore"), QStringLiteral("--database"), db.path(), file}), 0);

    const QString text = db.dir() + QStringLiteral("/text.dbk");
    QVERIFY(writeFile(text, "plain text\n"));
    QString err;
    // A text file is refused with exit code 1 and the failure named on standard error.
    QCOMPARE(qubctl({QStringLiteral("restore"), QStringLiteral("--database"), db.path(), text}, &err), 1);
    QVERIFY2(err.contains(QLatin1String("Restore database failed")), qPrintable(err));

    td.db.open(db.path(), td.credentials());
    // The counts equal those of the first backup, so the refused restore left the restored
    // database alone.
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
    // The CONFIG db/ver row set to 310 makes ConnectDatabase refuse the database and, where it
    // can, make a safety backup first.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='310' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    // A base inside a folder that does not exist makes the safety backup impossible.
    const QString base = db.dir() + (backupPossible ? QStringLiteral("/qub") : QStringLiteral("/missing/qub"));
    SetMaintenanceFileBase(base);

    ScriptedInteraction ui;
    // Tell shows the outcome's notices through the scripted interaction, where ui.shown collects
    // them.
    const Outcome opened = td.ConnectDatabase(db.path());
    Tell(opened);
    QVERIFY(!opened);
    // The safety backup's name is the maintenance base with ".310" added.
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
    // The database gets a random eight-hex-digit name in the server's folder, so runs and cases
    // never share one.
    TestServer server = testServer();
    QString name;
    QTemporaryDir dir;
    Td td;

    QString error;

    // Also points the log and the maintenance files into this object's temporary folder; a
    // creation failure is kept in error and reported by the caller.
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
        return td.ConnectDatabase(name).ok;
    }
    // The destructor body runs before the members are destroyed, so td is closed and the database
    // dropped while the server details are still there; afterwards the kept copies whose names
    // contain this database's file name are removed from the server's folder.
    ~ServerDb()
    {
        try {
            td.db.close();
            fb::Connection c;
            c.open(name, {QStringLiteral("SYSDBA"), server.password});
            c.drop();
        } catch (const fb::Error& e) {
            // A test that failed part-way may leave nothing to drop.
            qInfo("server database not dropped: %s", qPrintable(e.message()));
        }
        const QString file = name.section(QLatin1Char(':'), 1);
        for (const QString& kept : keptCopies(server.dir).filter(QFileInfo(file).fileName()))
            QFile::remove(server.dir + QLatin1Char('/') + kept);
    }
    // Reads whatever file LogFileName names when called, which create() set to this object's
    // folder.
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
    // The server password for the maintenance code comes from this variable here; init() clears it
    // before the next case.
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
    // ui.shown collects every text shown, so the first line of the only entry must be the success
    // text.
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database done")});
    // The replaced database stays on the server as a backup beside it.
    const QStringList kept = keptCopies(s.server.dir).filter(QFileInfo(s.name).fileName());
    QCOMPARE(kept.size(), 1);
    // The success text ends with the full path of the copy kept on the server.
    QVERIFY(ui.shown.first().endsWith(s.server.dir + QLatin1Char('/') + kept.first()));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), saved);
    QCOMPARE(strayFiles(s.server.dir), QStringList()); // the trial database is dropped

    // A truncated backup fails its trial restore; the server's database stays.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString truncated = s.dir.filePath(QStringLiteral("truncated.dbk"));
    // The first half of the good backup, which must fail its trial restore before the live
    // database is touched.
    QVERIFY(writeFile(truncated, f.read(f.size() / 2)));
    ui.fileAnswers << truncated;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    // Index 1 because the success message of the first restore is still in the list.
    QCOMPARE(firstLines(ui.shown).value(1), QStringLiteral("Restore database failed"));
    QCOMPARE(rows(s.td), saved);
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    QVERIFY(s.log().contains(QLatin1String("the trial restore failed")));
    // The server password must never reach the log.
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
    QVERIFY(s.td.ExecSql(kDeleteUninvoicedItems, true));
    const RowCounts before = rows(s.td);

    // A password the server rejects; no case puts it into the log either.
    const QByteArray wrong = "wrong-" + s.server.password.toUtf8();
    qputenv("QUB_SERVER_PASSWORD", wrong);
    // The settings file that holds the right password is passed over: others may read it.
    const QString settings = s.dir.filePath(QStringLiteral("qub.conf"));
    // The settings file holds the right password but is readable by others (mode 0604), and the
    // backup must refuse to use it and name the file in its message.
    QVERIFY(writeFile(settings, "ServerPassword=" + s.server.password.toUtf8() + '\n'));
    QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QByteArray settingsBefore = qgetenv("QUB_SETTINGS");
    qputenv("QUB_SETTINGS", QFile::encodeName(settings));
    // With the variable unset, the settings file is the only source offered to the backup; the
    // restore then gets the wrong password through the variable.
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
    // The refused backup leaves no file at its target, and the restore changed no rows.
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(rows(s.td), before);
    QVERIFY(s.log().contains(QLatin1String("Your user name and password are not defined")));
    QVERIFY(!s.log().contains(QString::fromUtf8(wrong)));
}

namespace {

// lockDir: the engine's lock folder for this run, when not the test run's own.
int runQubctl(const QStringList& args, const QString& workingDir, QString* out, QString* err,
              const QString& lockDir = {})
{
    // The FIREBIRD variable is removed so the helper works from its own Firebird root; its log
    // goes into the working folder. The exit code is returned only for a normal exit, -1
    // otherwise.
    QProcess p;
    p.setWorkingDirectory(workingDir);
    // As a nightly job starts it: with a Firebird root of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    env.insert(QStringLiteral("QUB_LOG"), workingDir + QStringLiteral("/qub.log"));
    if (!lockDir.isEmpty())
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir);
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
    // The expected message is looked for in standard output on success and in standard error on
    // failure.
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
    // The embedded engine lets one process at a time open the file, so the test's connection is
    // closed before the helper runs.
    db.closeTd(); // the embedded engine lets one process at a time open the file
    QString database = db.path();
    QString target = db.dir() + QStringLiteral("/nightly.dbk");
    // --overwrite is passed by default so that a refusal in the database rows comes from the
    // target being a database, not from the file existing.
    QStringList extra{QStringLiteral("--overwrite")};
    QString untouched; // a file that must stay as it was
    if (kind == QLatin1String("absolute")) {
        target = db.path();
    } else if (kind == QLatin1String("relative")) {
        // The bare file name, resolved against the working folder, which is the database's folder.
        target = QFileInfo(db.path()).fileName();
    } else if (kind == QLatin1String("link")) {
        target = db.dir() + QStringLiteral("/link.dbk");
        // A link named like a backup that points at the database itself.
        QVERIFY(QFile::link(db.path(), target));
    } else if (kind == QLatin1String("other")) {
        target = db.dir() + QStringLiteral("/other.fdb");
        // A byte copy of the database under another name; it must be refused and stay unchanged.
        QVERIFY(QFile::copy(db.path(), target));
        untouched = target;
    } else if (kind == QLatin1String("existing") || kind == QLatin1String("overwrite")) {
        // An existing file that is not a database: refused without --overwrite, replaced with it.
        QVERIFY(writeFile(target, "an older backup\n"));
        untouched = target;
        if (kind == QLatin1String("existing"))
            extra.clear();
    } else if (kind == QLatin1String("hash")) {
        // "shop#2.fdb" beside "shop": a comment sign in databases.conf would make it "shop".
        database = db.dir() + QStringLiteral("/shop#2.fdb");
        // The database is moved to a name containing '#', and a separate database named "shop" is
        // created beside it so that a path cut at '#' would land on a real database.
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
    // Standard error must not carry the text "QUB".
    QVERIFY2(!err.contains(QLatin1String("QUB")), qPrintable(err));
    if (status != 0) {
        QCOMPARE(sha(database), before);
        if (!untouched.isEmpty())
            QCOMPARE(sha(untouched), untouchedBefore);
        // A refused backup leaves no manifest and no working file.
        QVERIFY(!QFileInfo::exists(ManifestFileName(target)));
        QCOMPARE(strayFiles(db.dir()), QStringList());
        return;
    }
    // The new backup is complete, agrees with its manifest and holds this database.
    QString why;
    const auto manifest = ReadManifest(target, &why);
    QVERIFY2(manifest && why.isEmpty(), qPrintable(why));
    // The new backup is checked against its own manifest; an empty string means they agree, and
    // restoring it must also succeed.
    QCOMPARE(CheckAgainstManifest(target, *manifest), QString());
    QVERIFY(manifest->rowCounts.at(QStringLiteral("PL")) > 0);
    QCOMPARE(
        runQubctl({QStringLiteral("restore"), QStringLiteral("--database"), database, target}, db.dir(), &out, &err),
        0);
}

void TestBackup::plainWords_data()
{
    // In args, "DB" and "DIR" are placeholders replaced with the database path and the test folder
    // before the helper is run; "DIR" in the words is replaced the same way.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("args"); // DB: the database, DIR: the test's folder
    QTest::addColumn<QString>("words");
    // The holder named in the "held" rows is this test process, which keeps its own connection to
    // the database open.
    const QString me = QStringLiteral("tst_backup, process %1").arg(QCoreApplication::applicationPid());
    const QString meBg = QStringLiteral("tst_backup, процес %1").arg(QCoreApplication::applicationPid());
    QTest::newRow("restore from a text file") << "text" << QStringList{"restore", "--database", "DB", "DIR/notes.dbk"}
                                              << "DIR/notes.dbk is not a backup of this program";
    QTest::newRow("backup into a folder")
        << "" << QStringList{"backup", "--database", "DB", "DIR/folder"} << "DIR/folder: it is a folder, not a file";
    QTest::newRow("restore from a folder") << "" << QStringList{"restore", "--database", "DB", "DIR/folder"}
                                           << "DIR/folder is a folder, not a backup file";
    QTest::newRow("backup of a database another program has open")
        << "held" << QStringList{"backup", "--database", "DB", "DIR/x.dbk"} << "in use by another program (" + me + ")";
    QTest::newRow("price update of a database another program has open")
        << "held" << QStringList{"update-prices", "--database", "DB", "--file", "DIR/notes.dbk"}
        << "Базата данни е отворена от друга програма (" + meBg + "); затворете я и опитайте отново.";
    QTest::newRow("print from a database another program has open")
        << "held" << QStringList{"print", "--database", "DB", "--code", "101", "--id", "1", "--pdf", "DIR/x.pdf"}
        << "Базата данни е отворена от друга програма (" + meBg + ")";
}

// What the batch program says when it cannot do its work: the cause in plain words,
// never the engine's or the backup tool's own text.
void TestBackup::plainWords()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, args);
    QFETCH(QString, words);
    TestDb db(true);
    Td& td = db.open();
    QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(db.dir() + QStringLiteral("/notes.dbk"), "Това не е архив.\n"));
    // Outside the "held" rows the test's connection is closed so the helper can open the file.
    if (fault != QLatin1String("held"))
        td.db.close(); // this process has the database open in the others
    for (QString& a : args)
        a.replace(QLatin1String("DB"), db.path()).replace(QLatin1String("DIR"), db.dir());
    words.replace(QLatin1String("DIR"), db.dir());
    const QByteArray before = sha(db.path());
    QString out, err;
    QCOMPARE(runQubctl(args, db.dir(), &out, &err), 1);
    QVERIFY2(err.contains(words), qPrintable(err));
    // None of these engine or backup tool phrases may appear on standard error.
    for (const char* engineText : {"engine instance", "expected backup description", "Exiting before completion"})
        QVERIFY2(!err.contains(QLatin1String(engineText)), qPrintable(err));
    // In the "held" rows the test's open connection may itself change the file, so the hash is
    // compared only in the others.
    if (fault != QLatin1String("held"))
        QCOMPARE(sha(db.path()), before);
    QCOMPARE(strayFiles(db.dir()), QStringList());
}

void TestBackup::windowBackupTargets_data()
{
    // answer is given to the overwrite question when one is asked.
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
        // A relative link: the target is the database's bare file name, resolved in the same
        // folder.
        QVERIFY(QFile::link(QFileInfo(db.path()).fileName(), typed));
    }
    const QString existing = db.dir() + QStringLiteral("/monday.dbk");
    if (kind == QLatin1String("extension")) {
        QVERIFY(writeFile(existing, "an older backup\n"));
        // Typed without an extension, so ".dbk" is added, the name lands on the existing file and
        // the overwrite question is asked.
        typed = db.dir() + QStringLiteral("/monday");
    }
    const RowCounts before = rows(td);
    const quint64 liveInode = inode(db.path());
    const qint64 liveSize = QFileInfo(db.path()).size();
    const QByteArray existingBefore = sha(existing);
    ui.fileAnswers << typed;
    BackupDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    // The connection is open afterwards in every row.
    QVERIFY(td.db.isOpen());
    if (kind == QLatin1String("extension")) {
        QCOMPARE(ui.questions,
                 QStringList{QStringLiteral("Файлът %1 вече съществува.\nДа бъде ли заменен?").arg(existing)});
        if (!answer) {
            // Answering No ends the command with no message and without taking the window down,
            // leaving the earlier file as it was.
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
    // The database target is refused before any question or window change, so the file keeps its
    // inode and size and no manifest appears.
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
    // With umask 022 new files would get mode 0644, so a mode of 0600 shows the code sets the
    // permissions itself; the old mask is restored before the checks.
    const mode_t oldMask = ::umask(022);
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    // An empty path makes the backup go to the default backup file, read back with
    // DefaultBackupFile() below.
    QVERIFY(BackupDatabase(td, QString(), true));
    td.db.open(db.path(), td.credentials());
    // Version 310 makes ConnectDatabase refuse and write the ".310" safety backup with its
    // manifest.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='310' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    QVERIFY(!td.ConnectDatabase(db.path()));
    // A failing statement writes a line to the log, so the log file exists.
    QVERIFY(!td.ExecSql(QStringLiteral("no such statement"), true)); // something in the log
    // The database a restore puts in place and the copy it keeps of the one it replaced.
    QVERIFY(td.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1='311' WHERE SECTION='db' AND KEYWORD='ver'"), true));
    // Version 311 again so the restore is accepted; it puts a restored database in place and keeps
    // a copy of the one it replaced.
    QVERIFY(RestoreDatabase(td, DefaultBackupFile(), true));
    ::umask(oldMask);
    const QStringList files{DefaultBackupFile(),
                            ManifestFileName(DefaultBackupFile()),
                            SchemaSafetyBackupFile(),
                            ManifestFileName(SchemaSafetyBackupFile()),
                            LogFileName,
                            db.path(),
                            LastReplacedDatabaseCopy()};
    for (const QString& f : files)
        QVERIFY2(fileMode(f) == 0600, qPrintable(QStringLiteral("%1: %2").arg(f).arg(fileMode(f), 0, 8)));
}

namespace {

// The child of `parent` (the helper a backup or restore starts); 0 when there is none.
qint64 childOf(qint64 parent)
{
    // In /proc/<pid>/stat the command name is in parentheses and may contain spaces or ')', so the
    // fields are taken after the last ')' plus a space: field 0 is the state and field 1 the
    // parent's pid. Entries that are not processes fail to open and are skipped; the first child
    // found is returned.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

// A process that has ended (a zombie holds no files any more).
bool ended(qint64 pid)
{
    // No stat file means the process is gone; state 'Z' means it has exited and waits only to be
    // reaped.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

void TestBackup::leftoversOfKilledRunsGo_data()
{
    // The signal is sent to the qubctl process, not to the helper it started.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal");
    QTest::newRow("backup, kill -9") << "backup" << int(SIGKILL);
    QTest::newRow("restore, kill -9") << "restore" << int(SIGKILL);
    QTest::newRow("backup, SIGTERM") << "backup" << int(SIGTERM);
    QTest::newRow("restore, SIGINT") << "restore" << int(SIGINT);
}

// A backup and a restore killed outright (kill -9) while their helper works: what they
// leave goes with the next run; what a run still going has goes nowhere. Asked to end
// by a signal, they undo their work themselves.
void TestBackup::leftoversOfKilledRunsGo()
{
    QFETCH(QString, command);
    QFETCH(int, signal);
    TestDb db(true);
    Td& td = db.open();
    const RowCounts saved = rows(td);
    const QString file = db.dir() + QStringLiteral("/x.dbk");
    // A backup to write over or to restore from, made while the data equals saved.
    QVERIFY(BackupDatabase(td, file, true)); // leaves the connection closed
    const QStringList args =
        command == QLatin1String("backup")
            ? QStringList{QStringLiteral("backup"), QStringLiteral("--database"), db.path(),
                          QStringLiteral("--overwrite"), file}
            : QStringList{QStringLiteral("restore"), QStringLiteral("--database"), db.path(), file};
    // Hash of that backup, which a signalled run must leave unchanged.
    const QByteArray backupBefore = sha(file);
    // A helper held still and then killed may die inside the engine's shared user-mapping
    // lock, which the engine never frees (every later engine user of that lock folder
    // would wait for it for good). The runs this row stops share a lock folder of their
    // own; the test and the run after them use the test run's.
    const QString lockDir = db.dir() + QStringLiteral("/held-lock");
    QVERIFY(QDir().mkpath(lockDir));
    // Started with the same environment runQubctl builds, plus the lock folder of its own.
    QProcess victim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    env.insert(QStringLiteral("QUB_LOG"), db.dir() + QStringLiteral("/qub.log"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir);
    victim.setProcessEnvironment(env);
    victim.start(ServiceHelperProgram(), args);
    QVERIFY(victim.waitForStarted());
    // The helper is let run in small steps until its working file is there, then held still.
    qint64 helper = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls every 2 ms, for up to a minute, for the helper started by qubctl.
    while (helper == 0 && clock.elapsed() < 60000) {
        helper = childOf(victim.processId());
        if (helper == 0)
            QThread::msleep(2);
    }
    QVERIFY(helper > 0);
    ::kill(pid_t(helper), SIGSTOP);
    while (strayFiles(db.dir()).isEmpty() && clock.elapsed() < 60000) {
        ::kill(pid_t(helper), SIGCONT);
        QThread::msleep(3);
        ::kill(pid_t(helper), SIGSTOP);
    }
    const QStringList working = strayFiles(db.dir());
    QCOMPARE(working.size(), 1);
    // The working file's name carries the pid of the qubctl process that owns it.
    QVERIFY2(working.first().contains(QString::number(victim.processId())), qPrintable(working.first()));

    // Another run meanwhile leaves the working file of the live one alone.
    QString out, err;
    const QString other = db.dir() + QStringLiteral("/other.dbk");
    // A second backup using the same lock folder runs while the first is held still.
    const int otherStatus = runQubctl({QStringLiteral("backup"), QStringLiteral("--database"), db.path(), other},
                                      db.dir(), &out, &err, lockDir);
    if (command == QLatin1String("backup")) {
        // The held helper has the database open: the words say who.
        QCOMPARE(otherStatus, 1);
        QVERIFY2(err.contains(QStringLiteral("in use by another program (")) &&
                     err.contains(QStringLiteral("a backup or restore running now, process %1").arg(helper)),
                 qPrintable(err));
    } else {
        QCOMPARE(otherStatus, 0);
    }
    // The second run must leave the live run's working file in place.
    QCOMPARE(strayFiles(db.dir()), working);

    ::kill(pid_t(victim.processId()), signal);
    QVERIFY(victim.waitForFinished(60000));
    // The helper ends with the program that started it.
    QTRY_VERIFY_WITH_TIMEOUT(ended(helper), 10000);
    if (signal != SIGKILL) {
        // SIGTERM and SIGINT end qubctl normally with exit code 1 and a message naming the signal;
        // it removes its working file, leaves the backup and the database as they were.
        QCOMPARE(victim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(victim.exitCode(), 1);
        const QString said = QString::fromUtf8(victim.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("stopped by %1").arg(signal == SIGTERM ? "SIGTERM" : "SIGINT")),
                 qPrintable(said));
        QCOMPARE(strayFiles(db.dir()), QStringList());
        QCOMPARE(sha(file), backupBefore);
        td.db.open(db.path(), td.credentials());
        QCOMPARE(rows(td), saved);
        return;
    }
    // After SIGKILL nothing could clean up, so the working file is still there.
    QCOMPARE(strayFiles(db.dir()), working);

    // The next run of the same command cleans up and does its work.
    QCOMPARE(runQubctl(args, db.dir(), &out, &err), 0);
    QCOMPARE(strayFiles(db.dir()), QStringList());
    td.db.open(db.path(), td.credentials());
    QCOMPARE(rows(td), saved);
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
    // A restore that went through keeps a copy of the database it replaced.
    QVERIFY2(RestoreDatabase(s.td, file, true), qPrintable(LastMaintenanceError()));
    const QString database = QFileInfo(s.name.section(QLatin1Char(':'), 1)).fileName();
    QCOMPARE(keptCopies(s.server.dir).filter(database).size(), 1);
    s.td.db.open(s.name, s.td.credentials());
    // Changes after the backup, so that a final restore that went through would show in the
    // counts.
    QVERIFY(s.td.ExecSql(kDeleteUninvoicedItems, true));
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
    // The wrapper fakes a fault once: the first call whose first, second and seventh arguments are
    // "service restore --replace" creates the marker and runs the real helper with its first seven
    // arguments and the halved backup as the eighth; every later call, and every other call,
    // passes its arguments through unchanged.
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
    // The marker proves the faulted step was actually reached.
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(marker))); // the fault did happen
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database failed")});
    QVERIFY2(ui.shown.first().contains(QLatin1String("was put back as it was")), qPrintable(ui.shown.first()));
    // The old data, online, in the window's connection.
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), before);
    // MON$SHUTDOWN_MODE 0 means the database is online, not left shut down.
    QCOMPARE(s.td.QueryValue(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")).toInt(), 0);
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    QVERIFY(s.log().contains(QLatin1String("was put back as it was")));
    // One kept copy: the one the undo came from.
    const QStringList kept = keptCopies(s.server.dir).filter(database);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(ui.shown.first().contains(kept.first()), qPrintable(ui.shown.first()));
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
    QVERIFY(s.td.ExecSql(kDeleteUninvoicedItems, true));
    // Items left after the deletion, read again later through the second attachment.
    const int itemsLeft = s.td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ITEM"), true).toInt();
    const RowCounts before = rows(s.td);

    // A second attachment, as another counter would hold, open during the first restore.
    fb::Connection counter2;
    counter2.open(s.name, {QStringLiteral("SYSDBA"), s.server.password});
    MainWindowProbe window{&s.td, {}};
    ScriptedInteraction ui;
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    QCOMPARE(firstLines(ui.shown), QStringList{QStringLiteral("Restore database failed")});
    // Everything after the first line of the message is exactly the refusal text for one other
    // connection.
    QCOMPARE(ui.shown.first().section(QLatin1Char('\n'), 1), OtherWorkstationsRefusal(1));
    QVERIFY(OtherWorkstationsRefusal(1).contains(QStringLiteral("1 връзка")));
    QCOMPARE(window.events, (QStringList{QStringLiteral("takeDown/open"), QStringLiteral("rebuild/open")}));
    QCOMPARE(rows(s.td), before);
    // No copy was saved, no trial database made.
    QCOMPARE(keptCopies(s.server.dir).filter(QFileInfo(s.name).fileName()), QStringList());
    QCOMPARE(strayFiles(s.server.dir), QStringList());
    // The other counter still reads the same data after the refusal.
    fb::Cursor c = counter2.query(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toInt(), itemsLeft);
    // Cursor and attachment are closed so the second restore finds no other connection.
    c.close();
    counter2.close();

    // With the other counter gone, the same restore goes through.
    ui.fileAnswers << file;
    RestoreDatabaseCommand(*window.td, window.takeDown(), window.rebuild());
    // Index 1 because the refusal message is still in the list; the restored data differs from
    // before because the deleted items are back.
    QCOMPARE(firstLines(ui.shown).value(1), QStringLiteral("Restore database done"));
    QVERIFY(rows(s.td) != before);
}

void TestBackup::restoreOverBrokenDatabase_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("damage");
    QTest::newRow("embedded, cut short") << false << "cut";
    QTest::newRow("embedded, missing") << false << "missing";
    QTest::newRow("server, cut short") << true << "cut";
    QTest::newRow("server, missing") << true << "missing";
}

// A live database left broken (a disk that stayed full, a crash) is no reason to refuse
// a valid backup: the batch program puts the backup in its place.
void TestBackup::restoreOverBrokenDatabase()
{
    QFETCH(bool, server);
    QFETCH(QString, damage);
    std::unique_ptr<TestDb> local;
    std::unique_ptr<ServerDb> remote;
    Td* td = nullptr;
    QString name, path, dir;
    if (server) {
        remote = std::make_unique<ServerDb>();
        if (!remote->server.available())
            QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
        QVERIFY2(remote->create(), qPrintable(remote->error));
        qputenv("QUB_SERVER_PASSWORD", remote->server.password.toUtf8());
        td = &remote->td;
        name = remote->name;
        // The file path on the server is the part of the name after "host:".
        path = name.section(QLatin1Char(':'), 1);
        dir = remote->dir.path();
    } else {
        local = std::make_unique<TestDb>(true);
        td = &local->open();
        name = path = local->path();
        dir = local->dir();
        SetMaintenanceFileBase(dir + QStringLiteral("/qub"));
    }
    const RowCounts saved = rows(*td);
    const QString file = dir + QStringLiteral("/good.dbk");
    // The backup leaves the connection closed, so the live file can be damaged or removed.
    QVERIFY2(BackupDatabase(*td, file, true), qPrintable(LastMaintenanceError())); // leaves it closed
    if (damage == QLatin1String("missing")) {
        QVERIFY(QFile::remove(path));
    } else {
        // The header and a few pages: "cannot find tip page" and the like.
        QFile live(path);
        // Cut to 32768 bytes, eight blocks of 4096.
        QVERIFY(live.resize(8 * 4096));
    }
    QString out, err;
    const int status =
        runQubctl({QStringLiteral("restore"), QStringLiteral("--database"), name, file}, dir, &out, &err);
    QVERIFY2(status == 0, qPrintable(out + err));
    QVERIFY2(out.contains(QLatin1String("Restore database done")), qPrintable(out + err));
    td->db.open(name, td->credentials());
    QCOMPARE(rows(*td), saved);
    td->db.close();
    if (server) {
        QCOMPARE(strayFiles(remote->server.dir), QStringList());
        // The broken file is put aside, not restored over, and kept.
        QCOMPARE(keptCopies(QFileInfo(path).absolutePath()).filter(QFileInfo(path).fileName()).size(),
                 damage == QLatin1String("cut") ? 1 : 0);
    } else {
        QCOMPARE(strayFiles(dir), QStringList());
    }
}

namespace {

// A small file system of its own (tmpfs), where the machine lets this process mount one.
class SmallDisk {
public:
    // Mounts a tmpfs of the given size on the folder; this needs privileges, so mounted() reports
    // whether it worked.
    SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallDisk()
    {
        // umount -l detaches the file system even when something still has files open on it.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

void TestBackup::restoreRefusedForSpace_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

// A restore that the disk cannot hold is refused before anything changes, with the
// figures: a disk that stays full while a database is replaced can destroy it.
void TestBackup::restoreRefusedForSpace()
{
    // Each row either runs on a small real disk or, for embedded without a mount, with a faked
    // free-space figure.
    QFETCH(bool, server);
    const TestServer srv = testServer();
    if (server && !srv.available())
        QSKIP("no Firebird server for tests (scripts/test.sh starts one)");
    TestDb db(true);
    Td& td = db.open();
    SetMaintenanceFileBase(db.dir() + QStringLiteral("/qub"));
    const qint64 size = QFileInfo(db.path()).size();
    // The database on a disk that holds it with half its size to spare.
    const QString small = db.dir() + QStringLiteral("/small");
    // Size plus half rounded up to whole 4096-byte blocks: a 1,000,000-byte database gives
    // 1,504,095 / 4096 = 367 blocks, 1,503,232 bytes.
    SmallDisk disk(small, (size + size / 2 + 4095) / 4096 * 4096);
    QString live = small + QStringLiteral("/shop.fdb");
    QString name = live;
    if (server) {
        // The server case needs the small disk, and the server's database is created on it under
        // the server's host name.
        if (!disk.mounted())
            QSKIP("no small file system can be mounted here for the server's database");
        name = srv.host + QLatin1Char(':') + live;
        td.db.close();
        td.setCredentials({QStringLiteral("SYSDBA"), srv.password});
        CreateDatabase(name, td.credentials(), true, DefaultTemplates());
        qputenv("QUB_SERVER_PASSWORD", srv.password.toUtf8());
    } else if (disk.mounted()) {
        td.db.close();
        // The embedded database is copied onto the small disk and used from there.
        QVERIFY(QFile::copy(db.path(), live));
    } else {
        // Where no file system can be mounted, the free space is told instead.
        name = live = db.path();
        // Without a mount, the live database stays where it is and the probe reports half its size
        // as free.
        SetFreeSpaceProbe([size](const QString&) { return size / 2; });
    }
    td.db.open(name, td.credentials());
    const QString file = db.dir() + QStringLiteral("/x.dbk");
    QVERIFY2(BackupDatabase(td, file, true), qPrintable(LastMaintenanceError()));
    QString why;
    const auto manifest = ReadManifest(file, &why);
    // The manifest records the database size, which the error message must repeat in megabytes.
    QVERIFY2(manifest && manifest->databaseSize > 0, qPrintable(why));
    const QString folder = QFileInfo(live).absolutePath();
    td.db.open(name, td.credentials());
    const RowCounts before = rows(td);
    // The restore is refused; the probe is cleared right away so later cases see real free space.
    QVERIFY(!RestoreDatabase(td, file, true));
    SetFreeSpaceProbe({});
    const QString err = LastMaintenanceError();
    // Captures: 1 the space needed, 2 the restored database, 4 the kept copy (only present when a
    // copy is kept), 5 the free space, all in MB.
    const QRegularExpression figures(
        QStringLiteral("not enough free space in %1: the restore needs ([0-9.]+) MB \\(the restored database "
                       "([0-9.]+) MB( and the copy kept of the database it replaces ([0-9.]+) MB)?\\), ([0-9.]+) MB "
                       "are free; nothing was changed")
            .arg(QRegularExpression::escape(folder)));
    const auto m = figures.match(err);
    QVERIFY2(m.hasMatch(), qPrintable(err));
    // One decimal of the size in MiB: a databaseSize of 3,145,728 bytes gives "3.0".
    QCOMPARE(m.captured(2), QString::number(double(manifest->databaseSize) / 1048576.0, 'f', 1));
    QCOMPARE(m.hasCaptured(4), server);
    QVERIFY(m.captured(5).toDouble() < m.captured(1).toDouble());
    td.db.open(name, td.credentials());
    QCOMPARE(rows(td), before);
    // The server's database on the small disk is dropped; the embedded one is closed and left to
    // the test folder.
    if (server)
        td.db.drop();
    else
        td.db.close();
    QCOMPARE(strayFiles(folder), QStringList());
    QCOMPARE(keptCopies(folder), QStringList());
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
