/*
 * Builds a month's sales ledger from the invoice register and writes it as CSV. ReadSalesLedger
 * completes register rows that still lack totals. It then lists every register row issued in the
 * month by number, converts the amounts into the home currency of the month's last day, negates
 * credit notes, and sums base and VAT. SalesLedgerCsv writes a header from SalesLedgerColumns, one
 * line per row and a totals line. ParseLedgerMonth and LedgerMonthText read and write the month as
 * MM.yyyy.
 */
#include "documents/sales_ledger.h"

#include "data/format.h"
#include "data/money.h"
#include "data/td.h"
#include "documents/invoice_register.h"

namespace {

// The register's kinds of the notes; every other kind is an invoice.
constexpr int kLedgerCreditNote = static_cast<int>(InvoiceKind::CreditNote);
constexpr int kLedgerDebitNote = static_cast<int>(InvoiceKind::DebitNote);

QString ledgerKindCode(int kind)
{
    switch (kind) {
    case kLedgerDebitNote:
        return QStringLiteral("02");
    case kLedgerCreditNote:
        return QStringLiteral("03");
    default:
        return QStringLiteral("01");
    }
}

// An amount of the row's currency in the ledger's, to the cent.
double ledgerAmount(double value, Currency from, Currency to)
{
    // The same currency is only rounded; otherwise ConvertFixed converts first and the result is
    // rounded to the cent.
    return RoundMoney(from == to ? static_cast<long double>(value) : ConvertFixed(value, from, to));
}

// -0.0 compares equal to 0, so it is replaced by a plain 0.0.
QString csvMoney(double value)
{
    // No "-0.00" for a cancelled paper.
    return QString::number(value == 0 ? 0.0 : value, 'f', 2);
}

} // namespace

QDate ParseLedgerMonth(const QString& text)
{
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    // Requires exactly two month digits, a dot and four year digits, so a one-digit month or a
    // two-digit year is refused. A month of 00 or 13 passes here, and QDate then returns an
    // invalid date, the same as a refusal.
    if (parts.size() != 2 || parts.at(0).size() != 2 || parts.at(1).size() != 4)
        return {};
    bool monthOk = false, yearOk = false;
    const int month = parts.at(0).toInt(&monthOk);
    const int year = parts.at(1).toInt(&yearOk);
    if (!monthOk || !yearOk || year < 1900)
        return {};
    return QDate(year, month, 1);
}

QString LedgerMonthText(const QDate& month)
{
    return month.toString(QStringLiteral("MM.yyyy"));
}

QStringList SalesLedgerColumns()
{
    return {QStringLiteral("№ по ред"),
            QStringLiteral("Вид на документа"),
            QStringLiteral("Номер"),
            QStringLiteral("Дата"),
            QStringLiteral("ЕИК / ДДС №"),
            QStringLiteral("Получател"),
            QStringLiteral("Предмет на сделката"),
            QStringLiteral("Данъчна основа"),
            QStringLiteral("ДДС")};
}

SalesLedger ReadSalesLedger(Td& td, const QDate& month)
{
    SalesLedger ledger;
    // Any day of the month is normalised to its first, and the range is from that first up to, but
    // not including, the first of the next month.
    ledger.month = QDate(month.year(), month.month(), 1);
    const QDate next = ledger.month.addMonths(1);
    // Uses the currency in force on the month's last day.
    ledger.currency = HomeCurrencyAt(td, next.addDays(-1));
    // Rows another writer gave a number get what their papers state first.
    QList<int> open;
    {
        fb::Cursor c = td.db.query(QStringLiteral("SELECT DISTINCT DOCID FROM INVOICE_REGISTER WHERE TOTAL IS NULL "
                                                  "AND ISSUED >= ? AND ISSUED < ?"),
                                   {ledger.month, next});
        while (c.next())
            open << c.value(0).toInt();
    }
    for (int docId : open)
        CompleteInvoiceRegister(td, docId);
    long double base = 0, vat = 0;
    fb::Cursor c = td.db.query(
        QStringLiteral("SELECT R.NUM, R.KIND, R.ISSUED, R.CURR, R.BASE, R.VAT, R.BUYER_NM, R.BUYER_DN, R.BUYER_BS, "
                       "R.STATE, D.DOCTEXT FROM INVOICE_REGISTER R LEFT JOIN DOC D ON D.ID = R.DOCID "
                       "WHERE R.ISSUED >= ? AND R.ISSUED < ? ORDER BY R.NUM"),
        {ledger.month, next});
    while (c.next()) {
        LedgerRow row;
        // Rows are numbered from 1 in register-number order, cancelled rows included.
        row.line = int(ledger.rows.size()) + 1;
        const int kind = c.value(1).toInt();
        row.kindCode = ledgerKindCode(kind);
        row.number = c.value(0).toInt();
        row.date = c.value(2).toDate();
        const QString vatId = c.value(8).toString().trimmed();
        // The VAT number is preferred; the other id fills in only when it is blank.
        row.buyerId = vatId.isEmpty() ? c.value(7).toString().trimmed() : vatId;
        row.buyer = c.value(6).toString().trimmed();
        row.cancelled = c.value(9).toInt() != 0;
        // A cancelled row keeps its place and its number, but its amounts are not read and its
        // text marks it as cancelled.
        if (row.cancelled) {
            row.text = QStringLiteral("АНУЛИРАНА");
        } else {
            row.text = c.value(10).toString().trimmed();
            const Currency from = CurrencyFromCode(c.value(3));
            const double sign = kind == kLedgerCreditNote ? -1.0 : 1.0;
            row.base = sign * ledgerAmount(c.value(4).toDouble(), from, ledger.currency);
            row.vat = sign * ledgerAmount(c.value(5).toDouble(), from, ledger.currency);
        }
        // The totals add the already rounded row amounts in long double and round once, so the
        // totals line matches the sum of the printed rows.
        base += row.base;
        vat += row.vat;
        ledger.rows << row;
    }
    ledger.base = RoundMoney(base);
    ledger.vat = RoundMoney(vat);
    return ledger;
}

QByteArray SalesLedgerCsv(const SalesLedger& ledger)
{
    QStringList lines;
    QStringList header;
    for (const QString& caption : SalesLedgerColumns())
        header << CsvField(caption);
    lines << header.join(QLatin1Char(','));
    for (const LedgerRow& r : ledger.rows) {
        // The line number, the kind code, the invoice number and the date go out unquoted; the
        // free text goes through CsvField.
        lines << QStringList{QString::number(r.line),
                             r.kindCode,
                             FormatInvoiceNumber(r.number),
                             r.date.toString(QStringLiteral("dd.MM.yyyy")),
                             CsvField(r.buyerId),
                             CsvField(r.buyer),
                             CsvField(r.text),
                             csvMoney(r.base),
                             csvMoney(r.vat)}
                     .join(QLatin1Char(','));
    }
    // Six empty cells put the caption under the subject column and the sums under base and VAT.
    lines << QStringList{QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         CsvField(QStringLiteral("Общо за %1").arg(LedgerMonthText(ledger.month))),
                         csvMoney(ledger.base),
                         csvMoney(ledger.vat)}
                 .join(QLatin1Char(','));
    // Every line ends in '\n', the last one too, and the file is encoded as UTF-8.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}
