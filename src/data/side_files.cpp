#include "data/side_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString executableFolder()
{
    return QCoreApplication::applicationDirPath();
}

// The writable test asks the kernel (access), which also answers for root; an install tree
// counts as read-only all the same, so a program installed by root stays out of /usr/bin.
bool executableFolderWritable()
{
    const QString dir = executableFolder();
    if (QFileInfo(SharedDataFolder()).isDir())
        return false;
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

QString userDataFolder()
{
    // The folder of the application "qub" for both programs (qubctl's own name would
    // give a second folder).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/qub");
}

} // namespace

bool SideFilesInUserFolder()
{
    return !executableFolderWritable();
}

QString SideFileFolder()
{
    if (!SideFilesInUserFolder())
        return executableFolder();
    const QString dir = userDataFolder();
    QDir().mkpath(dir);
    // The shop's data (customers' names, identity cards) is the user's alone; a folder
    // that earlier releases left open to others is closed too.
    static const bool closed = QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    Q_UNUSED(closed);
    return dir;
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString SideFilePath(const QString& name)
{
    return SideFileFolder() + QLatin1Char('/') + name;
}

QString SharedDataFolder()
{
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../share/qub"));
}
