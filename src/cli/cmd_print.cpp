/*
 * Registers the print command, which renders one paper of a sale document, a credit or debit note,
 * or a service protocol to a PDF file. All options are checked before the database is opened: the
 * code, the id, the optional issued number, and --original against --copy. Each kind of paper
 * fills ReportData through its own loader. The template for the code, the picture file and a
 * watermark mode then go to the ReportEngine. After a successful export, a paper that carries an
 * issued invoice number is recorded as printed, and the work is committed.
 */
#include "cli/commands.h"

#include "data/interaction.h"
#include "data/side_files.h"
#include "data/td.h"
#include "documents/invoice_register.h"
#include "printing/report_data.h"
#include "printing/report_engine.h"
#include "printing/template_store.h"

namespace {

const QString kUsage =
    QStringLiteral("print --database DB --code CODE --id ID [--number N] --pdf OUT [--original | --copy]");

// The codes a paper can be printed for from here: the six papers of a sale document, their
// alternative templates, the credit and debit notes (ID: the note's number), and the service
// protocol.
bool printableCode(int code)
{
    return IsSalePaper(code) || IsNoteCode(code) || code == Paper::Service;
}

// Whether the issued number is the paper of that print code of the document.
bool paperOf(Td& td, int number, int code, int docId)
{
    // A number with no register row fails. Otherwise both the document id and the invoice kind
    // that the code maps to must match the row.
    const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, number);
    return row && row->docId == docId && InvoiceKindOfCode(code) == row->kind;
}

int print(const CommandLine& cl)
{
    bool codeOk = false, idOk = false;
    const int code = cl.option(QStringLiteral("--code")).toInt(&codeOk);
    const int id = cl.option(QStringLiteral("--id")).toInt(&idOk);
    const QString out = cl.option(QStringLiteral("--pdf"));
    const bool original = cl.has(QStringLiteral("--original"));
    const bool copy = cl.has(QStringLiteral("--copy"));
    // An invoice paper by the number it was issued with (a cancelled one, say).
    bool numberOk = true;
    const QString numberText = cl.option(QStringLiteral("--number"));
    // An empty --number means 0, which is no issued number. A non-numeric one clears numberOk and
    // leads to the usage line.
    const int number = numberText.isEmpty() ? 0 : numberText.toInt(&numberOk);
    // Any malformed number, a missing --pdf, or both --original and --copy give the usage line and
    // status 1.
    if (!codeOk || !idOk || !numberOk || out.isEmpty() || !cl.positional.isEmpty() || (original && copy))
        return Fail(QStringLiteral("usage: ") + kUsage);
    if (!printableCode(code))
        return Fail(QStringLiteral("unknown print code %1; the papers are 101 to 106 (negative: their alternative "
                                   "templates), 107 and 108 (credit and debit note, ID their number) and 31 (service "
                                   "protocol)")
                        .arg(code));

    Td td;
    if (!OpenCommandDatabase(td, cl))
        return 1;
    try {
        td.LoadPricePolicy();
        ReportData data;
        if (code == Paper::Service) {
            // The id is appended with QString::number from an int, so only digits and a sign reach
            // the SQL text.
            if (!LoadQueryData(td, QStringLiteral("SELECT * FROM SERVICE WHERE ID=") + QString::number(id), &data))
                return Fail(QStringLiteral("no service protocol with id %1").arg(id));
        } else if (IsNoteCode(code)) {
            if (!LoadNoteData(td, id, &data))
                return Fail(QStringLiteral("no credit or debit note with number %1").arg(id));
            // The note's KIND column decides which note code it may be printed with. std::abs lets
            // an alternative template's negative code match as well.
            const bool credit = data.master.value(QStringLiteral("KIND")).toString() == QLatin1String("credit");
            if (credit != (std::abs(code) == Paper::CreditNote))
                return Fail(QStringLiteral("note %1 is a %2 note: its code is %3")
                                .arg(QString::number(id), credit ? QStringLiteral("credit") : QStringLiteral("debit"),
                                     QString::number(credit ? Paper::CreditNote : Paper::DebitNote)));
        } else if (number != 0 && !paperOf(td, number, code, id)) {
            return Fail(QStringLiteral("invoice %1 is not the paper of code %2 of document %3")
                            .arg(QString::number(number), QString::number(code), QString::number(id)));
        } else if (!LoadPaperData(td, code, id, &data, number)) {
            return Fail(QStringLiteral("no document with id %1").arg(id));
        }
        // The same templates and picture as the desktop program beside it.
        const QString dir = SideFileFolder();
        ReportEngine engine;
        LoadTemplate(td, engine, code, dir);
        engine.setData(data);
        engine.setPictureFile(dir + QStringLiteral("/qub.jpg"));
        // 1 stands for --original, 2 for --copy and 0 for neither. The same value is recorded with
        // the print below.
        engine.setWatermarkMode(original ? 1 : copy ? 2 : 0);
        engine.prepare();
        QString error;
        if (!engine.exportPdf(out, &error))
            return Fail(error);
        // A paper of an issued invoice goes on record like a print from the window.
        if (const int issued = IssuedPaperNumber(data); issued != 0)
            RecordInvoicePrint(td, issued, code, original ? 1 : copy ? 2 : 0);
        td.commitRetaining();
    } catch (const fb::Error& e) {
        return Fail(e.message());
    }
    return 0;
}

const bool registered = [] {
    CommandInfo info{.usage = kUsage + QStringLiteral("   one paper of a document or service protocol as PDF"),
                     .valueOptions = {QStringLiteral("--database"), QStringLiteral("--code"), QStringLiteral("--id"),
                                      QStringLiteral("--number"), QStringLiteral("--pdf")},
                     .flagOptions = {QStringLiteral("--original"), QStringLiteral("--copy")},
                     .maxPositional = 0,
                     .run = print,
                     .needsGui = true};
    RegisterCommand(QStringLiteral("print"), std::move(info));
    return true;
}();

} // namespace
