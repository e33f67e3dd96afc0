/*
 * Registers the grant-seller command. It takes the database from --database or the default,
 * derives the seller login from the single positional argument, grants that login the seller
 * rights over a direct connection, and prints the result on standard output.
 */
#include "cli/commands.h"

#include "db/fb.h"
#include "db/seller_rights.h"

#include <cstdio>

namespace {

// Run by the database's owner or SYSDBA (ISC_USER and ISC_PASSWORD on a server); the
// seller's login itself is made on the server beforehand.
int grantSeller(const CommandLine& cl)
{
    const QString database = DatabaseOption(cl);
    try {
        // maxPositional is 1, so at most one USER arrives here, and value(0) gives empty text when
        // none was given.
        const QString login = SellerLoginName(cl.positional.value(0));
        fb::Connection db;
        db.open(database, {});
        GrantSellerRights(db, login);
        // The connection is closed before the success message, so the message appears only when
        // the open, the grant and the close have all returned without throwing.
        db.close();
        std::printf("%s may now work as a seller on %s\n", login.toUtf8().constData(), database.toUtf8().constData());
    } catch (const fb::Error& e) {
        // An fb::Error from any of these steps becomes one line on standard error and exit status
        // 1.
        return Fail(QStringLiteral("cannot grant the rights on %1: %2").arg(database, e.message()));
    }
    return 0;
}

// Registering as a side effect of initialising this otherwise unread bool lets the file add its
// command without main naming it.
const bool registered = [] {
    RegisterCommand(QStringLiteral("grant-seller"),
                    {.usage = QStringLiteral("grant-seller [--database DB] USER   gives a server login what a seller "
                                             "needs: every table, procedure and generator"),
                     .valueOptions = {QStringLiteral("--database")},
                     .flagOptions = {},
                     .maxPositional = 1,
                     .run = grantSeller,
                     .needsGui = false});
    return true;
}();

} // namespace
