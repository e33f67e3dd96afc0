#include "cli/commands.h"

#include "data/interaction.h"
#include "data/stop_signals.h"
#include "data/td.h"
#include "pricelist/supplier_import.h"

#include <QUrl>

#include <cstdio>

namespace {

// Messages to standard error; the confirmation, which names both dates, to standard
// output, answered by --yes.
class BatchInteraction final : public Interaction {
public:
    explicit BatchInteraction(bool yes) : m_yes(yes) {}
    void message(const QString& text) override { print(stderr, text); }
    void error(const QString& text) override { print(stderr, text); }
    bool question(const QString& text) override
    {
        print(stdout, text);
        return m_yes;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void showSplash(const QString&) override {}
    void hideSplash() override {}

private:
    static void print(FILE* to, const QString& text)
    {
        QString t = text;
        t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.remove(QLatin1Char('\r'));
        std::fprintf(to, "%s\n", t.toUtf8().constData());
        std::fflush(to);
    }
    bool m_yes;
};

int updatePrices(const CommandLine& cl)
{
    const QString url = cl.option(QStringLiteral("--url"));
    const QString file = cl.option(QStringLiteral("--file"));
    if (!cl.positional.isEmpty() || (!url.isEmpty() && !file.isEmpty()))
        return Fail(QStringLiteral("usage: update-prices --database DB [--url URL | --file FILE] [--yes]"));

    SupplierUpdateOptions options;
    if (!url.isEmpty()) {
        const QUrl u(url, QUrl::StrictMode);
        if (!u.isValid() || u.scheme() != QLatin1String("http") || u.host().isEmpty())
            return Fail(QStringLiteral("%1 is not an http:// address").arg(url));
        options.host = u.port() > 0 ? QStringLiteral("%1:%2").arg(u.host()).arg(u.port()) : u.host();
        options.urlPath = u.path(QUrl::FullyEncoded);
        if (options.urlPath.isEmpty())
            options.urlPath = QStringLiteral("/");
        if (u.hasQuery())
            options.urlPath += QLatin1Char('?') + u.query(QUrl::FullyEncoded);
    }

    InstallStopSignals();
    BatchInteraction batch(cl.has(QStringLiteral("--yes")));
    SetInteraction(&batch);
    int status = 1;
    {
        Td td;
        // A server takes the user and password from ISC_USER and ISC_PASSWORD.
        td.setCredentials(
            {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), qEnvironmentVariable("ISC_PASSWORD")});
        if (td.ConnectDatabase(DatabaseOption(cl))) {
            SupplierUpdateOutcome outcome = SupplierUpdateOutcome::Failed;
            if (file.isEmpty())
                StartOnlineUpdate(td, QStringLiteral("most"), options, &outcome);
            else
                StartFileUpdate(td, file, options, &outcome);
            // Without --yes the dates are reported and nothing more is done.
            status = outcome == SupplierUpdateOutcome::Imported || outcome == SupplierUpdateOutcome::Declined ? 0 : 1;
        }
    }
    SetInteraction(nullptr);
    return status;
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
