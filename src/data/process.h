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

// The side file named like the executable with this extension, e.g. ".log", ".dba": beside
// the executable, or in the user's data folder when installed (data/side_files.h).
QString ExecutableSibling(const QString& extension);

// Sets the values above from the program's arguments: the first one, when present and
// not empty, names the database. Needs the application object for the executable path.
void InitProcessValues(const QStringList& arguments);
