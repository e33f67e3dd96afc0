#pragma once

#include <QString>

#include <cstdint>

// Values fixed once at start-up that the whole program reads.
extern QString CurrentDatabase;
extern QString CurrentUser;
extern QString LogFileName;
extern std::uint32_t LastLogTick;

// Milliseconds of a steady clock, wrapping like a 32-bit tick count.
std::uint32_t TickCount();

// The executable's full path with its extension replaced, e.g. ".log", ".dba".
QString ExecutableSibling(const QString& extension);

// Sets the values above from the program's arguments: the first one, when present and
// not empty, names the database. Needs the application object for the executable path.
void InitProcessValues(const QStringList& arguments);
