#include "maintenance/backup.h"

#include "data/process.h"
#include "data/interaction.h"
#include "data/log.h"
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

namespace {

QString lastError;

bool fail(const QString& what, const QString& why)
{
    lastError = why;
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
// root, pointed at the database now; on a server the name the connection uses.
QString serviceDatabase(const DatabaseLocation& loc)
{
    if (loc.remote)
        return loc.database;
    return fbroot::setAlias(QStringLiteral("QUB"), loc.database) ? QStringLiteral("QUB") : loc.database;
}

RowCounts countRows(Td& td, const QString& name, const ServiceCredentials& creds)
{
    if (td.db.isOpen())
        return CountTableRows(td.db);
    fb::Connection db;
    db.open(name, login(creds));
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
QString backupTo(const DatabaseLocation& loc, const QString& file, const RowCounts& counts, const ServiceCredentials& creds)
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

    const QString partial = UniqueFileName(folder, target.fileName() + QStringLiteral(".part-"), {});
    const QString partialManifest = partial + QStringLiteral(".manifest");
    QString why = RunService({ServiceJob::Action::Backup, loc.serviceManager(), serviceDatabase(loc), partial, false}, creds);
    if (why.isEmpty() && QFileInfo(partial).size() <= 0)
        why = QStringLiteral("the service wrote no backup");
    if (why.isEmpty())
        why = WriteManifest(partial, partialManifest, counts);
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
    const QString fresh = UniqueFileName(live.absolutePath(), live.fileName() + QStringLiteral(".restore-"), QStringLiteral(".fdb"));
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), fresh, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(fresh, login(creds), counts);
    if (why.isEmpty())
        why = ReplaceDatabaseFile(target, fresh);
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

// A server's files cannot be renamed from here: the backup proves itself by a trial
// restore into a scratch database beside the live one first, and only then replaces it.
QString restoreOnServer(const DatabaseLocation& loc, const QString& serverPath, const QString& file,
                        const RowCounts* counts, const ServiceCredentials& creds)
{
    const QFileInfo live(serverPath);
    const QString scratch = UniqueFileName(live.absolutePath(), live.completeBaseName() + QStringLiteral(".trial-"), QStringLiteral(".fdb"));
    QString why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), scratch, file, false}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(scratch), login(creds), counts);
    dropScratch(loc, scratch, creds);
    if (!why.isEmpty())
        return QStringLiteral("the trial restore failed: ") + why;
    why = RunService({ServiceJob::Action::Restore, loc.serviceManager(), loc.database, file, true}, creds);
    if (why.isEmpty())
        why = CheckRestoredDatabase(loc.connectionName(loc.database), login(creds), counts);
    return why;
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

QString LastMaintenanceError()
{
    return lastError;
}

bool BackupDatabase(Td& td, const QString& fileName, bool quiet, const WindowHooks* hooks)
{
    lastError.clear();
    const QString file = fileName.isEmpty() ? DefaultBackupFile() : fileName;
    if (!quiet) {
        // The window goes first: a please-wait window shown over it would go with it.
        if (hooks && hooks->takeDown)
            hooks->takeDown();
        ShowSplash(QStringLiteral("Архивирам базата ..."));
    }
    const QString name = databaseName(td);
    const DatabaseLocation loc = LocateDatabase(name);
    const ServiceCredentials creds = LoadServiceCredentials();
    commitTransaction(td);
    QString why;
    RowCounts counts;
    try {
        counts = countRows(td, name, creds);
    } catch (const fb::Error& e) {
        why = QStringLiteral("cannot count the rows of %1: %2").arg(name, e.message());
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
    if (why.isEmpty()) {
        const RowCounts* counts = manifest ? &manifest->rowCounts : nullptr;
        why = loc.remote ? restoreOnServer(loc, serverPath, file, counts, creds) : restoreLocal(loc, file, counts, creds);
    }
    const bool ok = why.isEmpty() || fail(QStringLiteral("Restore database failed: ") + file, why);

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
