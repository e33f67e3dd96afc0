/*
 * Loads the user and password for the backup and restore services, first from a settings file and
 * then from the environment, so the environment wins; the user defaults to sysdba. A settings file
 * that group or others may access is skipped. The reason is kept in a static note that each load
 * clears first and IgnoredSettingsFileNote returns.
 */
#include "maintenance/credentials.h"

#include "data/log.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// A password in a file others can read is as good as published; such a file is not used.
bool privateToOwner(const QString& path)
{
    struct stat st {};
    // A file that cannot be stat'ed counts as not private; any group or other permission bit, even
    // execute, rejects it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString& ignoredNote()
{
    static QString note;
    return note;
}

} // namespace

QString IgnoredSettingsFileNote()
{
    return ignoredNote();
}

QString DefaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/qub/qub.conf");
}

ServiceCredentials LoadServiceCredentials()
{
    ServiceCredentials c;
    ignoredNote().clear();
    const QString path =
        qEnvironmentVariableIsSet("QUB_SETTINGS") ? qEnvironmentVariable("QUB_SETTINGS") : DefaultSettingsFile();
    if (QFileInfo::exists(path)) {
        QFile f(path);
        // A missing file is no error, and a file that exists but fails to open is passed over
        // without a note.
        if (!privateToOwner(path)) {
            ignoredNote() =
                QStringLiteral("the settings file %1 was not used: others may read it (chmod 600 %1)").arg(path);
            WriteLog(QStringLiteral("Settings file %1 is readable by others; not used").arg(path));
        } else if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : f.readAll().split('\n')) {
                // Trimming also drops a carriage return. Values lose leading and trailing blanks,
                // keys match in any case, a later duplicate key wins and unknown keys are ignored.
                const QString line = QString::fromUtf8(raw).trimmed();
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (line.startsWith(QLatin1Char('#')) || eq < 0)
                    continue;
                const QString key = line.left(eq).trimmed();
                const QString value = line.mid(eq + 1).trimmed();
                if (key.compare(QLatin1String("ServerUser"), Qt::CaseInsensitive) == 0)
                    c.user = value;
                else if (key.compare(QLatin1String("ServerPassword"), Qt::CaseInsensitive) == 0)
                    c.password = value;
            }
        }
    }
    if (qEnvironmentVariableIsSet("QUB_SERVER_USER"))
        c.user = qEnvironmentVariable("QUB_SERVER_USER");
    if (qEnvironmentVariableIsSet("QUB_SERVER_PASSWORD"))
        c.password = qEnvironmentVariable("QUB_SERVER_PASSWORD");
    // Also applies when QUB_SERVER_USER is set but empty.
    if (c.user.isEmpty())
        c.user = QStringLiteral("sysdba");
    return c;
}
