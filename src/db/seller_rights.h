#pragma once

// What a seller's login needs on a database on a server: reading and writing every
// table, running every procedure, using every generator and exception. The owner of
// the database and SYSDBA have it all already.

#include <QStringList>

namespace fb {
class Connection;
}

// A login name as the server keeps it (upper case); throws fb::Error when the text is
// not a plain name (letters, digits, "_" and "$", a letter first).
QString SellerLoginName(const QString& user);

// The GRANT statements for every object of the database, in a fixed order.
QStringList SellerGrantStatements(fb::Connection& db, const QString& user);

// Runs them in one transaction; throws fb::Error (nothing granted then).
void GrantSellerRights(fb::Connection& db, const QString& user);

// The objects the connection's own user lacks a right on, e.g. "таблица CONFIG",
// "процедура PRICELIST", "генератор GEN_DOC"; empty for the owner, SYSDBA or an
// administrator. Throws fb::Error.
QStringList MissingSellerRights(fb::Connection& db);
