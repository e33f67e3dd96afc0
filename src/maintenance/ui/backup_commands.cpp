/*
 * Runs the backup, restore and cleanup menu commands. Each asks the user through ui() for a file
 * or for choices, hands the work to the maintenance layer with the caller's takeDown and rebuild
 * callbacks packed into WindowHooks, and reports the outcome in a message. A file name from a
 * dialog passes through withDefaultExtension, so a name typed without a suffix gains ".dbk". A
 * failure message gets LastMaintenanceError appended by withReason. After a restore, the message
 * also names the kept previous database when LastReplacedDatabaseCopy is not empty.
 */
#include "maintenance/ui/backup_commands.h"

#include "data/interaction.h"
#include "data/process.h"
#include "data/td.h"
#include "maintenance/backup.h"
#include "maintenance/sidefiles.h"
#include "maintenance/ui/form_cleanup.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kFilter = QStringLiteral("Backup files (*.dbk)");

// The dialogs' default extension: added when the user typed none.
QString withDefaultExtension(const QString& file, bool mustExist)
{
    // A name that already has any suffix, ".dbk" or another, is used as typed.
    if (!QFileInfo(file).suffix().isEmpty())
        return file;
    const QString withDbk = file + QStringLiteral(".dbk");
    // When opening, an existing file without a suffix is taken as typed unless a ".dbk" file of
    // the same name also exists, which then wins. For example, if "a" exists and "a.dbk" does not,
    // the result is "a"; otherwise it is "a.dbk".
    if (mustExist && QFileInfo::exists(file) && !QFileInfo::exists(withDbk))
        return file;
    return withDbk;
}

// The failure with its cause on a line of its own.
QString withReason(const QString& message)
{
    const QString why = LastMaintenanceError();
    // With no recorded cause the message stands alone.
    return why.isEmpty() ? message : message + QLatin1Char('\n') + why;
}

} // namespace

void BackupDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild)
{
    // The proposal is the current minute in the form yyyy_MM_dd_HH_mm, so proposed names sort by
    // time.
    const QString proposed = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm"));
    QString file = ui().saveFileName(QStringLiteral("Please enter backup file name"), kFilter,
                                     ArchiveFolder() + QLatin1Char('/') + proposed);
    if (file.isEmpty())
        return;
    const QString typed = file;
    file = withDefaultExtension(file, false);
    // The dialog asked about the name as typed; the name with the extension is asked here.
    if (file != typed && QFileInfo::exists(file) &&
        !ui().question(QStringLiteral("Файлът %1 вече съществува.\nДа бъде ли заменен?").arg(file)))
        return;
    // The target is checked against the open connection's database, or against CurrentDatabase
    // when the connection has no name. A refusal ends the command before any backup starts.
    const QString refusal =
        BackupTargetRefusal(file, td.db.databaseName().isEmpty() ? CurrentDatabase : td.db.databaseName());
    if (!refusal.isEmpty()) {
        ui().message(QStringLiteral("Backup failed : ") + file +
                     QStringLiteral("\nФайлът е база данни; архив не се записва върху база данни."));
        return;
    }
    // The hooks let the maintenance layer take down and rebuild the main window around the closed
    // connection, show progress and report outcomes through Tell.
    const WindowHooks hooks{takeDown, rebuild, ShowProgress, [](const Outcome& o) { Tell(o); }};
    if (BackupDatabase(td, file, false, &hooks))
        ui().message(QStringLiteral("Backup created : ") + file);
    else
        ui().message(withReason(QStringLiteral("Backup failed : ") + file));
}

void RestoreDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild)
{
    QString file = ui().openFileName(QStringLiteral("Please select backup file"), kFilter, ArchiveFolder());
    if (file.isEmpty())
        return;
    file = withDefaultExtension(file, true);
    const WindowHooks hooks{takeDown, rebuild, ShowProgress, [](const Outcome& o) { Tell(o); }};
    // LastReplacedDatabaseCopy is read only after a successful restore; when it is empty, no kept
    // copy is named.
    if (!RestoreDatabase(td, file, false, &hooks))
        ui().message(withReason(QStringLiteral("Restore database failed")));
    else if (LastReplacedDatabaseCopy().isEmpty())
        ui().message(QStringLiteral("Restore database done"));
    else
        ui().message(QStringLiteral("Restore database done\nПредишната база данни е запазена като ") +
                     LastReplacedDatabaseCopy());
}

void CleanupDatabaseCommand(Td& td, const std::function<void()>& takeDown, const std::function<void()>& rebuild)
{
    // A tool window of its own, centred on the screen: it outlives the main window,
    // which the work on closing takes down.
    TformCleanup form(td);
    // exec returns when the user closes the dialog. Only then does finish ask for confirmation and
    // delete, so nothing changes while the list is open.
    form.exec();
    form.finish(takeDown, rebuild);
}
