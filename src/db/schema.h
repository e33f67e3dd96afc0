#pragma once

#include "db/fb.h"

#include <QStringList>

// The statements that make an empty database of this program, in order.
QStringList SchemaStatements();

// A file a new database receives in FILES under its print code (ID = CODE = code).
struct SeedFile {
    int code = 0;
    QByteArray content;
};

// Creates a new database file with the schema, the procedures, the schema version row
// and the report templates given (printing's DefaultTemplates() for the program's own);
// with demo, also a small shop to try the program on. Throws fb::Error.
void CreateDatabase(const QString& database, const fb::Credentials& credentials, bool demo,
                    const QList<SeedFile>& templates);

// Fills a freshly made database with the demo shop (in db/demo.cpp).
void InsertDemoData(fb::Connection& db);

// Characters of a category's group list (CAT.GRP): room for every group of a shop.
constexpr int kCategoryGroupListLength = 32000;

// Widens in place the columns an older database of the same version holds narrower
// than this program needs (a category's group list). Throws fb::Error.
void WidenColumns(fb::Connection& db);
