#include "maintenance/sidefiles.h"

#include "data/process.h"

#include <QFileInfo>

namespace {

QString& base()
{
    static QString value;
    return value;
}

QString sibling(const QString& extension)
{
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

void SetMaintenanceFileBase(const QString& value)
{
    base() = value;
}
