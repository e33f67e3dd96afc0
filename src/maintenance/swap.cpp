#include "maintenance/swap.h"

#include "data/file_holders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kKept = QStringLiteral(".replaced-");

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

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Firebird holds every database it has open under an exclusive lock.
bool heldOpen(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

QString UniqueFileName(const QString& folder, const QString& stem, const QString& suffix)
{
    for (;;) {
        const QString name = QStringLiteral("%1/%2-%3-%4%5")
                                 .arg(folder, stem)
                                 .arg(qint64(::getpid()))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(suffix);
        if (!QFileInfo::exists(name))
            return name;
    }
}

void RemoveLeftovers(const QString& folder)
{
    // Earlier releases wrote no dash after the stem ("x.dbk.part28982-c05fbaa7"): theirs go too.
    static const QRegularExpression leftover(
        QStringLiteral("\\.(part|restore|trial)-?(\\d+)-[0-9a-f]{8}(\\.fdb)?(\\.manifest)?$"));
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        const auto m = leftover.match(f.fileName());
        if (!m.hasMatch() || processAlive(m.captured(2).toLongLong()))
            continue;
        // A helper of the killed run may still end its work on it for a moment.
        if (WaitForOrphanedHelpers(f.absoluteFilePath()) || heldOpen(f.absoluteFilePath()))
            continue;
        QFile::remove(f.absoluteFilePath());
    }
}

QString KeptCopyName(const QString& live)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    QString name = live + kKept + stamp;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = live + kKept + stamp + QLatin1Char('_') + QString::number(i);
    return name;
}

void RemoveOlderKeptCopies(const QString& live, const QString& newest)
{
    const QFileInfo info(live);
    const QString prefix = info.fileName() + kKept;
    QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (name.startsWith(prefix) && QFileInfo(path).absoluteFilePath() != QFileInfo(newest).absoluteFilePath())
            QFile::remove(path);
    }
}

QString ReplaceDatabaseFile(const QString& live, const QString& fresh, QString* kept)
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
        ::chmod(F.constData(), S_IRUSR | S_IWUSR);
        if (::link(F.constData(), L.constData()) != 0)
            return QStringLiteral("cannot create %1: %2").arg(live, systemError());
        ::unlink(F.constData());
        syncPath(folder, true);
        return {};
    }
    // A helper that a killed run left finishing gets a moment before anyone is blamed.
    if (::flock(lf, LOCK_EX | LOCK_NB) != 0 && (WaitForOrphanedHelpers(live) || ::flock(lf, LOCK_EX | LOCK_NB) != 0)) {
        ::close(lf);
        const QString who = HoldersInWords(ProcessesHolding(live));
        return QStringLiteral("%1 is in use by another program%2")
            .arg(live, who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
    }
    // The shop's data (customers' names, identity cards) is for the owner only.
    ::chmod(F.constData(), S_IRUSR | S_IWUSR);

    // The previous database takes its dated name while the new one moves in; where the
    // file system has no hard links it steps aside by a rename instead.
    const QString previousName = KeptCopyName(live);
    const QByteArray P = QFile::encodeName(previousName);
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
    ::close(lf);
    ::chmod(P.constData(), S_IRUSR | S_IWUSR);
    RemoveOlderKeptCopies(live, previousName);
    if (kept)
        *kept = previousName;
    return {};
}
