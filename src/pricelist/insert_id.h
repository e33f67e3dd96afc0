#pragma once

#include <QString>

class Td;

// Runs an INSERT ... RETURNING ID and commits; the new row's id, or 0 with the
// statement in the log when it fails. The id comes back with the row, so it stays
// right even when another workstation inserts at the same moment.
int InsertReturningId(Td& td, const QString& sql);
