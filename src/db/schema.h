#pragma once

#include "db/fb.h"

#include <QDate>
#include <QStringList>

// The statements that make an empty database of this program, in order.
QStringList SchemaStatements();

// A file a new database receives in FILES under its print code (ID = CODE = code).
struct SeedFile {
    int code = 0;
    QByteArray content;
};

// The day the euro became the home currency when a database does not say: 01.01.2026.
QDate DefaultEuroSince();

// Creates a new database file with the schema, the procedures, the schema version row
// and the report templates given (printing's DefaultTemplates() for the program's own);
// with demo, also a small shop to try the program on. Its home currency is the euro
// from euroSince on (invalid: DefaultEuroSince()), leva before. Throws fb::Error.
void CreateDatabase(const QString& database, const fb::Credentials& credentials, bool demo,
                    const QList<SeedFile>& templates, const QDate& euroSince = {});

// The settings of the home currency a database starts with: the euro from euroSince
// (invalid: DefaultEuroSince()), leva before.
QStringList CurrencyConfigStatements(const QDate& euroSince = {});

// Adds what a database made before documents recorded their currency lacks: the
// currency of each document (leva for those already there), the advance's currency and
// amount, and the day of the switch to the euro. All in one commit; on failure nothing
// has changed and fb::Error says why. False when there was nothing to add.
bool UpgradeSchema(fb::Connection& db);

// Adds the currency of each service protocol (leva for those already there). False when
// it was there; on failure nothing has changed and fb::Error says why.
bool RecordServiceCurrency(fb::Connection& db);

// Fills a freshly made database with the demo shop (in db/demo.cpp): documents dated
// before euroSince are leva documents, the others euro ones.
void InsertDemoData(fb::Connection& db, const QDate& euroSince);

// Characters of a category's group list (CAT.GRP): room for every group of a shop.
constexpr int kCategoryGroupListLength = 32000;

// Widens in place the columns an older database of the same version holds narrower
// than this program needs (a category's group list). Throws fb::Error.
void WidenColumns(fb::Connection& db);

// Brings the stored procedures of an existing database to this program's text where
// it changed (DOC_ITEMS). Throws fb::Error, having rolled back, when it could not.
void UpdateStoredProcedures(fb::Connection& db);
