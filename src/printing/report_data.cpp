/*
 * Fills ReportData for each kind of printed paper. It reads a sale document's DOC row and its
 * items, adds calculated fields, and overlays what the invoice register recorded for an issued
 * invoice. Notes and the monthly sales ledger are built from their register records. Each loader
 * first resets the data, then fills the master record, the detail rows and the ten company texts.
 * ReportRecord keeps names and values as parallel lists, and set replaces a field in place or
 * appends it, so field order follows the query, then each added field.
 */
#include "printing/report_data.h"

#include "data/currency.h"
#include "data/money.h"

#include "data/sqltext.h"
#include "data/td.h"
#include "documents/doc_record.h"
#include "documents/invoice_register.h"
#include "documents/notes.h"
#include "documents/sales_ledger.h"
#include <QDateTime>

namespace {

// CONFIG section that holds the company texts, keyed "01" … "10".
const QString kWhoAmI = QStringLiteral("whoami");

// The working record of the numbers dialog: the DOC row and its customer.
const char* const kWorkingRecord =
    "SELECT DOC.ID, DOC.DOCTYPE, DOC.DOCNUM, DOC.DOCDATE, DOC.DOCTEXT, DOC.NOTE, DOC.CUSTID, "
    "DOC.PAID, "
    "DOC.PAYCURR, DOC.PAYSUM, DOC.FOFFER, DOC.FSALE, DOC.FSTOCK, DOC.NOFF, DOC.NPRO, DOC.NWAR, "
    "DOC.NCCB1, "
    "DOC.NCCB2, DOC.NINV, DOC.DOFF, DOC.DPRO, DOC.DWAR, DOC.DCCB1, DOC.DCCB2, DOC.DINV, "
    "DOC.PAYWAY, "
    "DOC.PAYWAY1, DOC.PAYWAY2, CUST.ID AS CUST_ID, CUST.NUM AS CUST_NUM, CUST.GRP AS CUST_GRP, "
    "CUST.NM AS CUST_NM, CUST.DN AS CUST_DN, CUST.BS AS CUST_BS, CUST.PHONE1 AS CUST_PHONE1, "
    "CUST.PHONE2 AS CUST_PHONE2, CUST.EMAIL AS CUST_EMAIL, CUST.BANKNAME AS CUST_BANKNAME, "
    "CUST.BANKACNT AS CUST_BANKACNT, CUST.FLAG AS CUST_FLAG, CUST.ADDRESS AS CUST_ADDRESS, "
    "CUST.MOL1 AS CUST_MOL1, CUST.MOL2 AS CUST_MOL2, CUST.EGN AS CUST_EGN, CUST.IDCARD AS "
    "CUST_IDCARD, DOC.CURR, DOC.ADVCURR, DOC.ADVNET "
    "FROM DOC LEFT JOIN CUST ON DOC.CUSTID = CUST.ID WHERE DOC.ID=";

// Zero shows as a blank in these item columns.
const char* const kBlankZeroFields[] = {"KTQTY", "KTPRC", "KTRAT", "KTBGL"};

// Advances the cursor once. Names come from the column aliases even when no row is left, so a miss
// gives a record with every field present and null. Detail loops call this repeatedly and stop on
// the first miss.
ReportRecord readRow(fb::Cursor& cursor, bool* found)
{
    ReportRecord record;
    *found = cursor.next();
    for (int i = 0; i < cursor.columnCount(); ++i) {
        record.names << cursor.fields().at(i).alias;
        record.values << (*found ? cursor.value(i) : QVariant());
    }
    return record;
}

// The payment way as an invoice says it; the stored values are "cash" and "bank".
QString paywayText(const QVariant& value)
{
    // The match is case-insensitive after trimming; any other value, empty included, is returned
    // trimmed but untranslated.
    const QString way = value.toString().trimmed();
    if (way.compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("в брой");
    if (way.compare(QLatin1String("bank"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("по банков път");
    return way;
}

} // namespace

QVariant ReportRecord::value(const QString& name) const
{
    // Exact, case-sensitive search, so the first field of that name wins; an absent field gives a
    // null QVariant.
    const qsizetype i = names.indexOf(name);
    return i < 0 ? QVariant() : values.at(i);
}

void ReportRecord::set(const QString& name, const QVariant& value, const QString& format)
{
    const qsizetype i = names.indexOf(name);
    if (i < 0) {
        names << name;
        values << value;
    } else {
        values[i] = value;
    }
    // An empty format leaves any pattern already recorded for the field untouched.
    if (!format.isEmpty())
        formats.insert(name, format);
}

QString WhoAmIKeyword(int index)
{
    // Two digits, zero-padded: 3 gives "03" and 0 gives "10".
    return QStringLiteral("%1").arg(index == 0 ? 10 : index, 2, 10, QLatin1Char('0'));
}

std::array<QString, 10> LoadWhoAmI(Td& td)
{
    std::array<QString, 10> who;
    // who[0] is read from keyword "10", the others from "01" … "09".
    for (int i = 0; i < 10; ++i)
        who[size_t(i)] = td.ConfigGet(kWhoAmI, WhoAmIKeyword(i));
    return who;
}

void SaveWhoAmI(Td& td, const std::array<QString, 10>& who)
{
    // k % 10 runs 1 … 9 and then 0, so keys are written "01" … "09" and then "10" from who[0].
    for (int k = 1; k <= 10; ++k)
        td.ConfigSet(kWhoAmI, WhoAmIKeyword(k % 10), who[size_t(k % 10)]);
    td.commitRetaining();
}

bool LoadDocumentData(Td& td, int docId, ReportData* data)
{
    *data = ReportData();
    const QString id = QString::number(docId);
    bool found = false;
    {
        fb::Cursor cursor = td.db.query(QString::fromLatin1(kWorkingRecord) + id);
        data->master = readRow(cursor, &found);
    }
    if (!found) {
        // readRow left the fields in with null values; clearing them makes a missing document
        // yield an empty master.
        data->master = ReportRecord();
        return false;
    }

    ReportRecord& m = data->master;
    // The totals are computed from the document's net amount, the tax ratio, its currency, the
    // advance currency and net, and whether the advance was cancelled. Each resulting pair
    // replaces a same-named working-record field or is appended.
    for (const auto& [name, value] : DocTotalsFields(CalcDocTotalsOf(
             DocNetAmount(td, docId), td.pricePolicy.taxRatio, m.value(QStringLiteral("CURR")),
             m.value(QStringLiteral("ADVCURR")), m.value(QStringLiteral("ADVNET")), AdvanceCancelled(td, docId))))
        m.set(name, value);
    // Beyond the working record, for the templates: the VAT percent and the payment ways
    // in words.
    m.set(QStringLiteral("_DDSRATE"), td.pricePolicy.taxRatio);
    // Each payment column gets an underscore twin, e.g. PAYWAY "cash" adds _PAYWAY "в брой".
    for (const QString& way : {QStringLiteral("PAYWAY"), QStringLiteral("PAYWAY1"), QStringLiteral("PAYWAY2")})
        m.set(QLatin1Char('_') + way, paywayText(m.value(way)));

    // The document's currency decides below how line amounts and unit prices are derived and how
    // many decimals the price shows.
    const Currency currency = CurrencyFromCode(m.value(QStringLiteral("CURR")));
    // The document id takes the place of the procedure's parameter in the query text.
    const QString items = ReplacePlaceholder(QStringLiteral("SELECT * FROM DOC_ITEMS(:PAR) ORDER BY category, name"),
                                             QStringLiteral(":par"), id);
    fb::Cursor cursor = td.db.query(items);
    // Line numbers start at 1 and follow the ORDER BY, so they restart for every document.
    int line = 0;
    for (;;) {
        bool more = false;
        ReportRecord row = readRow(cursor, &more);
        if (!more)
            break;
        // Quantity, price, rate and amount print blank when zero through the "0.00;; " pattern.
        for (const char* f : kBlankZeroFields)
            row.formats.insert(QString::fromLatin1(f), QStringLiteral("0.00;; "));
        row.set(QStringLiteral("_LINE"), ++line);
        // The line amount as it counts in the base and the unit price it is quantity times:
        // in euro the price to the cent; in leva derived from the stored line, with the
        // decimals (up to 4) that make quantity x price give it back.
        const QVariant stored = row.value(QStringLiteral("KTBGL"));
        const LineMoney line = StoredLine(currency, row.value(QStringLiteral("KTQTY")).toDouble(),
                                          row.value(QStringLiteral("KTPRC")).toDouble(),
                                          row.value(QStringLiteral("KTRAT")).toDouble(), stored.toDouble());
        // A null stored amount with a derived amount of zero stays null, so the line prints blank.
        if (!stored.isNull() || line.amount != 0)
            row.set(QStringLiteral("KTBGL"), line.amount);
        // In euro the unit price shows two decimals; otherwise "0.00##" shows up to four, as
        // StoredLine may need them.
        row.set(QStringLiteral("_PRICE"), line.unit,
                currency == Currency::Euro ? QStringLiteral("0.00") : QStringLiteral("0.00##"));
        data->detail << row;
    }
    // The company texts are read last, only after the document was found.
    data->who = LoadWhoAmI(td);
    return true;
}

bool LoadPaperData(Td& td, int code, int docId, ReportData* data, int paperNumber)
{
    if (!LoadDocumentData(td, docId, data))
        return false;
    const std::optional<InvoiceKind> kind = InvoiceKindOfCode(code);
    // Non-invoice codes keep the document data unchanged.
    if (!kind)
        return true;
    ReportRecord& m = data->master;
    // An explicit paper number wins over the one the document holds now; 0 from both means not
    // issued, and the document's own fields print.
    const int number = paperNumber != 0 ? paperNumber : m.value(InvoiceNumberColumn(*kind)).toInt();
    if (number == 0)
        return true;
    std::optional<InvoiceRegisterRow> issued = ReadInvoiceRegisterRow(td, number);
    if (!issued || issued->docId != docId || issued->kind != *kind)
        return true; // a number two papers held before the register: the first one has the row
    // The register's number and date replace the document's columns, the date as a QDateTime at
    // midnight.
    m.set(InvoiceNumberColumn(*kind), issued->number);
    m.set(InvoiceDateColumn(*kind), QDateTime(issued->issued, QTime(0, 0)));
    if (issued->state == InvoiceState::Cancelled)
        m.set(QStringLiteral("_CANCELLED"), QStringLiteral("АНУЛИРАНА"));
    // _ISSUED marks the data as an issued paper; IssuedPaperNumber reads it back.
    m.set(QStringLiteral("_ISSUED"), issued->number);
    // A register row without amounts is completed for this document and committed, then read
    // again. If it still has none, the paper keeps the register number, date and mark but the
    // document's current amounts and buyer.
    if (!issued->hasAmounts) {
        CompleteInvoiceRegister(td, docId);
        td.commitRetaining();
        issued = ReadInvoiceRegisterRow(td, number);
        if (!issued || !issued->hasAmounts)
            return true;
    }
    // The paper states what it stated when it was issued.
    const Currency paper = CurrencyFromCode(issued->currency);
    const Currency now = CurrencyFromCode(m.value(QStringLiteral("CURR")));
    // The advance writes _BGL_20, _DDS_20, _ALL_20 and _SLOVOM_20, the final invoice writes the
    // _80 fields, and a plain invoice writes the unsuffixed ones.
    const QString suffix = *kind == InvoiceKind::Advance ? QStringLiteral("_20")
                           : *kind == InvoiceKind::Final ? QStringLiteral("_80")
                                                         : QString();
    m.set(QStringLiteral("_BGL") + suffix, issued->base);
    m.set(QStringLiteral("_DDS") + suffix, issued->vat);
    m.set(QStringLiteral("_ALL") + suffix, issued->total);
    m.set(QStringLiteral("_SLOVOM") + suffix, AmountInWordsFor(paper, issued->total));
    // The register's VAT percent overrides the one set from td.pricePolicy in LoadDocumentData.
    m.set(QStringLiteral("_DDSRATE"), issued->vatRate);
    m.set(QStringLiteral("CUST_NM"), issued->buyerName);
    m.set(QStringLiteral("CUST_DN"), issued->buyerId);
    m.set(QStringLiteral("CUST_BS"), issued->buyerVat);
    m.set(QStringLiteral("CUST_ADDRESS"), issued->buyerAddress);
    if (paper != now) {
        // An advance invoiced before its document changed currency: the document's lines
        // are stated in the paper's currency at the fixed rate.
        m.set(QStringLiteral("CURR"), CurrencyCode(paper));
        // _ADVANCE_NOTE is set to null for a paper stated in another currency.
        m.set(QStringLiteral("_ADVANCE_NOTE"), QVariant());
        long double sum = 0;
        // Lines with a null amount are skipped. Each other amount is converted at the fixed rate
        // and rounded, and its unit price is recomputed from that amount and the quantity; the sum
        // of the rounded amounts is rounded again into _BGL.
        for (ReportRecord& row : data->detail) {
            const QVariant stored = row.value(QStringLiteral("KTBGL"));
            if (stored.isNull())
                continue;
            const double amount = RoundMoney(ConvertFixed(stored.toDouble(), now, paper));
            sum += amount;
            row.set(QStringLiteral("KTBGL"), amount);
            row.set(QStringLiteral("_PRICE"), PrintedUnitPrice(amount, row.value(QStringLiteral("KTQTY")).toDouble()),
                    QStringLiteral("0.00##"));
        }
        m.set(QStringLiteral("_BGL"), RoundMoney(sum));
    }
    return true;
}

int IssuedPaperNumber(const ReportData& data)
{
    // A paper without _ISSUED converts its null to 0.
    return data.master.value(QStringLiteral("_ISSUED")).toInt();
}

bool LoadQueryData(Td& td, const QString& sql, ReportData* data)
{
    *data = ReportData();
    bool found = false;
    {
        fb::Cursor cursor = td.db.query(sql);
        data->master = readRow(cursor, &found);
    }
    // The company texts are loaded even when the query gives no row.
    data->who = LoadWhoAmI(td);
    return found;
}

bool LoadNoteData(Td& td, int number, ReportData* data)
{
    *data = ReportData();
    const std::optional<IssuedNote> note = ReadNote(td, number);
    if (!note)
        return false;
    ReportRecord& m = data->master;
    // Note fields are stored under the names the document papers use (CUST_NM, _BGL, _SLOVOM …),
    // so templates read them the same way.
    m.set(QStringLiteral("NUM"), note->number);
    // Its prints go into the register's print log like an invoice's.
    m.set(QStringLiteral("_ISSUED"), note->number);
    m.set(QStringLiteral("DNOTE"), note->date);
    m.set(QStringLiteral("KIND"), note->kind == NoteKind::Credit ? QStringLiteral("credit") : QStringLiteral("debit"));
    m.set(QStringLiteral("INVNUM"), note->invoiceNumber);
    m.set(QStringLiteral("INVDATE"), note->invoiceDate);
    m.set(QStringLiteral("REASON"), note->reason);
    m.set(QStringLiteral("CURR"), CurrencyCode(note->currency));
    m.set(QStringLiteral("DOCID"), note->docId);
    m.set(QStringLiteral("DOCTEXT"), note->docText);
    m.set(QStringLiteral("CUST_NM"), note->buyerName);
    m.set(QStringLiteral("CUST_DN"), note->buyerId);
    m.set(QStringLiteral("CUST_BS"), note->buyerVatId);
    m.set(QStringLiteral("CUST_ADDRESS"), note->buyerAddress);
    m.set(QStringLiteral("_BGL"), note->base);
    m.set(QStringLiteral("_DDS"), note->vat);
    m.set(QStringLiteral("_ALL"), note->total);
    m.set(QStringLiteral("_SLOVOM"), AmountInWordsFor(note->currency, note->total));
    m.set(QStringLiteral("_DDSRATE"), note->taxPercent);
    // _CANCELLED is always present, as null when the note stands.
    m.set(QStringLiteral("_CANCELLED"), note->cancelled ? QVariant(QStringLiteral("АНУЛИРАНО")) : QVariant());
    int line = 0;
    for (const NoteLine& l : note->lines) {
        ReportRecord row;
        row.set(QStringLiteral("_LINE"), ++line);
        row.set(QStringLiteral("NAME"), l.name);
        // A zero quantity prints blank; the price keeps up to four decimals.
        row.set(QStringLiteral("KTQTY"), l.quantity, QStringLiteral("0.00;; "));
        row.set(QStringLiteral("_PRICE"), l.price, QStringLiteral("0.00##"));
        // Only the amount is rounded; the price and the quantity are stored as the note keeps
        // them.
        row.set(QStringLiteral("KTBGL"), RoundMoney(l.amount));
        data->detail << row;
    }
    data->who = LoadWhoAmI(td);
    return true;
}

void LoadLedgerData(Td& td, const QDate& month, ReportData* data)
{
    *data = ReportData();
    // There is no not-found case: the master always gets the month, the currency and the totals,
    // even when there are no rows.
    const SalesLedger ledger = ReadSalesLedger(td, month);
    ReportRecord& m = data->master;
    m.set(QStringLiteral("MONTH"), LedgerMonthText(ledger.month));
    m.set(QStringLiteral("CURR"), CurrencyCode(ledger.currency));
    m.set(QStringLiteral("_BGL"), ledger.base);
    m.set(QStringLiteral("_DDS"), ledger.vat);
    for (const LedgerRow& r : ledger.rows) {
        ReportRecord row;
        row.set(QStringLiteral("_LINE"), r.line);
        row.set(QStringLiteral("KIND"), r.kindCode);
        row.set(QStringLiteral("NUM"), r.number);
        row.set(QStringLiteral("DATE"), r.date);
        row.set(QStringLiteral("BUYERID"), r.buyerId);
        row.set(QStringLiteral("BUYER"), r.buyer);
        row.set(QStringLiteral("TEXT"), r.text);
        // No "-0.00" for a cancelled paper.
        row.set(QStringLiteral("BASE"), r.base == 0 ? 0.0 : r.base);
        row.set(QStringLiteral("VAT"), r.vat == 0 ? 0.0 : r.vat);
        data->detail << row;
    }
    data->who = LoadWhoAmI(td);
}
