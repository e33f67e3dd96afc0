#pragma once

#include <QString>

// Puts the database file `fresh` in the place of `live`, both in one folder. While it
// swaps it holds an exclusive lock on the live file (the one Firebird takes on every
// open database), so a database another program has open is never replaced. The
// previous file stays beside the new one under a dated name, given in `kept` (one such
// copy per database, the newest: older ones are removed). Empty text on success;
// otherwise the reason, and `live` is as it was.
QString ReplaceDatabaseFile(const QString& live, const QString& fresh, QString* kept = nullptr);

// The dated name under which a replaced database is kept: "<file>.replaced-<date>".
QString KeptCopyName(const QString& live);
// Removes the kept copies of `live` other than `newest`.
void RemoveOlderKeptCopies(const QString& live, const QString& newest);

// A name in `folder` that does not exist yet: "<stem>-<process id>-<random><suffix>".
// The id lets a later run tell the leftovers of a process that died.
QString UniqueFileName(const QString& folder, const QString& stem, const QString& suffix);

// Removes from `folder` the "*.part-*", "*.restore-*" and "*.trial-*" files that runs
// of this program left when they were killed: only those whose process is gone and
// that no process holds open (a helper left over by the killed run gets a few seconds
// to end).
void RemoveLeftovers(const QString& folder);
