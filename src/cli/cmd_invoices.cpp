/*
 * Registers the invoices command, which writes the invoice register as CSV on standard output,
 * optionally limited by --from and --to. Both days are checked before the database is opened. Then
 * the price policy is loaded, the register is completed and committed, read for the range and
 * turned into CSV. The bytes are written only after a second commit.
 */
#include "cli/commands.h"

#include "data/interaction.h"
#include "data/td.h"
#include "documents/invoice_register.h"

#include <cstdio>

namespace {

const QString kUsage = QStringLiteral("invoices [--database DB] [--from dd.mm.yyyy] [--to dd.mm.yyyy]");

// A day of the command line (none when not given), or why it is not one.
bool dayOption(const CommandLine& cl, const QString& name, QDate* day, QString* error)
{
    // An absent option leaves *day untouched, so the caller's null QDate passes on to
    // ReadInvoiceRegister.
    const QString text = cl.option(name);
    if (text.isEmpty())
        return true;
    *day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!day->isValid())
        *error = QStringLiteral("%1 %2: not a day in the form dd.mm.yyyy").arg(name, text);
    // Text that does not fit dd.MM.yyyy, such as a one-digit day, gives an invalid date and false,
    // with the message left for the caller.
    return day->isValid();
}

int invoices(const CommandLine& cl)
{
    QDate from, to;
    QString error;
    // The --to check runs only when --from passed, so error holds the message of the first failing
    // option.
    if (!dayOption(cl, QStringLiteral("--from"), &from, &error) || !dayOption(cl, QStringLiteral("--to"), &to, &error))
        return Fail(error);
    Td td;
    if (!OpenCommandDatabase(td, cl))
        return 1;
    QByteArray csv;
    try {
        // Rows a database got on opening are given their amounts as the papers state them.
        td.LoadPricePolicy();
        CompleteInvoiceRegister(td);
        // Commits what CompleteInvoiceRegister wrote while keeping the transaction context for the
        // read that follows.
        td.commitRetaining();
        csv = InvoiceRegisterCsv(ReadInvoiceRegister(td, from, to));
        td.commitRetaining();
    } catch (const fb::Error& e) {
        return Fail(e.message());
    }
    // Written only after the whole try succeeded, so a database error leaves standard output
    // empty.
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
    return 0;
}

const bool registered = [] {
    RegisterCommand(QStringLiteral("invoices"),
                    {.usage = kUsage + QStringLiteral("   the invoice register as CSV on standard output"),
                     .valueOptions = {QStringLiteral("--database"), QStringLiteral("--from"), QStringLiteral("--to")},
                     .flagOptions = {},
                     .maxPositional = 0,
                     .run = invoices,
                     .needsGui = false});
    return true;
}();

} // namespace
