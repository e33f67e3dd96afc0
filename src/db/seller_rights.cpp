/*
 * Lists every user table, procedure, generator and exception of a database from its system tables,
 * and either turns them into GRANT statements for one login or checks, object by object, whether
 * the connection's own user already holds those rights. One table of object kinds drives both
 * paths: each row gives the listing query, the privilege type and letters to check, and the GRANT
 * wording. The login is validated before any listing query runs, the grants run under one guarded
 * transaction, and the check returns nothing at once for SYSDBA, the RDB$ADMIN role or the
 * database owner.
 */
#include "db/seller_rights.h"

#include "db/fb.h"

#include <QRegularExpression>

namespace {

// One kind of object a seller works with, and the rights it needs on it.
struct SellerObjectKind {
    const char* list;    // its user objects, by trimmed name
    int privilegeType;   // RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE
    const char* rights;  // the RDB$PRIVILEGE letters needed
    const char* grant;   // "GRANT %1 ON <kind> %2 TO USER %3"
    const char* granted; // the rights as GRANT names them
    const char* shownAs; // as the user is told
};

// Row order fixes statement order: tables, then procedures, generators, exceptions. A table needs
// all four letters S, I, U and D, so MissingSellerRights wants a count of 4 for it and 1 for every
// other kind.
const SellerObjectKind kSellerObjectKinds[] = {
    {"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "ORDER BY RDB$RELATION_NAME",
     0, "SIUD", "TABLE", "SELECT, INSERT, UPDATE, DELETE", "таблица"},
    {"SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "AND RDB$PACKAGE_NAME IS NULL ORDER BY RDB$PROCEDURE_NAME",
     5, "X", "PROCEDURE", "EXECUTE", "процедура"},
    {"SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "ORDER BY RDB$GENERATOR_NAME",
     14, "G", "GENERATOR", "USAGE", "генератор"},
    {"SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
     "ORDER BY RDB$EXCEPTION_NAME",
     7, "G", "EXCEPTION", "USAGE", "изключение"},
};

QStringList sellerObjectNames(fb::Connection& db, const char* sql)
{
    QStringList out;
    fb::Cursor c = db.query(QString::fromLatin1(sql));
    while (c.next())
        out << c.value(0).toString();
    return out;
}

QString quotedSellerObject(const QString& name)
{
    // Doubles each embedded double quote and wraps the name, so a stored name such as My"T is
    // granted on "My""T" and keeps its exact case.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString SellerLoginName(const QString& user)
{
    // Anchored at both ends: a letter, then up to 62 more letters, digits, _ or $, so 63
    // characters at most. Static, so it is built once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(user).hasMatch())
        throw fb::Error(
            QStringLiteral("\"%1\" is not a login name (letters, digits, _ and $, a letter first)").arg(user));
    // Upper-cased because the GRANT names the login unquoted, where the server folds it to upper
    // case anyway.
    return user.toUpper();
}

QStringList SellerGrantStatements(fb::Connection& db, const QString& user)
{
    const QString login = SellerLoginName(user);
    QStringList out;
    for (const SellerObjectKind& kind : kSellerObjectKinds)
        for (const QString& name : sellerObjectNames(db, kind.list))
            out << QStringLiteral("GRANT %1 ON %2 %3 TO USER %4")
                       .arg(QLatin1String(kind.granted), QLatin1String(kind.grant), quotedSellerObject(name), login);
    return out;
}

void GrantSellerRights(fb::Connection& db, const QString& user)
{
    // The listing queries run inside the guard too, and commit is reached only after every
    // statement has run.
    fb::TransactionGuard guard(db);
    for (const QString& sql : SellerGrantStatements(db, user))
        db.execute(sql);
    guard.commit();
}

QStringList MissingSellerRights(fb::Connection& db)
{
    {
        fb::Cursor c = db.query(QStringLiteral(
            "SELECT CASE WHEN CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' OR "
            "CURRENT_USER = (SELECT TRIM(MON$OWNER) FROM MON$DATABASE) THEN 1 ELSE 0 END FROM RDB$DATABASE"));
        // No row, or a 0, falls through to the object-by-object check.
        if (c.next() && c.value(0).toInt() == 1)
            return {};
    }
    // Rights given to the user or to everyone count; those of a role the login did not
    // name do not.
    const QString held =
        QStringLiteral("SELECT COUNT(DISTINCT RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = ? "
                       "AND RDB$OBJECT_TYPE = ? AND RDB$USER_TYPE = 8 AND RDB$USER IN (CURRENT_USER, 'PUBLIC') "
                       "AND POSITION(TRIM(RDB$PRIVILEGE) IN CAST(? AS VARCHAR(8))) > 0");
    QStringList missing;
    for (const SellerObjectKind& kind : kSellerObjectKinds) {
        const QString rights = QString::fromLatin1(kind.rights);
        for (const QString& name : sellerObjectNames(db, kind.list)) {
            fb::Cursor c = db.query(held, {name, kind.privilegeType, rights});
            if (!c.next() || c.value(0).toInt() < rights.size())
                missing << QString::fromUtf8(kind.shownAs) + QLatin1Char(' ') + name;
        }
    }
    return missing;
}
