/*
 * Names the maintenance files, placed beside the executable unless SetMaintenanceFileBase has
 * given another base, and makes the archive folder in the documents folder.
 */
#include "maintenance/sidefiles.h"

#include "data/process.h"
#include "data/side_files.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& base()
{
    // Empty until set, and empty again when set to empty.
    static QString value;
    return value;
}

QString sibling(const QString& extension)
{
    // The extension goes straight after the base: "/tmp/t/qub" gives "/tmp/t/qub.dbk".
    return base().isEmpty() ? ExecutableSibling(extension) : base() + extension;
}

} // namespace

QString DefaultBackupFile()
{
    return sibling(QStringLiteral(".dbk"));
}

QString SchemaSafetyBackupFile()
{
    return sibling(QStringLiteral(".310"));
}

QString BackupFolder()
{
    return QFileInfo(DefaultBackupFile()).absolutePath();
}

QString ArchiveFolder()
{
    const QString folder = QDir(DocumentsFolder()).filePath(QStringLiteral("QUB архив"));
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(folder) ? folder : DocumentsFolder();
}

void SetMaintenanceFileBase(const QString& value)
{
    base() = value;
}
