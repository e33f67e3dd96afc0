#pragma once

#include <QString>

// Puts the database file `fresh` in the place of `live`, both in one folder. While it
// swaps it holds an exclusive lock on the live file (the one Firebird takes on every
// open database), so a database another program has open is never replaced; the
// previous file keeps a name of its own until the new one is in place. Empty text on
// success; otherwise the reason, and `live` is as it was.
QString ReplaceDatabaseFile(const QString& live, const QString& fresh);

// A name in `folder` that does not exist yet: stem + random part + suffix.
QString UniqueFileName(const QString& folder, const QString& stem, const QString& suffix);
