/*
 * Registers the ledger command, which produces a month's sales ledger as a CSV file, on standard
 * output, or as a PDF laid out with the sales-ledger template. The month is checked before the
 * database is opened. The CSV text is built on every run, even when only a PDF is asked for. It
 * goes to standard output only when neither --csv nor --pdf is given. The command needs the GUI
 * application object for the report layout.
 */
#include "cli/commands.h"

#include "data/interaction.h"
#include "data/side_files.h"
#include "data/td.h"
#include "documents/sales_ledger.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "printing/template_store.h"

#include <QSaveFile>

#include <cstdio>

namespace {

const QString kLedgerUsage = QStringLiteral("ledger [--database DB] --month mm.yyyy [--csv FILE] [--pdf FILE]");

int ledger(const CommandLine& cl)
{
    const QDate month = ParseLedgerMonth(cl.option(QStringLiteral("--month")));
    // Checked before the database is opened, so a missing or malformed --month costs no
    // connection.
    if (!month.isValid())
        return Fail(QStringLiteral("--month wants the month as mm.yyyy, e.g. 01.2026; usage: ") + kLedgerUsage);
    const QString csv = cl.option(QStringLiteral("--csv"));
    const QString pdf = cl.option(QStringLiteral("--pdf"));

    Td td;
    if (!OpenCommandDatabase(td, cl))
        return 1;
    try {
        td.LoadPricePolicy();
        const QByteArray text = SalesLedgerCsv(ReadSalesLedger(td, month));
        if (!csv.isEmpty()) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any existing file as it was.
            QSaveFile file(csv);
            // A short write also counts as failure: write returning fewer bytes than text.size()
            // skips the commit.
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
                return Fail(QStringLiteral("cannot write %1: %2").arg(csv, file.errorString()));
        } else if (pdf.isEmpty()) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        }
        // Independent of the CSV branch above, so --csv and --pdf together give both files.
        if (!pdf.isEmpty()) {
            // The same template as the desktop program beside it.
            ReportData data;
            LoadLedgerData(td, month, &data);
            ReportEngine engine;
            LoadTemplate(td, engine, Paper::SalesLedger, SideFileFolder());
            engine.setData(data);
            engine.prepare();
            QString error;
            if (!engine.exportPdf(pdf, &error))
                return Fail(error);
        }
        // Any early Fail return above leaves this commit unreached.
        td.commitRetaining();
    } catch (const fb::Error& e) {
        return Fail(e.message());
    }
    return 0;
}

const bool registered = [] {
    RegisterCommand(QStringLiteral("ledger"),
                    {.usage = kLedgerUsage + QStringLiteral("   the sales ledger of a month: CSV (on standard output "
                                                            "without --csv or --pdf) and PDF"),
                     .valueOptions = {QStringLiteral("--database"), QStringLiteral("--month"), QStringLiteral("--csv"),
                                      QStringLiteral("--pdf")},
                     .flagOptions = {},
                     .maxPositional = 0,
                     .run = ledger,
                     .needsGui = true});
    return true;
}();

} // namespace
