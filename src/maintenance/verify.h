#pragma once

#include "db/fb.h"
#include "maintenance/manifest.h"

// The checks a restored database passes before it may take the old one's place: it
// opens, its header carries no shutdown or single-user mark, it is a database of this
// program (every table of the schema, a schema version the program accepts or the
// schema gate saves aside: 310 and 311 or higher) and, when given, its tables hold the
// recorded row counts. Empty text when sound, else the reason.
QString CheckRestoredDatabase(const QString& connectionName, const fb::Credentials& credentials,
                              const RowCounts* expected);

// Empty when the open database is one of this program, else the reason.
QString CheckOwnSchema(fb::Connection& db);
