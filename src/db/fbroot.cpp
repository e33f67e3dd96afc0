#include "db/fbroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace fbroot {

namespace {

// Where Debian installs the engine; the first one present is linked into the root.
const char* const kInstalledRoots[] = {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0",
                                       "/opt/firebird"};

std::unique_ptr<QTemporaryDir>& root()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QString installedRoot()
{
    for (const char* candidate : kInstalledRoots) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo::exists(path + QStringLiteral("/plugins/libEngine12.so")))
            return path;
    }
    return {};
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

bool build(const QString& dir, const QString& installed)
{
    // The character sets do not load from a linked libfbintl.so, so intl gets a copy.
    if (!QDir(dir).mkdir(QStringLiteral("intl")))
        return false;
    if (!QFile::copy(installed + QStringLiteral("/intl/libfbintl.so"), dir + QStringLiteral("/intl/libfbintl.so")))
        return false;
    if (!QFile::link(installed + QStringLiteral("/intl/fbintl.conf"), dir + QStringLiteral("/intl/fbintl.conf")))
        return false;
    for (const char* name : {"plugins", "firebird.msg", "UDF"}) {
        const QString target = installed + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(target) && !QFile::link(target, dir + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    QFile plugins(installed + QStringLiteral("/plugins.conf"));
    const QByteArray pluginsConf = plugins.open(QIODevice::ReadOnly) ? plugins.readAll() : QByteArray();
    return writeFile(dir + QStringLiteral("/plugins.conf"), pluginsConf) &&
           writeFile(dir + QStringLiteral("/firebird.conf"),
                     "# The engine's defaults; made by QUB for its own process.\n") &&
           writeFile(dir + QStringLiteral("/databases.conf"), "security.db = $(dir_secDb)/security3.fdb\n");
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// A helper process started from a root keeps using it after its starter is gone.
bool usedByAnyProcess(const QString& folder)
{
    const QByteArray wanted = "FIREBIRD=" + QFile::encodeName(folder);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& entry : environ.readAll().split('\0')) {
            if (entry == wanted)
                return true;
        }
    }
    return false;
}

// The roots of runs that were killed before they could remove their own.
void removeLeftRoots()
{
    static const QRegularExpression ours(QStringLiteral("^qub-firebird-(\\d+)-"));
    const QDir tmp(QDir::tempPath());
    for (const QString& name : tmp.entryList({QStringLiteral("qub-firebird-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto m = ours.match(name);
        if (!m.hasMatch() || processAlive(m.captured(1).toLongLong()))
            continue;
        const QString path = tmp.filePath(name);
        if (!usedByAnyProcess(path))
            QDir(path).removeRecursively();
    }
}

} // namespace

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString installed = installedRoot();
    if (installed.isEmpty())
        return;
    removeLeftRoots();
    // The process id in the name tells a later run whether this root's owner is gone.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/qub-firebird-%1-XXXXXX").arg(qint64(::getpid())));
    if (!dir->isValid() || !build(dir->path(), installed))
        return;
    qputenv("FIREBIRD", QFile::encodeName(dir->path()));
    root() = std::move(dir);
}

QString folder()
{
    return root() ? root()->path() : QString();
}

bool setAlias(const QString& alias, const QString& path)
{
    if (!root())
        return false;
    // A new engine (the service runs in a child process) reads the file afresh.
    const QByteArray content = "security.db = $(dir_secDb)/security3.fdb\n" + alias.toUtf8() + " = " +
                               QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\n';
    return writeFile(root()->path() + QStringLiteral("/databases.conf"), content);
}

} // namespace fbroot
