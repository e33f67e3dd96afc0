#include "maintenance/swap.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Data and name changes reach the disk before anyone relies on them.
void syncPath(const QByteArray& path, bool directory)
{
    const int fd = ::open(path.constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString UniqueFileName(const QString& folder, const QString& stem, const QString& suffix)
{
    for (;;) {
        const QString name = QStringLiteral("%1/%2%3%4")
                                 .arg(folder, stem)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(suffix);
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString ReplaceDatabaseFile(const QString& live, const QString& fresh)
{
    const QByteArray L = QFile::encodeName(live);
    const QByteArray F = QFile::encodeName(fresh);
    const QByteArray folder = QFile::encodeName(QFileInfo(live).absolutePath());
    syncPath(F, false);

    const int lf = ::open(L.constData(), O_RDONLY | O_CLOEXEC);
    if (lf < 0) {
        if (errno != ENOENT)
            return QStringLiteral("cannot open %1: %2").arg(live, systemError());
        // No database yet: the new one takes the name, unless one appeared meanwhile.
        if (::link(F.constData(), L.constData()) != 0)
            return QStringLiteral("cannot create %1: %2").arg(live, systemError());
        ::unlink(F.constData());
        syncPath(folder, true);
        return {};
    }
    if (::flock(lf, LOCK_EX | LOCK_NB) != 0) {
        ::close(lf);
        return QStringLiteral("%1 is in use by another program").arg(live);
    }
    struct stat st {};
    if (::fstat(lf, &st) == 0)
        ::chmod(F.constData(), st.st_mode & 07777);

    const QString previousName = UniqueFileName(QFileInfo(live).absolutePath(), QFileInfo(live).fileName() + QStringLiteral(".previous-"), {});
    const QByteArray P = QFile::encodeName(previousName);
    // A second name keeps the previous database while the new one moves in; where the
    // file system has no hard links the previous file steps aside instead.
    const bool linked = ::link(L.constData(), P.constData()) == 0;
    if (!linked && ::rename(L.constData(), P.constData()) != 0) {
        const QString why = systemError();
        ::close(lf);
        return QStringLiteral("cannot set %1 aside: %2").arg(live, why);
    }
    if (::rename(F.constData(), L.constData()) != 0) {
        const QString why = systemError();
        if (linked)
            ::unlink(P.constData());
        else
            ::rename(P.constData(), L.constData());
        ::close(lf);
        return QStringLiteral("cannot put the restored database in place of %1: %2").arg(live, why);
    }
    syncPath(folder, true);
    ::unlink(P.constData());
    ::close(lf);
    return {};
}
