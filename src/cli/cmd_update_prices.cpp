/*
 * Registers the update-prices command, which imports the supplier's price list, either online or
 * from a --file. A --url is split into a host (with its port) and a path plus query for
 * SupplierUpdateOptions. The import asks for confirmation through a callback that prints the
 * question on standard output and answers with --yes. Its notices go to standard error, and stop
 * signals are installed before the database opens.
 */
#include "cli/commands.h"

#include "data/stop_signals.h"
#include "data/td.h"
#include "db/fb.h"
#include "pricelist/supplier_import.h"

#include <QUrl>

#include <cstdio>

namespace {

void print(FILE* to, const QString& text)
{
    QString t = text;
    // The pairs are replaced before any lone \r is removed, so "\n\r" and "\r\n" each become one
    // line break, e.g. "a\r\nb" prints as two lines.
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.remove(QLatin1Char('\r'));
    std::fprintf(to, "%s\n", t.toUtf8().constData());
    // Flushed at once so questions and notices keep their order when both streams go to the same
    // pipe or file.
    std::fflush(to);
}

int updatePrices(const CommandLine& cl)
{
    const QString url = cl.option(QStringLiteral("--url"));
    const QString file = cl.option(QStringLiteral("--file"));
    // --url and --file together are refused. With neither, the online update runs with the
    // options' own host and path.
    if (!cl.positional.isEmpty() || (!url.isEmpty() && !file.isEmpty()))
        return Fail(QStringLiteral("usage: update-prices --database DB [--url URL | --file FILE] [--yes]"));

    SupplierUpdateOptions options;
    if (!url.isEmpty()) {
        const QUrl u(url, QUrl::StrictMode);
        // Only plain http with a host is accepted, so https, relative addresses and bare paths are
        // refused.
        if (!u.isValid() || u.scheme() != QLatin1String("http") || u.host().isEmpty())
            return Fail(QStringLiteral("%1 is not an http:// address").arg(url));
        // port() gives -1 when the address names no port, so only an explicit port such as 8080 is
        // kept, as "<host>:8080".
        options.host = u.port() > 0 ? QStringLiteral("%1:%2").arg(u.host(), QString::number(u.port())) : u.host();
        options.urlPath = u.path(QUrl::FullyEncoded);
        // An address with no path asks for the root, "/".
        if (options.urlPath.isEmpty())
            options.urlPath = QStringLiteral("/");
        if (u.hasQuery())
            options.urlPath += QLatin1Char('?') + u.query(QUrl::FullyEncoded);
    }

    InstallStopSignals();
    fb::KeepConnectionsOnStopSignals();
    // The confirmation, which names both dates, goes to standard output and is answered by
    // --yes; messages go to standard error.
    const bool yes = cl.has(QStringLiteral("--yes"));
    options.confirm = [yes](const QString& question) {
        print(stdout, question);
        // Without --yes the question is still printed but answered no.
        return yes;
    };
    const auto tell = [](const QList<Notice>& notices) {
        for (const Notice& n : notices)
            print(stderr, n.text);
    };
    Td td;
    if (!OpenCommandDatabase(td, cl))
        return 1;
    const SupplierUpdateResult result =
        file.isEmpty() ? StartOnlineUpdate(td, QStringLiteral("most"), options) : StartFileUpdate(td, file, options);
    // Notices are printed whatever the outcome. The exit status is 0 for Imported or Declined and
    // 1 for any other outcome.
    tell(result.notices);
    // Without --yes the dates are reported and nothing more is done.
    return result.outcome == SupplierUpdateOutcome::Imported || result.outcome == SupplierUpdateOutcome::Declined ? 0
                                                                                                                  : 1;
}

const bool registered = [] {
    RegisterCommand(QStringLiteral("update-prices"),
                    {.usage = QStringLiteral("update-prices --database DB [--url URL | --file FILE] [--yes]   "
                                             "the supplier's MOST list; without --yes only both dates are shown"),
                     .valueOptions = {QStringLiteral("--database"), QStringLiteral("--url"), QStringLiteral("--file")},
                     .flagOptions = {QStringLiteral("--yes")},
                     .maxPositional = 0,
                     .run = updatePrices,
                     .needsGui = false});
    return true;
}();

} // namespace
