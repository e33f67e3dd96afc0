/*
 * Defines the globals the program reads and fills them once from its arguments: the log path and
 * tick start, an empty user, then the database path.
 */
#include "data/process.h"

#include "data/side_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <chrono>

QString CurrentDatabase;
QString CurrentUser;
QString LogFileName;
std::uint32_t LastLogTick = 0;

std::uint32_t TickCount()
{
    using namespace std::chrono;
    // Truncating to 32 bits makes the count wrap, and unsigned differences such as now -
    // LastLogTick stay right across the wrap.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString ExecutableSibling(const QString& extension)
{
    return SideFilePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + extension);
}

void InitProcessValues(const QStringList& arguments)
{
    LastLogTick = TickCount();
    LogFileName = ExecutableSibling(QStringLiteral(".log"));
    CurrentUser.clear();
    // The argument at index 0 is the program; an empty first argument counts as none, so the
    // ".dba" sibling is used.
    const QString first = arguments.size() > 1 ? arguments.at(1) : QString();
    CurrentDatabase = first.isEmpty() ? ExecutableSibling(QStringLiteral(".dba")) : first;
}
