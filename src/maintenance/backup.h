#pragma once

#include "data/outcome.h"

#include <QString>

#include <functional>

class Td;

// What the main window does around an interactive backup or restore: it is taken
// down before the connection closes and built afresh once the connection is back; the
// please-wait window shows meanwhile, and what the reconnection after a restore found
// (the schema gate's refusal) is told.
struct WindowHooks {
    std::function<void()> takeDown;
    std::function<void()> rebuild;
    Progress progress;
    std::function<void(const Outcome&)> reconnected;
};

// Saves the database into `file` (empty: the ".dbk" file beside the executable)
// through the services manager. The file appears only complete, with its manifest;
// a failure leaves no partial file. Interactive mode (quiet false) shows the
// please-wait window, runs the hooks and reopens the connection; quiet mode leaves
// the connection closed. True on success.
bool BackupDatabase(Td& td, const QString& file, bool quiet, const WindowHooks* hooks = nullptr);

// The helper's part of a backup with a manifest: reads the size of task.countDatabase
// and its tables, runs the backup service of `job` verbose, takes each table's row count
// from the service's report of what it wrote, hashes the file while the service writes
// it, and writes task.manifest. Empty text on success, else the reason.
struct ServiceJob;
struct ManifestTask;
struct ServiceCredentials;
QString RunBackupWithManifest(const ServiceJob& job, const ManifestTask& task, const ServiceCredentials& credentials,
                              const std::function<void(const QString&)>& line);

// Lets the schema gate save a version-310 database to SchemaSafetyBackupFile() before
// refusing it (Td::saveOldSchema). Every program calls it once at start.
void InstallSchemaSafetyBackup();

// Replaces the database with the content of `file`. A restore that the free space
// cannot hold is refused first. The backup is restored into a new database and
// checked; the database in use changes only when the new one passed, so a failure
// leaves it exactly as it was. A database that no longer opens (left broken) is no
// reason to refuse a valid backup. Interactive mode reconnects
// through ConnectDatabase (the schema gate runs again). True on success.
bool RestoreDatabase(Td& td, const QString& file, bool quiet, const WindowHooks* hooks = nullptr);

// The refusal of a restore on a server while `others` other attachments have the
// database open; nothing has been touched then.
QString OtherWorkstationsRefusal(int others);

// Why the last backup or restore failed (also written to the log); empty after a success.
QString LastMaintenanceError();

// Where the last successful restore kept the database it replaced (a database file
// beside it, or on a server a backup file beside it); empty when there was none.
QString LastReplacedDatabaseCopy();

// Removes what killed backups and restores left beside the database and in the
// backup folder (at start-up; each backup and restore cleans its own folders too).
void RemoveMaintenanceLeftovers(const QString& databaseName);

// Stands in for the free-space query of the restore (a test where no small file system
// can be mounted); an empty probe asks the file system again.
void SetFreeSpaceProbe(std::function<qint64(const QString& folder)> probe);

// Why `file` may not take a backup of the database `databaseName`: it is that database
// (by any spelling or link) or any other Firebird database. Empty when it may.
QString BackupTargetRefusal(const QString& file, const QString& databaseName);
