#pragma once

#include "db/fb.h"

#include <QStringList>

// The statements that make an empty database of this program, in order.
QStringList SchemaStatements();

// Creates a new database file with the schema, the procedures and the schema version
// row; with demo, also a small shop to try the program on. Throws fb::Error.
void CreateDatabase(const QString& database, const fb::Credentials& credentials, bool demo);

// Brings the stored procedures of an existing database to this program's text where
// it changed (DOC_ITEMS). Throws fb::Error, having rolled back, when it could not.
void UpdateStoredProcedures(fb::Connection& db);

// Fills a freshly made database with the demo shop (in db/demo.cpp).
void InsertDemoData(fb::Connection& db);
