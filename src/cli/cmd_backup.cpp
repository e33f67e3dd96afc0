#include "cli/commands.h"

#include "data/log.h"
#include "data/process.h"
#include "data/stop_signals.h"
#include "data/td.h"
#include "db/fb.h"
#include "maintenance/backup.h"
#include "maintenance/credentials.h"
#include "maintenance/service.h"

#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The database connection takes its user and password from ISC_USER and ISC_PASSWORD
// when a server asks for them; the services use ServerUser and ServerPassword.
int backup(const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        return Fail(QStringLiteral("usage: backup [--database DB] [--overwrite] FILE"));
    const QString file = cl.positional.first();
    CurrentDatabase = DatabaseOption(cl);
    InstallStopSignals();
    fb::KeepConnectionsOnStopSignals();
    const QString refusal = BackupTargetRefusal(file, CurrentDatabase);
    if (!refusal.isEmpty())
        return Fail(QStringLiteral("Backup failed : %1: %2").arg(file, refusal));
    if (QFileInfo(file).isDir())
        return Fail(QStringLiteral("Backup failed : %1: it is a folder, not a file; give the name of the backup file")
                        .arg(file));
    // A batch job cannot be asked before a file is replaced: it has to say so.
    if (QFileInfo::exists(file) && !cl.has(QStringLiteral("--overwrite")))
        return Fail(QStringLiteral("Backup failed : %1: the file exists; add --overwrite to replace it").arg(file));
    Td td;
    if (!BackupDatabase(td, file, true))
        return Fail(QStringLiteral("Backup failed : %1: %2").arg(file, LastMaintenanceError()));
    std::printf("%s\n", QStringLiteral("Backup created : %1").arg(file).toUtf8().constData());
    return 0;
}

int restore(const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        return Fail(QStringLiteral("usage: restore [--database DB] FILE"));
    const QString file = cl.positional.first();
    CurrentDatabase = DatabaseOption(cl);
    InstallStopSignals();
    fb::KeepConnectionsOnStopSignals();
    Td td;
    if (!RestoreDatabase(td, file, true))
        return Fail(QStringLiteral("Restore database failed: %1").arg(LastMaintenanceError()));
    std::printf("Restore database done\n");
    if (!LastReplacedDatabaseCopy().isEmpty())
        std::printf(
            "%s\n",
            QStringLiteral("The replaced database is kept as %1").arg(LastReplacedDatabaseCopy()).toUtf8().constData());
    return 0;
}

// The helper that backup and restore start: one service run with this process's
// engine.
int service(const CommandLine& cl)
{
    const QString action = cl.positional.value(0);
    if (cl.positional.size() != 2 ||
        (action != QLatin1String("backup") && action != QLatin1String("restore") && action != QLatin1String("online")))
        return Fail(
            QStringLiteral("usage: service backup|restore|online --server SERVICE_MGR --database DB [--replace] "
                           "[--manifest MANIFEST --count DB] FILE"));
    // The program that started this run decides when it stops: a signal to the whole
    // group (Ctrl+C, a session's end) must not break a restore over a database halfway.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_IGN);
    // Nobody would use the result once the program that started this run is gone (killed):
    // the helper ends with it instead of holding the database for seconds.
    const qint64 parent = qEnvironmentVariableIntValue("QUB_HELPER_PARENT");
    if (parent > 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pid_t(parent))
            ::_exit(1);
    }
    ServiceJob job;
    job.action = action == QLatin1String("backup")   ? ServiceJob::Action::Backup
                 : action == QLatin1String("online") ? ServiceJob::Action::Online
                                                     : ServiceJob::Action::Restore;
    job.serviceManager = cl.option(QStringLiteral("--server"), QStringLiteral("service_mgr"));
    job.database = cl.option(QStringLiteral("--database"));
    job.backupFile = cl.positional.at(1);
    // What the engine writes here (a backup and its parts) is for the owner only.
    ::umask(077);
    job.replace = cl.has(QStringLiteral("--replace"));
    const ManifestTask task{cl.option(QStringLiteral("--manifest")), cl.option(QStringLiteral("--count"))};
    const auto print = [](const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    int status = 0;
    if (job.action == ServiceJob::Action::Backup && !task.manifest.isEmpty()) {
        const QString why = RunBackupWithManifest(job, task, LoadServiceCredentials(), print);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s\n", why.toUtf8().constData());
            status = 1;
        }
        return status; // main closes the engine
    }
    try {
        RunServiceHere(job, LoadServiceCredentials(), print);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", ErrorText(e).toUtf8().constData());
        status = 1;
    }
    return status; // main closes the engine
}

const bool registered = [] {
    RegisterCommand(QStringLiteral("backup"),
                    {.usage = QStringLiteral("backup [--database DB] [--overwrite] FILE\n"
                                             "                                  saves the database into a backup file"),
                     .valueOptions = {QStringLiteral("--database")},
                     .flagOptions = {QStringLiteral("--overwrite")},
                     .maxPositional = 1,
                     .run = backup,
                     .needsGui = false});
    RegisterCommand(QStringLiteral("restore"),
                    {.usage = QStringLiteral("restore [--database DB] FILE     replaces the database with a backup, "
                                             "only once the backup restored and checked"),
                     .valueOptions = {QStringLiteral("--database")},
                     .flagOptions = {},
                     .maxPositional = 1,
                     .run = restore,
                     .needsGui = false});
    RegisterCommand(
        QStringLiteral("service"),
        {.usage = QStringLiteral("service backup|restore ...        one run of a Firebird service (used by backup "
                                 "and restore)"),
         .valueOptions = {QStringLiteral("--server"), QStringLiteral("--database"), QStringLiteral("--manifest"),
                          QStringLiteral("--count")},
         .flagOptions = {QStringLiteral("--replace")},
         .maxPositional = 2,
         .run = service,
         .needsGui = false});
    return true;
}();

} // namespace
