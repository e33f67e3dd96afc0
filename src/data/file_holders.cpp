/*
 * Finds the processes on this machine that have a given file open by scanning /proc, and sorts
 * each by its executable. ProcessesHolding compares the device and inode behind every entry of
 * each process's fd directory with those of the target, so any path or link to the same file
 * matches. For each match, describe reads exe, cmdline, environ and stat to fill in a FileHolder.
 * WaitForOrphanedHelpers polls ProcessesHolding, and the two word functions turn its result into
 * message text.
 */
#include "data/file_holders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

namespace {

QByteArray readProcFile(qint64 pid, const char* name)
{
    // Returns an empty array when the file cannot be opened, for example when the process has
    // exited or may not be read.
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 parentOf(qint64 pid)
{
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray stat = readProcFile(pid, "stat");
    // The last ')' ends the name. For "42 (a) b) S 7 ...", skipping ") " leaves "S 7 ...", and
    // field 1 is the parent, 7.
    const qsizetype close = stat.lastIndexOf(')');
    // Unreadable or malformed stat gives 0.
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The pid a helper was started by, from the environment its program gave it.
qint64 startedBy(qint64 pid)
{
    // environ is NUL-separated. mid(18) skips the 18 characters of "QUB_HELPER_PARENT=".
    for (const QByteArray& entry : readProcFile(pid, "environ").split('\0')) {
        if (entry.startsWith("QUB_HELPER_PARENT="))
            return entry.mid(18).toLongLong();
    }
    return 0;
}

FileHolder describe(qint64 pid)
{
    FileHolder h;
    h.pid = pid;
    const QList<QByteArray> args = readProcFile(pid, "cmdline").split('\0');
    // The exe link can be unreadable for other users' processes; argv[0] from cmdline is used
    // instead.
    QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (exe.isEmpty() && !args.isEmpty())
        exe = QString::fromLocal8Bit(args.first());
    h.program = QFileInfo(exe).fileName();
    if (h.program == QLatin1String("qub")) {
        h.kind = FileHolder::DesktopProgram;
    } else if (h.program == QLatin1String("qubctl")) {
        // args.value(1) is empty when there is no first argument, which makes a batch run.
        h.kind = args.value(1) == "service" ? FileHolder::ServiceHelper : FileHolder::BatchProgram;
        if (h.kind == FileHolder::ServiceHelper) {
            const qint64 starter = startedBy(pid);
            // The helper is orphaned when the pid recorded at start is no longer its parent, as
            // after that starter has died. A helper without the variable is never orphaned.
            h.orphaned = starter > 0 && parentOf(pid) != starter;
        }
    }
    return h;
}

bool holds(const QString& fdDir, const struct stat& target)
{
    const QDir fds(fdDir);
    // QDir::System lists fd links to sockets, pipes and other non-files too; ::stat then follows
    // each link to what it has open.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        // An fd whose stat fails, because it has closed or may not be read, is skipped.
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

} // namespace

QList<FileHolder> ProcessesHolding(const QString& path)
{
    QList<FileHolder> holders;
    struct stat target {};
    // A path that cannot be stat'ed gives an empty list.
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return holders;
    const QDir proc(QStringLiteral("/proc"));
    // Only numeric /proc entries are processes; names like "self" fail the number check.
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // This process is never "another program".
        if (!number || pid == QCoreApplication::applicationPid() ||
            !holds(proc.filePath(entry) + QStringLiteral("/fd"), target))
            continue;
        holders.append(describe(pid));
    }
    return holders;
}

bool WaitForOrphanedHelpers(const QString& path, int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QList<FileHolder> holders = ProcessesHolding(path);
        // all_of is true for an empty list, so the emptiness check below must come first.
        const bool onlyOrphans =
            std::all_of(holders.begin(), holders.end(), [](const FileHolder& h) { return h.orphaned; });
        if (holders.isEmpty())
            return false;
        // Returns true as soon as any holder is not an orphan, or when orphans still hold the file
        // after `ms`.
        if (!onlyOrphans || waited.elapsed() >= ms)
            return true;
        // Polls every 100 ms: with the default 5000 that is about 50 scans.
        QThread::msleep(100);
    }
}

QString HoldersInWords(const QList<FileHolder>& holders)
{
    QStringList words;
    for (const FileHolder& h : holders) {
        switch (h.kind) {
        case FileHolder::DesktopProgram:
            words << QStringLiteral("the desktop program QUB, process %1").arg(h.pid);
            break;
        case FileHolder::ServiceHelper:
            words << QStringLiteral("a backup or restore running now, process %1").arg(h.pid);
            break;
        case FileHolder::BatchProgram:
        case FileHolder::Other:
            // Batch runs and other programs are named by their executable.
            words << QStringLiteral("%1, process %2").arg(h.program).arg(h.pid);
            break;
        }
    }
    // An empty list gives empty text.
    return words.join(QStringLiteral("; "));
}

QString HoldersInBulgarian(const QList<FileHolder>& holders)
{
    QStringList words;
    for (const FileHolder& h : holders) {
        switch (h.kind) {
        case FileHolder::DesktopProgram:
            words << QStringLiteral("програмата QUB, процес %1").arg(h.pid);
            break;
        case FileHolder::ServiceHelper:
            words << QStringLiteral("архивиране или възстановяване, което тече в момента, процес %1").arg(h.pid);
            break;
        case FileHolder::BatchProgram:
        case FileHolder::Other:
            words << QStringLiteral("%1, процес %2").arg(h.program).arg(h.pid);
            break;
        }
    }
    return words.join(QStringLiteral("; "));
}

bool IsDatabaseInUseError(const QString& engineText)
{
    // A plain substring match on the engine's error text.
    return engineText.contains(QLatin1String("already opened with engine instance"));
}
