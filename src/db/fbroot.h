#pragma once

#include <QString>

// A private Firebird root for this process: its own databases.conf, so the alias "QUB"
// of the backup and restore services can point at the database in use, with the
// installed engine's plugins, character sets and messages. Selected with FIREBIRD
// before the client library loads; a FIREBIRD set by the user is left alone.
namespace fbroot {

// Makes the root and sets FIREBIRD, once; does nothing when FIREBIRD is already set
// or no installed engine is found.
void prepare();

// The private root in use; empty when there is none.
QString folder();

// Registers `alias` for `path` in the private root's databases.conf. False when there
// is no private root or the file cannot be written; the alias is then unknown.
bool setAlias(const QString& alias, const QString& path);

} // namespace fbroot
