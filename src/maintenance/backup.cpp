#include "maintenance/backup.h"

#include "data/file_holders.h"
#include "data/log.h"
#include "data/process.h"
#include "data/stop_signals.h"
#include "data/td.h"
#include "db/fbroot.h"
#include "maintenance/credentials.h"
#include "maintenance/location.h"
#include "maintenance/manifest.h"
#include "maintenance/service.h"
#include "maintenance/sidefiles.h"
#include "maintenance/swap.h"
#include "maintenance/verify.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

QString lastError;
QString lastKeptCopy;
std::function<qint64(const QString&)> freeSpaceProbe;

bool fail(const QString& what, const QString& why)
{
    // The password that would have served may sit in a file passed over for its permissions.
    const QString note = IgnoredSettingsFileNote();
    lastError = note.isEmpty() ? why : why + QStringLiteral("; ") + note;
    WriteLog(what + QStringLiteral(": ") + why);
    return false;
}

QString databaseName(const Td& td)
{
    return td.db.databaseName().isEmpty() ? CurrentDatabase : td.db.databaseName();
}

fb::Credentials login(const ServiceCredentials& c)
{
    return {c.user, c.password};
}

// The hard commit before a service run; a commit that fails is rolled back.
void commitTransaction(Td& td)
{
    fb::TransactionGuard(td.db).commitOrRollback();
}

void closeConnection(Td& td)
{
    try {
        td.db.close();
    } catch (const fb::Error& e) {
        // Detached all the same; the service run that follows reports what matters.
        LogError(QStringLiteral("closing ") + td.db.databaseName(), e);
    }
}

// The name the service opens: in-process the alias "QUB" of the private Firebird
// root, pointed at the database now; on a server the name the connection uses. A path
// that databases.conf cannot hold ("#" starts a comment there) is given as it is.
QString serviceDatabase(const DatabaseLocation& loc)
{
    if (loc.remote)
        return loc.database;
    const QString path = QFileInfo(loc.database).absoluteFilePath();
    const bool plain = !path.contains(QLatin1Char('#')) && !path.contains(QLatin1Char('"')) &&
                       !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')) && path == path.trimmed();
    return plain && fbroot::setAlias(QStringLiteral("QUB"), path) ? QStringLiteral("QUB") : loc.database;
}

// The embedded engine lets one process at a time open a database; its words for
// meeting the other one are not the user's.
QString openError(const QString& name, const fb::Error& e)
{
    if (!IsDatabaseInUseError(e.message()))
        return QStringLiteral("cannot open %1: %2").arg(name, e.message());
    const DatabaseLocation loc = LocateDatabase(name);
    QList<FileHolder> holders = loc.remote ? QList<FileHolder>() : ProcessesHolding(loc.database);
    // The batch job that started this helper leaves the database to it: a handle it has
    // was handed down from the program that started the job, which is listed itself.
    const qint64 starter = qEnvironmentVariableIntValue("QUB_HELPER_PARENT");
    holders.removeIf(
        [&](const FileHolder& h) { return starter > 0 && h.pid == starter && h.kind == FileHolder::BatchProgram; });
    const QString who = HoldersInWords(holders);
    return QStringLiteral("the database %1 is in use by another program%2; close it there, or use a Firebird "
                          "server for jobs that run while the desktop program has the database open")
        .arg(name, who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
}

// Bytes free in `folder`; -1 when unknown.
qint64 freeBytes(const QString& folder)
{
    if (freeSpaceProbe)
        return freeSpaceProbe(folder);
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// A restore that would fill the disk is refused before it starts: a disk that stays
// full while a database is replaced can leave neither the old nor the new one.
QString spaceRefusal(const QString& folder, qint64 restored, qint64 kept)
{
    const qint64 free = freeBytes(folder);
    const qint64 needed = restored + kept;
    if (restored < 0 || free < 0 || free >= needed)
        return {};
    const QString keptPart =
        kept > 0 ? QStringLiteral(" and the copy kept of the database it replaces %1 MB").arg(megabytes(kept))
                 : QString();
    return QStringLiteral("not enough free space in %1: the restore needs %2 MB (the restored database %3 MB%4), "
                          "%5 MB are free; nothing was changed")
        .arg(folder, megabytes(needed), megabytes(restored), keptPart, megabytes(free));
}

// A Firebird database starts with its header page: page type 1, and after the common
// page header the page size and the on-disk structure version, whose high bit marks
// Firebird.
bool isFirebirdDatabase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(20);
    if (h.size() < 20 || h.at(0) != 1)
        return false;
    const unsigned pageSize = unsigned(uchar(h.at(16))) | (unsigned(uchar(h.at(17))) << 8);
    const unsigned ods = unsigned(uchar(h.at(18))) | (unsigned(uchar(h.at(19))) << 8);
    return (ods & 0x8000) && pageSize >= 1024 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void keepPrivate(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
}

QString renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// The service writes under a name of its own; the backup and its manifest take the
// chosen name only when complete. The helper that runs the service takes the row counts
// from it and writes the manifest, so that the engine starts once.
QString backupTo(const DatabaseLocation& loc, const QString& name, const QString& file, const ServiceCredentials& creds)
{
    const QFileInfo target(file);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!folderInfo.isWritable())
        return QStringLiteral("the folder %1 cannot be written").arg(folder);
    if (target.isDir())
        return QStringLiteral("%1 is a folder, not a file; give the name of the backup file").arg(file);

    RemoveLeftovers(folder);
    const QString partial = UniqueFileName(folder, target.fileName() + QStringLiteral(".part"), {});
    const QString partialManifest = partial + QStringLiteral(".manifest");
    QString why = RunService({ServiceJob::Action::Backup, loc.serviceManager(), serviceDatabase(loc), partial, false},
                             creds, {partialManifest, name});
    if (why.isEmpty() && QFileInfo(partial).size() <= 0)
        why = QStringLiteral("the service wrote no backup");
    // Backups hold the customers' data: for the owner only.
    keepPrivate(partial);
    if (why.isEmpty() && !QFileInfo::exists(partialManifest))
        why = QStringLiteral("the service helper wrote no manifest");
    keepPrivate(partialManifest);
    // The manifest first: a backup without its new manifest is still judged by the other
    // checks, an old backup with a new manifest would be refused, never misjudged.
    if (why.isEmpty())
        why = renameOver(partialManifest, ManifestFileName(file));
    if (why.isEmpty()) {
        why = renameOver(partial, file);
        if (!why.isEmpty())
            QFile::remove(ManifestFileName(file));
    }
    QFile::remove(partial);
    QFile::remove(partialManifest);
    return why;
}

// A Firebird backup starts with its description record: record type 0, then the
// backup format as a four-byte attribute (type 2, length 4). Anything else (a text, a
// document, an empty file) is no backup at all.
bool looksLikeBackup(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // the service says why it cannot read it
    const QByteArray head = f.read(3);
    return head.size() == 3 && head.at(0) == 0 && head.at(1) == 2 && head.at(2) == 4;
}

// The backup file is there and readable, and agrees with its manifest when it has one.
QString checkBackupFile(const QString& file, std::optional<BackupManifest>* manifest)
{
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a backup file").arg(file);
    if (!info.isFile())
        return QStringLiteral("there is no backup file %1").arg(file);
    if (!info.isReadable())
        return QStringLiteral("the backup file %1 cannot be read").arg(file);
    if (!looksLikeBackup(file))
        return QStringLiteral("%1 is not a backup of this program (not a Firebird backup file)").arg(file);
    QString why;
    *manifest = ReadManifest(file, &why);
    if (!why.isEmpty())
        return why;
    return *manifest ? CheckAgainstManifest(file, **manifest) : QString();
}

// The embedded database: restored into a new file beside it, checked, then swapped in.
QString restoreLocal(const DatabaseLocation& loc, const QString& file, const std::optional<BackupManifest>& manifest,
                     const ServiceCredentials& creds)
{
    // A link to the database stays a link; the file it names is replaced.
    const QString target = QFileInfo::exists(loc.database) ? QFileInfo(loc.database).canonicalFilePath() : loc.database;
    const QFileInfo live(target);
    RemoveLeftovers(live.absolutePath());
    // The replaced database stays under its dated name by a link: the new file is the
    // only space it takes. Without a manifest the restore into the new file is the trial.
    if (manifest) {
        const QString why = spaceRefusal(live.absolutePath(), manifest->databaseSize, 0);
        if (!why.isEmpty())
            return why;
    }
    const RowCounts* counts = manifest ? &manifest->rowCounts : nullptr;
    const QString fresh =
        UniqueFileName(live.absolutePath(), live.fileName() + QStringLiteral(".restore"), QStringLiteral(".fdb"));
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), fresh, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(fresh, login(creds), counts);
    // Asked to end before the swap: the database stays as it was.
    if (why.isEmpty() && StopSignal() != 0)
        why = StoppedBySignalText();
    if (why.isEmpty())
        why = ReplaceDatabaseFile(target, fresh, &lastKeptCopy);
    if (!why.isEmpty())
        QFile::remove(fresh);
    return why;
}

void dropScratch(const DatabaseLocation& loc, const QString& scratch, const ServiceCredentials& creds)
{
    try {
        fb::Connection db;
        db.open(loc.connectionName(scratch), login(creds));
        db.drop();
    } catch (const fb::Error& e) {
        if (QFileInfo::exists(scratch))
            WriteLog(QStringLiteral("The trial database %1 could not be dropped: %2").arg(scratch, e.message()));
    }
}

// Replacing a server's database under another workstation fails, or worse: refused
// while any attachment but the one asking is open. The service login counts them (a
// seller's login would see only its own); this program's own has closed before.
QString otherWorkstationsCheck(const DatabaseLocation& loc, const ServiceCredentials& creds)
{
    try {
        fb::Connection db;
        db.open(loc.connectionName(loc.database), login(creds));
        fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                               "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
        const int others = c.next() ? c.value(0).toInt() : 0;
        return others > 0 ? OtherWorkstationsRefusal(others) : QString();
    } catch (const fb::Error& e) {
        // A database that cannot be opened (shut down by a broken restore, damaged) has no
        // one else working in it; the restore's own steps deal with it.
        WriteLog(QStringLiteral("Cannot count the attachments of %1: %2").arg(loc.database, e.message()));
        return {};
    }
}

// Brings back the live database from the backup taken just before it was replaced. A
// restore that broke off leaves its database shut down: online first, so that it can
// be replaced, and online again after.
QString undoOnServer(const DatabaseLocation& loc, const QString& saved, const RowCounts& liveCounts,
                     const ServiceCredentials& creds)
{
    const ServiceJob online{ServiceJob::Action::Online, loc.serviceManager(), loc.database, QStringLiteral("-"), false};
    RunService(online, creds);
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), loc.database, saved, true}, creds);
    RunService(online, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), &liveCounts);
    return why;
}

// The live database on a server as it is before the restore: its rows, to undo to,
// and its size, for the copy kept of it. Empty text when it reads, else the reason.
QString readServerDatabase(const DatabaseLocation& loc, const ServiceCredentials& creds, RowCounts* counts,
                           qint64* size)
{
    try {
        fb::Connection db;
        db.open(loc.connectionName(loc.database), login(creds));
        *counts = CountTableRows(db);
        *size = DatabaseBytes(db);
        return {};
    } catch (const fb::Error& e) {
        return e.message();
    }
}

qint64 restoredBytes(const QString& connectionName, const ServiceCredentials& creds)
{
    try {
        fb::Connection db;
        db.open(connectionName, login(creds));
        return DatabaseBytes(db);
    } catch (const fb::Error&) {
        return -1;
    }
}

// A server's files cannot be renamed from here: the backup proves itself by a trial
// restore into a scratch database beside the live one first, and only then replaces it.
// The live database is saved beside it before that final step, which is undone from
// there when it fails; the saved file stays as the copy of the replaced database. A
// live database that can be neither read nor saved (left broken) is replaced all the
// same: a valid backup is what brings the shop's data back then.
QString restoreOnServer(const DatabaseLocation& loc, const QString& name, const QString& serverPath,
                        const QString& file, const std::optional<BackupManifest>& manifest,
                        const ServiceCredentials& creds)
{
    const QFileInfo live(serverPath);
    const QString folder = live.absolutePath();
    // Where the server's folder is this machine's, it is looked after like a local one.
    const bool visible = QFileInfo(folder).isDir();
    if (visible)
        RemoveLeftovers(folder);

    RowCounts liveCounts;
    qint64 liveSize = 0;
    QString unreadable = readServerDatabase(loc, creds, &liveCounts, &liveSize);
    const ServiceJob online{ServiceJob::Action::Online, loc.serviceManager(), loc.database, QStringLiteral("-"), false};
    if (!unreadable.isEmpty()) {
        // A restore that broke off leaves its database shut down.
        RunService(online, creds);
        unreadable = readServerDatabase(loc, creds, &liveCounts, &liveSize);
    }
    const qint64 keptSize = unreadable.isEmpty() ? liveSize : 0;
    QString why;
    if (visible && manifest)
        why = spaceRefusal(folder, manifest->databaseSize, keptSize);
    if (!why.isEmpty())
        return why;

    const RowCounts* counts = manifest ? &manifest->rowCounts : nullptr;
    const QString scratch =
        UniqueFileName(live.absolutePath(), live.completeBaseName() + QStringLiteral(".trial"), QStringLiteral(".fdb"));
    why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), scratch, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(scratch), login(creds), counts);
    const qint64 trialSize = why.isEmpty() ? restoredBytes(loc.connectionName(scratch), creds) : -1;
    dropScratch(loc, scratch, creds);
    if (!why.isEmpty())
        return QStringLiteral("the trial restore failed: ") + why;
    if (visible && !manifest)
        why = spaceRefusal(folder, trialSize, keptSize);
    if (why.isEmpty() && StopSignal() != 0)
        why = StoppedBySignalText();
    if (!why.isEmpty())
        return why;

    QString saved = KeptCopyName(serverPath) + QStringLiteral(".dbk");
    why = RunService({ServiceJob::Action::Backup, loc.serviceManager(), loc.database, saved, false}, creds);
    if (!why.isEmpty()) {
        if (visible)
            QFile::remove(saved);
        if (unreadable.isEmpty())
            return QStringLiteral("cannot save the database before replacing it: ") + why;
        WriteLog(QStringLiteral("The database %1 can be neither read (%2) nor saved (%3); the backup %4 replaces it")
                     .arg(name, unreadable, why, file));
        saved.clear();
    } else if (visible) {
        keepPrivate(saved);
    }
    // The last moment to stop: the step over the database, once begun, finishes.
    if (StopSignal() != 0) {
        if (visible && !saved.isEmpty())
            QFile::remove(saved);
        return StoppedBySignalText();
    }

    // A database left broken is put aside rather than restored over: the server was seen
    // to fail the restore over such a file with the very backup its trial restore had just
    // read ("expected backup description record"), while a restore into a new file works.
    // The broken file stays as the kept copy; where it cannot be moved (a remote server,
    // another owner) the restore replaces it.
    QString brokenKept;
    if (saved.isEmpty() && visible) {
        brokenKept = KeptCopyName(serverPath);
        if (QFile::rename(serverPath, brokenKept)) {
            keepPrivate(brokenKept);
            WriteLog(QStringLiteral("The unreadable database %1 is kept as %2").arg(serverPath, brokenKept));
        } else {
            brokenKept.clear();
        }
    }
    why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), loc.database, file, brokenKept.isEmpty()},
                     creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), counts);
    const QString command = QStringLiteral("qubctl restore --database %1 ").arg(name);
    if (why.isEmpty()) {
        lastKeptCopy = saved.isEmpty() ? brokenKept : saved;
        // One kept copy, the newest.
        if (visible && !lastKeptCopy.isEmpty())
            RemoveOlderKeptCopies(serverPath, lastKeptCopy);
        return {};
    }
    if (saved.isEmpty())
        return QStringLiteral("the restore over the unreadable database failed (%1)%2; restore a backup in its place "
                              "with: %3BACKUP_FILE")
            .arg(why,
                 brokenKept.isEmpty() ? QString() : QStringLiteral("; the unreadable file is kept as ") + brokenKept,
                 command);
    // A restore refused at its start (someone opened the database meanwhile) has left it
    // as it was: it is not replaced by its own copy then.
    if (unreadable.isEmpty() &&
        CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), &liveCounts).isEmpty()) {
        if (visible)
            RemoveOlderKeptCopies(serverPath, saved);
        return QStringLiteral("the restore over the database failed (%1); the database was not changed").arg(why);
    }
    const QString undo = undoOnServer(loc, saved, liveCounts, creds);
    if (undo.isEmpty()) {
        if (visible)
            RemoveOlderKeptCopies(serverPath, saved);
        return QStringLiteral("the restore over the database failed (%1); the database was put back as it was "
                              "from %2 and is online again")
            .arg(why, saved);
    }
    return QStringLiteral("the restore over the database failed (%1) and putting it back failed too (%2); the shop's "
                          "data is in the backup file %3 on the server; restore it with: %4%3")
        .arg(why, undo, saved, command);
}

// The file of a server database, to put the scratch database beside it; the alias
// tells only the server.
QString serverFilePath(Td& td, const DatabaseLocation& loc, const QString& name, const ServiceCredentials& creds,
                       QString* why)
{
    const QString sql = QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
    try {
        if (td.db.isOpen()) {
            fb::Cursor c = td.db.query(sql);
            if (c.next())
                return c.value(0).toString().trimmed();
        } else {
            fb::Connection db;
            db.open(name, login(creds));
            fb::Cursor c = db.query(sql);
            if (c.next())
                return c.value(0).toString().trimmed();
        }
    } catch (const fb::Error& e) {
        if (loc.database.startsWith(QLatin1Char('/')))
            return loc.database;
        *why = QStringLiteral("cannot find the file of %1: %2").arg(name, e.message());
    }
    return {};
}

} // namespace

QString RunBackupWithManifest(const ServiceJob& job, const ManifestTask& task, const ServiceCredentials& credentials,
                              const std::function<void(const QString&)>& line)
{
    const auto countError = [&](const fb::Error& e) {
        return QStringLiteral("cannot read the tables of %1: %2").arg(task.countDatabase, e.message());
    };
    // The connection stays open during the service run: the engine then keeps the
    // database open instead of closing it and opening it again for the service.
    fb::Connection db;
    qint64 databaseSize = -1;
    QStringList tables;
    try {
        db.open(task.countDatabase, login(credentials));
        databaseSize = DatabaseBytes(db);
        tables = CountedTables(db);
        db.commit();
    } catch (const fb::Error& e) {
        return db.isOpen() ? countError(e) : openError(task.countDatabase, e);
    }
    // The rows are the ones the service reports having written, from its own snapshot:
    // exactly what the backup holds, and no second reading of every table.
    ServiceJob verbose = job;
    verbose.verbose = true;
    BackupOutputCounts output;
    FollowingHash hash(job.backupFile);
    QString why;
    try {
        RunServiceHere(verbose, credentials, [&](const QString& text) {
            if (!output.take(text))
                line(text);
        });
    } catch (const std::exception& e) {
        why = ErrorText(e);
    }
    if (why.isEmpty() && QFileInfo(job.backupFile).size() <= 0)
        why = QStringLiteral("the service wrote no backup");
    RowCounts counts;
    if (why.isEmpty())
        why = output.countsOf(tables, &counts);
    qint64 size = 0;
    QByteArray sha;
    if (why.isEmpty())
        why = hash.finish(&size, &sha);
    return why.isEmpty() ? WriteManifest(task.manifest, size, sha, counts, databaseSize) : why;
}

QString OtherWorkstationsRefusal(int others)
{
    const QString count = others == 1 ? QStringLiteral("1 връзка") : QStringLiteral("%1 връзки").arg(others);
    return QStringLiteral("Възстановяването е отказано: базата данни е отворена още на други работни места (%1). "
                          "Затворете програмата на тях и опитайте отново; базата данни не е променяна.")
        .arg(count);
}

QString LastMaintenanceError()
{
    return lastError;
}

QString LastReplacedDatabaseCopy()
{
    return lastKeptCopy;
}

QString BackupTargetRefusal(const QString& file, const QString& databaseName)
{
    const DatabaseLocation loc = LocateDatabase(databaseName);
    for (const QString& path : {file, ManifestFileName(file)}) {
        if ((!loc.remote && sameFile(path, loc.database)) || isFirebirdDatabase(path))
            return QStringLiteral("%1 is a database; a backup never replaces one").arg(path);
    }
    return {};
}

bool BackupDatabase(Td& td, const QString& fileName, bool quiet, const WindowHooks* hooks)
{
    lastError.clear();
    const QString file = fileName.isEmpty() ? DefaultBackupFile() : fileName;
    const QString name = databaseName(td);
    // Refused before anything is closed or taken down: nothing is touched.
    const QString refusal = BackupTargetRefusal(file, name);
    if (!refusal.isEmpty())
        return fail(QStringLiteral("Backup failed : ") + file, refusal);
    if (!quiet) {
        // The window goes first: a please-wait window shown over it would go with it.
        if (hooks && hooks->takeDown)
            hooks->takeDown();
        if (hooks && hooks->progress)
            hooks->progress(QStringLiteral("Архивирам базата ..."));
    }
    const DatabaseLocation loc = LocateDatabase(name);
    const ServiceCredentials creds = LoadServiceCredentials();
    commitTransaction(td);
    // A helper that a killed run left finishing gets a moment before anyone is blamed.
    if (!loc.remote && !td.db.isOpen())
        WaitForOrphanedHelpers(loc.database);
    closeConnection(td);
    const QString why = backupTo(loc, name, file, creds);
    const bool ok = why.isEmpty() || fail(QStringLiteral("Backup failed : ") + file, why);

    if (!quiet) {
        try {
            td.db.open(name, td.credentials());
        } catch (const fb::Error& e) {
            // The rebuilt window reports the closed connection at its first statement.
            LogError(QStringLiteral("reopening ") + name, e);
        }
        if (hooks && hooks->rebuild)
            hooks->rebuild();
        if (hooks && hooks->progress)
            hooks->progress({});
    }
    return ok;
}

bool RestoreDatabase(Td& td, const QString& fileName, bool quiet, const WindowHooks* hooks)
{
    lastError.clear();
    lastKeptCopy.clear();
    const QString file = fileName.isEmpty() ? DefaultBackupFile() : fileName;
    if (!quiet) {
        // The window goes first: a please-wait window shown over it would go with it.
        if (hooks && hooks->takeDown)
            hooks->takeDown();
        if (hooks && hooks->progress)
            hooks->progress(QStringLiteral("Възстановявам базата ..."));
    }
    const QString name = databaseName(td);
    const DatabaseLocation loc = LocateDatabase(name);
    const ServiceCredentials creds = LoadServiceCredentials();
    std::optional<BackupManifest> manifest;
    QString why = checkBackupFile(file, &manifest);
    QString serverPath;
    if (why.isEmpty() && loc.remote) {
        serverPath = serverFilePath(td, loc, name, creds, &why);
        if (why.isEmpty() && serverPath.isEmpty())
            why = QStringLiteral("cannot find the file of %1").arg(name);
    }
    commitTransaction(td);
    closeConnection(td);
    if (why.isEmpty() && loc.remote)
        why = otherWorkstationsCheck(loc, creds);
    if (why.isEmpty())
        why = loc.remote ? restoreOnServer(loc, name, serverPath, file, manifest, creds)
                         : restoreLocal(loc, file, manifest, creds);
    const bool ok = why.isEmpty() || fail(QStringLiteral("Restore database failed: ") + file, why);
    if (ok && !lastKeptCopy.isEmpty())
        WriteLog(
            QStringLiteral("Restore database done: %1; the replaced database is kept as %2").arg(file, lastKeptCopy));

    if (!quiet) {
        const Outcome reconnected = td.ConnectDatabase(name);
        if (hooks && hooks->reconnected)
            hooks->reconnected(reconnected);
        if (hooks && hooks->rebuild)
            hooks->rebuild();
        if (hooks && hooks->progress)
            hooks->progress({});
    }
    return ok;
}

void RemoveMaintenanceLeftovers(const QString& databaseName)
{
    const DatabaseLocation loc = LocateDatabase(databaseName);
    const QString backups = QFileInfo(BackupFolder()).absoluteFilePath();
    if (!loc.remote) {
        const QString folder = QFileInfo(loc.database).absolutePath();
        RemoveLeftovers(folder);
        if (folder == backups)
            return;
    }
    RemoveLeftovers(backups);
}

void SetFreeSpaceProbe(std::function<qint64(const QString&)> probe)
{
    freeSpaceProbe = std::move(probe);
}

void InstallSchemaSafetyBackup()
{
    Td::saveOldSchema = [](Td& td) { return BackupDatabase(td, SchemaSafetyBackupFile(), true); };
}
