#include "maintenance/backup.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/process.h"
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

namespace {

QString lastError;
QString lastKeptCopy;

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
    } catch (const fb::Error&) {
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
    if (e.message().contains(QLatin1String("already opened with engine instance")))
        return QStringLiteral("the database %1 is in use by another program (the desktop program has it "
                              "open); close it, or use a Firebird server for jobs that run while it is open")
            .arg(name);
    return QStringLiteral("cannot open %1: %2").arg(name, e.message());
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

RowCounts countRows(Td& td, const QString& name, const ServiceCredentials& creds)
{
    if (td.db.isOpen())
        return CountTableRows(td.db);
    fb::Connection db;
    try {
        db.open(name, login(creds));
    } catch (const fb::Error& e) {
        throw fb::Error(openError(name, e));
    }
    return CountTableRows(db);
}

QString renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// The service writes under a name of its own; the backup and its manifest take the
// chosen name only when complete.
QString backupTo(const DatabaseLocation& loc, const QString& file, const RowCounts& counts,
                 const ServiceCredentials& creds)
{
    const QFileInfo target(file);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!folderInfo.isWritable())
        return QStringLiteral("the folder %1 cannot be written").arg(folder);
    if (target.isDir())
        return QStringLiteral("%1 is a folder").arg(file);

    RemoveLeftovers(folder);
    const QString partial = UniqueFileName(folder, target.fileName() + QStringLiteral(".part"), {});
    const QString partialManifest = partial + QStringLiteral(".manifest");
    QString why =
        RunService({ServiceJob::Action::Backup, loc.serviceManager(), serviceDatabase(loc), partial, false}, creds);
    if (why.isEmpty() && QFileInfo(partial).size() <= 0)
        why = QStringLiteral("the service wrote no backup");
    // Backups hold the customers' data: for the owner only.
    keepPrivate(partial);
    if (why.isEmpty())
        why = WriteManifest(partial, partialManifest, counts);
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

// The backup file is there and readable, and agrees with its manifest when it has one.
QString checkBackupFile(const QString& file, std::optional<BackupManifest>* manifest)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("there is no backup file %1").arg(file);
    if (!info.isReadable())
        return QStringLiteral("the backup file %1 cannot be read").arg(file);
    QString why;
    *manifest = ReadManifest(file, &why);
    if (!why.isEmpty())
        return why;
    return *manifest ? CheckAgainstManifest(file, **manifest) : QString();
}

// The embedded database: restored into a new file beside it, checked, then swapped in.
QString restoreLocal(const DatabaseLocation& loc, const QString& file, const RowCounts* counts,
                     const ServiceCredentials& creds)
{
    // A link to the database stays a link; the file it names is replaced.
    const QString target = QFileInfo::exists(loc.database) ? QFileInfo(loc.database).canonicalFilePath() : loc.database;
    const QFileInfo live(target);
    RemoveLeftovers(live.absolutePath());
    const QString fresh =
        UniqueFileName(live.absolutePath(), live.fileName() + QStringLiteral(".restore"), QStringLiteral(".fdb"));
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), fresh, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(fresh, login(creds), counts);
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
        return QStringLiteral("cannot see who has %1 open: %2").arg(loc.database, e.message());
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

// A server's files cannot be renamed from here: the backup proves itself by a trial
// restore into a scratch database beside the live one first, and only then replaces it.
// The live database is saved beside it before that final step, which is undone from
// there when it fails; the saved file stays as the copy of the replaced database.
QString restoreOnServer(const DatabaseLocation& loc, const QString& serverPath, const QString& file,
                        const RowCounts* counts, const ServiceCredentials& creds)
{
    const QFileInfo live(serverPath);
    const QString scratch =
        UniqueFileName(live.absolutePath(), live.completeBaseName() + QStringLiteral(".trial"), QStringLiteral(".fdb"));
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), scratch, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(scratch), login(creds), counts);
    dropScratch(loc, scratch, creds);
    if (!why.isEmpty())
        return QStringLiteral("the trial restore failed: ") + why;

    RowCounts liveCounts;
    try {
        fb::Connection db;
        db.open(loc.connectionName(loc.database), login(creds));
        liveCounts = CountTableRows(db);
    } catch (const fb::Error& e) {
        return QStringLiteral("cannot count the rows of %1: %2").arg(loc.database, e.message());
    }
    const QString saved = KeptCopyName(serverPath) + QStringLiteral(".dbk");
    why = RunService({ServiceJob::Action::Backup, loc.serviceManager(), loc.database, saved, false}, creds);
    if (!why.isEmpty())
        return QStringLiteral("cannot save the database before replacing it: ") + why;

    why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), loc.database, file, true}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), counts);
    if (why.isEmpty()) {
        lastKeptCopy = saved;
        // Where the server's folder is this machine's, older copies go.
        if (QFileInfo::exists(saved))
            RemoveOlderKeptCopies(serverPath, saved);
        return {};
    }
    // A restore refused at the start (someone opened the database meanwhile) has left it
    // as it was: it is not replaced by its own copy then.
    if (CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), &liveCounts).isEmpty())
        return QStringLiteral("the restore over the database failed (%1); the database was not changed").arg(why);
    const QString undo = undoOnServer(loc, saved, liveCounts, creds);
    if (undo.isEmpty())
        return QStringLiteral("the restore over the database failed (%1); the database was put back as it was "
                              "from %2 and is online again")
            .arg(why, saved);
    return QStringLiteral("the restore over the database failed (%1) and putting it back failed too (%2); the shop's "
                          "data is in the backup file %3 on the server")
        .arg(why, undo, saved);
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
        ShowSplash(QStringLiteral("Архивирам базата ..."));
    }
    const DatabaseLocation loc = LocateDatabase(name);
    const ServiceCredentials creds = LoadServiceCredentials();
    commitTransaction(td);
    QString why;
    RowCounts counts;
    try {
        counts = countRows(td, name, creds);
    } catch (const fb::Error& e) {
        why = e.message().startsWith(QLatin1String("the database ")) ||
                      e.message().startsWith(QLatin1String("cannot open "))
                  ? e.message()
                  : QStringLiteral("cannot count the rows of %1: %2").arg(name, e.message());
    }
    closeConnection(td);
    if (why.isEmpty())
        why = backupTo(loc, file, counts, creds);
    const bool ok = why.isEmpty() || fail(QStringLiteral("Backup failed : ") + file, why);

    if (!quiet) {
        try {
            td.db.open(name, td.credentials());
        } catch (const fb::Error&) {
        }
        if (hooks && hooks->rebuild)
            hooks->rebuild();
        HideSplash();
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
        ShowSplash(QStringLiteral("Възстановявам базата ..."));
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
    if (why.isEmpty()) {
        const RowCounts* counts = manifest ? &manifest->rowCounts : nullptr;
        why =
            loc.remote ? restoreOnServer(loc, serverPath, file, counts, creds) : restoreLocal(loc, file, counts, creds);
    }
    const bool ok = why.isEmpty() || fail(QStringLiteral("Restore database failed: ") + file, why);
    if (ok && !lastKeptCopy.isEmpty())
        WriteLog(
            QStringLiteral("Restore database done: %1; the replaced database is kept as %2").arg(file, lastKeptCopy));

    if (!quiet) {
        td.ConnectDatabase(name);
        if (hooks && hooks->rebuild)
            hooks->rebuild();
    }
    HideSplash();
    return ok;
}

void InstallSchemaSafetyBackup()
{
    Td::saveOldSchema = [](Td& td) { return BackupDatabase(td, SchemaSafetyBackupFile(), true); };
}
