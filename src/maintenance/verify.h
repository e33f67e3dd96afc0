#pragma once

#include "db/fb.h"
#include "maintenance/manifest.h"

// The checks a restored database passes before it may take the old one's place: it
// opens, its header carries no shutdown or single-user mark, its CONFIG table answers
// (it is a database of this program) and, when given, its tables hold the recorded
// row counts. Empty text when sound, else the reason.
QString CheckRestoredDatabase(const QString& connectionName, const fb::Credentials& credentials,
                              const RowCounts* expected);
