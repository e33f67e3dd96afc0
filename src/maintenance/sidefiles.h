#pragma once

#include <QString>

// The maintenance files beside the executable, named like it: the default backup
// ".dbk" and the schema gate's safety backup ".310". Tests move them elsewhere.
QString DefaultBackupFile();
QString SchemaSafetyBackupFile();
// The folder of the maintenance files (leftovers of a backup or restore are looked for there).
QString BackupFolder();
// The folder the backup dialogs start in, where the user sees it: "QUB архив" in his
// documents folder, made when missing (the documents folder itself if it cannot be).
QString ArchiveFolder();

// "<folder>/<name>" that stands for the executable's path without its extension;
// empty gives the executable's own place back.
void SetMaintenanceFileBase(const QString& base);
