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

// The invoice register (table INVOICE_REGISTER, kinds 1 invoice, 2 advance 20 %, 3 final
// 80 %) and the triggers that hold its rules for every writer: an issued number is never
// cleared, changed or given twice, an invoiced document is never deleted, and what its
// papers state stays while a number stands. Part of SchemaStatements().
QStringList InvoiceRegisterStatements();

// Gives a database made before the register its register, filled from the numbers its
// documents hold (the first paper of a number held twice gets the row; the amounts are
// left for the documents' own arithmetic). Returns the numbers held twice, one per line
// with their documents, empty when there are none or the register was there already.
// Throws fb::Error, having taken away what it made, when it could not.
QString AddInvoiceRegister(fb::Connection& db);

// Adds the currency of each service protocol (leva for those already there). False when
// it was there; on failure nothing has changed and fb::Error says why.
bool RecordServiceCurrency(fb::Connection& db);

// The print log of issued invoice papers (table INVOICE_PRINTS: number, print code,
// time, who, the marking: 0 plain, 1 ОРИГИНАЛ, 2 КОПИЕ). Part of SchemaStatements().
QStringList InvoicePrintLogStatements();
// Gives an opened database without the print log its table. Throws fb::Error.
void AddInvoicePrintLog(fb::Connection& db);
// Gives an opened database the index of elements' rows newest first (PL_TID_TS) in place
// of the plain one by TID. Throws fb::Error.
void AddElementRowsIndex(fb::Connection& db);

// Fills a freshly made database with the demo shop (in db/demo.cpp): documents dated
// before euroSince are leva documents, the others euro ones.
void InsertDemoData(fb::Connection& db, const QDate& euroSince);

// Characters of a category's group list (CAT.GRP): room for every group of a shop.
constexpr int kCategoryGroupListLength = 32000;

// Widens in place the columns an older database of the same version holds narrower
// than this program needs (a category's group list). Throws fb::Error.
void WidenColumns(fb::Connection& db);

// Brings the stored procedures of an existing database to this program's text where
// it changed (DOC_ITEMS, DOC_LIST). Throws fb::Error, having rolled back, when it could not.
void UpdateStoredProcedures(fb::Connection& db);

// The tables of the credit and debit notes, beside the invoice register.
QStringList NoteTableStatements();
// Makes those of them a database lacks. False when it had them all. Throws fb::Error.
bool AddNoteTables(fb::Connection& db);
