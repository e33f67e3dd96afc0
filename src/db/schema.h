#pragma once

#include "db/fb.h"

#include <QDate>
#include <QStringList>

// The statements that make an empty database of this program, in order.
QStringList SchemaStatements();

// Creates a new database file with the schema, the procedures and the schema version
// row; with demo, also a small shop to try the program on. Its home currency is the
// euro from euroSince on (invalid: 01.01.2026), leva before. Throws fb::Error.
void CreateDatabase(const QString& database, const fb::Credentials& credentials, bool demo,
                    const QDate& euroSince = {});

// The settings of the home currency a database starts with: the euro from 01.01.2026,
// leva before.
QStringList CurrencyConfigStatements(const QDate& euroSince = {});

// Adds what a database made before documents recorded their currency lacks: the
// currency of each document (leva for those already there), the advance's currency and
// amount, and the day of the switch to the euro. All in one commit; on failure nothing
// has changed and fb::Error says why. False when there was nothing to add.
bool UpgradeSchema(fb::Connection& db);

// Fills a freshly made database with the demo shop (in db/demo.cpp): documents dated
// before euroSince are leva documents, the others euro ones.
void InsertDemoData(fb::Connection& db, const QDate& euroSince);
