/*
 * Reads a document's DOC row with its customer into a map of values, works out the totals its
 * papers print, and writes back the columns the numbers dialog edits. CalcDocTotals splits the tax
 * base into the 20 % advance and the 80 % rest, deducting an advance invoiced in another currency
 * at its stated net; CalcDocTotalsOf feeds it from the stored columns, and ReadDocRecord adds its
 * fields to the values under "_" names. SaveDocRecordChecked wraps SaveDocRecord for sales: under
 * the numbering lock it checks each invoice number against the stored row, dates new numbers,
 * converts a leva document before a new paper, then saves and completes the register.
 */
#include "documents/doc_record.h"

#include "data/amount_in_words.h"
#include "data/money.h"
#include "data/process.h"
#include "data/td.h"
#include "documents/customers.h"
#include "documents/doc_operations.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"

namespace {

// The DOC columns ReadDocRecord selects, each prefixed "DOC." there, so a value is keyed by the
// bare column name.
const QStringList& docColumns()
{
    static const QStringList columns = {
        QStringLiteral("ID"),      QStringLiteral("DOCTYPE"), QStringLiteral("DOCNUM"),  QStringLiteral("DOCDATE"),
        QStringLiteral("DOCTEXT"), QStringLiteral("NOTE"),    QStringLiteral("CUSTID"),  QStringLiteral("PAID"),
        QStringLiteral("PAYCURR"), QStringLiteral("PAYSUM"),  QStringLiteral("FOFFER"),  QStringLiteral("FSALE"),
        QStringLiteral("FSTOCK"),  QStringLiteral("NOFF"),    QStringLiteral("NPRO"),    QStringLiteral("NWAR"),
        QStringLiteral("NCCB1"),   QStringLiteral("NCCB2"),   QStringLiteral("NINV"),    QStringLiteral("DOFF"),
        QStringLiteral("DPRO"),    QStringLiteral("DWAR"),    QStringLiteral("DCCB1"),   QStringLiteral("DCCB2"),
        QStringLiteral("DINV"),    QStringLiteral("PAYWAY"),  QStringLiteral("PAYWAY1"), QStringLiteral("PAYWAY2"),
        QStringLiteral("CURR"),    QStringLiteral("ADVCURR"), QStringLiteral("ADVNET")};
    return columns;
}

// Puts the calculated fields into the same map as the columns, so a paper reads both by name; an
// existing key of that name is overwritten.
void putTotals(DocRecord& r)
{
    for (const auto& [name, value] : DocTotalsFields(r.totals))
        r.values.insert(name, value);
}

} // namespace

// ID, DOCTYPE, FSALE, PAYSUM, CURR and the advance columns are absent here, so SaveDocRecord never
// writes them.
const QStringList& EditableDocColumns()
{
    static const QStringList columns = {QStringLiteral("DOCNUM"), QStringLiteral("DOCDATE"), QStringLiteral("DOCTEXT"),
                                        QStringLiteral("NOTE"),   QStringLiteral("CUSTID"),  QStringLiteral("PAID"),
                                        QStringLiteral("NOFF"),   QStringLiteral("NPRO"),    QStringLiteral("NWAR"),
                                        QStringLiteral("NCCB1"),  QStringLiteral("NCCB2"),   QStringLiteral("NINV"),
                                        QStringLiteral("DOFF"),   QStringLiteral("DPRO"),    QStringLiteral("DWAR"),
                                        QStringLiteral("DCCB1"),  QStringLiteral("DCCB2"),   QStringLiteral("DINV"),
                                        QStringLiteral("PAYWAY"), QStringLiteral("PAYWAY1"), QStringLiteral("PAYWAY2")};
    return columns;
}

std::optional<ForeignAdvance> ForeignAdvanceOf(const QVariant& advCurrency, const QVariant& advNet,
                                               Currency docCurrency)
{
    // A null or blank currency code or a null net means no foreign advance, as does an advance in
    // the document's own currency.
    if (advCurrency.isNull() || advNet.isNull() || advCurrency.toString().trimmed().isEmpty())
        return std::nullopt;
    const Currency c = CurrencyFromCode(advCurrency);
    if (c == docCurrency)
        return std::nullopt;
    return ForeignAdvance{c, advNet.toDouble()};
}

// The advance base is the converted foreign net when there is one, else the 20 % share of the
// whole base; the 80 % base is what remains, and each part gets its own VAT and words.
DocTotals CalcDocTotals(long double net, int taxRatio, Currency currency, const std::optional<ForeignAdvance>& advance)
{
    DocTotals t;
    const TaxedAmount whole = WithVatIn(currency, net, taxRatio);
    t.bgl = whole.base;
    t.dds = whole.vat;
    t.all = whole.total;
    t.slovom = AmountInWordsFor(currency, t.all);
    // A foreign advance is deducted as its invoice stated it, at the fixed rate.
    const TaxedAmount first = WithVatIn(
        currency, advance ? ConvertMoney(advance->net, advance->currency, currency) : ShareIn(currency, t.bgl, 20),
        taxRatio);
    t.bgl20 = first.base;
    t.dds20 = first.vat;
    t.all20 = first.total;
    t.slovom20 = AmountInWordsFor(currency, t.all20);
    // The rest of the base, so the two bases add up to the whole.
    const TaxedAmount rest = WithVatIn(currency, static_cast<long double>(t.bgl) - t.bgl20, taxRatio);
    t.bgl80 = rest.base;
    t.dds80 = rest.vat;
    t.all80 = rest.total;
    t.slovom80 = AmountInWordsFor(currency, t.all80);
    // Only a foreign advance gets the note, stating its net in its own currency and the deducted
    // base in the document's.
    if (advance) {
        const auto amount = [](double v, Currency c) {
            return QString::number(v, 'f', 2) + QLatin1Char(' ') + CurrencySign(c);
        };
        t.advanceNote = QStringLiteral("Авансът от 20 % е фактуриран в %1: %2 без ДДС, по фиксирания курс "
                                       "1.95583 лв. за 1 € това са %3, които се приспадат.")
                            .arg(CurrencyWord(advance->currency), amount(advance->net, advance->currency),
                                 amount(t.bgl20, currency));
    }
    return t;
}

DocTotals CalcDocTotalsOf(long double net, int taxRatio, const QVariant& currency, const QVariant& advCurrency,
                          const QVariant& advNet, bool advanceCancelled)
{
    const Currency c = CurrencyFromCode(currency);
    DocTotals t = CalcDocTotals(net, taxRatio, c, ForeignAdvanceOf(advCurrency, advNet, c));
    // With the advance cancelled, the 80 % part takes the whole amount and the 20 % part is zero,
    // its words those of 0 and no note.
    if (advanceCancelled) {
        t.bgl80 = t.bgl;
        t.dds80 = t.dds;
        t.all80 = t.all;
        t.slovom80 = t.slovom;
        t.bgl20 = t.dds20 = t.all20 = 0;
        t.slovom20 = AmountInWordsFor(c, 0);
        t.advanceNote.clear();
    }
    return t;
}

QList<QPair<QString, QVariant>> DocTotalsFields(const DocTotals& t)
{
    return {{QStringLiteral("_BGL"), t.bgl},
            {QStringLiteral("_DDS"), t.dds},
            {QStringLiteral("_ALL"), t.all},
            {QStringLiteral("_SLOVOM"), t.slovom},
            {QStringLiteral("_BGL_20"), t.bgl20},
            {QStringLiteral("_DDS_20"), t.dds20},
            {QStringLiteral("_ALL_20"), t.all20},
            {QStringLiteral("_SLOVOM_20"), t.slovom20},
            {QStringLiteral("_BGL_80"), t.bgl80},
            {QStringLiteral("_DDS_80"), t.dds80},
            {QStringLiteral("_ALL_80"), t.all80},
            {QStringLiteral("_SLOVOM_80"), t.slovom80},
            {QStringLiteral("_ADVANCE_NOTE"), t.advanceNote.isEmpty() ? QVariant() : QVariant(t.advanceNote)}};
}

QList<StoredItemMoney> ReadStoredItemMoney(Td& td, int docId)
{
    QList<StoredItemMoney> items;
    fb::Cursor c = td.db.query(QStringLiteral("SELECT KTQTY, KTPRC, KTRAT, KTBGL FROM ITEM WHERE DOCID=?"), {docId});
    while (c.next())
        items.append({c.value(0).toDouble(), c.value(1).toDouble(), c.value(2).toDouble(), c.value(3).toDouble()});
    return items;
}

// In euro each line is taken to whole cents before adding, in leva the unrounded sum is rounded
// once, so the two ways can differ by a few cents over many lines.
long double NetAmountOf(Currency currency, const QList<StoredItemMoney>& items)
{
    // Each line as it is printed, so the lines of a paper add up to its base.
    long double sum = 0;
    long long cents = 0;
    for (const StoredItemMoney& item : items) {
        const LineMoney line = StoredLine(currency, item.qty, item.price, item.rate, item.amount);
        sum += line.amount;
        cents += CentsHalfUp(line.amount);
    }
    return currency == Currency::Euro ? FromCents(cents) : RoundMoney(sum);
}

long double DocNetAmount(Td& td, int docId)
{
    const Currency currency = DocumentCurrency(td, docId);
    return NetAmountOf(currency, ReadStoredItemMoney(td, docId));
}

std::optional<DocRecord> ReadDocRecord(Td& td, int docId)
{
    QStringList select;
    for (const QString& c : docColumns())
        select << QStringLiteral("DOC.") + c;
    for (const QString& c : CustomerColumns())
        select << QStringLiteral("CUST.%1 AS CUST_%1").arg(c);
    // The id goes into the SQL as a number; the customer columns carry the alias CUST_<column>,
    // and a document without a customer reads them as null through the LEFT JOIN.
    const QString sql = QStringLiteral("SELECT %1 FROM DOC LEFT JOIN CUST ON DOC.CUSTID = CUST.ID WHERE DOC.ID=%2")
                            .arg(select.join(QStringLiteral(", ")), QString::number(docId));
    DocRecord r;
    {
        fb::Cursor cursor = td.db.query(sql);
        // No row means no such document.
        if (!cursor.next())
            return std::nullopt;
        const QList<fb::Field>& fields = cursor.fields();
        for (int i = 0; i < fields.size(); ++i)
            r.values.insert(fields.at(i).alias, cursor.value(i));
    }
    // Totals are computed afresh from the items each time the record is read, not from stored
    // sums.
    r.totals = CalcDocTotalsOf(DocNetAmount(td, docId), td.pricePolicy.taxRatio, r.value(QStringLiteral("CURR")),
                               r.value(QStringLiteral("ADVCURR")), r.value(QStringLiteral("ADVNET")),
                               AdvanceCancelled(td, docId));
    putTotals(r);
    return r;
}

void SaveDocRecord(Td& td, const DocRecord& record)
{
    QStringList sets;
    QVariantList params;
    // Parameters are added in the order of the SET list, with the id last for the WHERE; a column
    // missing from values is bound as an empty QVariant.
    for (const QString& c : EditableDocColumns()) {
        sets << c + QStringLiteral("=?");
        params << record.value(c);
    }
    params << record.id();
    td.db.execute(QStringLiteral("UPDATE DOC SET %1 WHERE ID=?").arg(sets.join(QStringLiteral(", "))), params);
}

namespace {

// The latest day of issue among the papers that take their number with this save; none
// when no paper does.
QDate newPaperDay(Td& td, const DocRecord& record)
{
    // Number and date column pairs, in the same order as the SELECT below, so column i is
    // papers[i][0].
    static const char* const papers[][2] = {{"NOFF", "DOFF"}, {"NPRO", "DPRO"},   {"NWAR", "DWAR"},
                                            {"NINV", "DINV"}, {"NCCB1", "DCCB1"}, {"NCCB2", "DCCB2"}};
    fb::Cursor c =
        td.db.query(QStringLiteral("SELECT NOFF, NPRO, NWAR, NINV, NCCB1, NCCB2 FROM DOC WHERE ID=?"), {record.id()});
    if (!c.next())
        return {};
    QDate latest;
    for (int i = 0; i < 6; ++i) {
        // Only a number that is new in this save counts: one already stored, or absent from the
        // record, is skipped.
        if (c.value(i).toInt() != 0 || record.number(QString::fromLatin1(papers[i][0])) == 0)
            continue;
        const QVariant date = record.value(QString::fromLatin1(papers[i][1]));
        // A new number without a date counts as issued today; for example a new NINV with no DINV
        // next to a new NPRO dated earlier gives today.
        const QDate day = date.isNull() ? QDate::currentDate() : date.toDate();
        if (!latest.isValid() || day > latest)
            latest = day;
    }
    return latest;
}

} // namespace

QString SaveDocRecordChecked(Td& td, const DocRecord& record)
{
    // Deliveries are saved without any invoice checks.
    if (record.number(QStringLiteral("DOCTYPE")) != 0) {
        SaveDocRecord(td, record); // a delivery carries its supplier's numbers
        return {};
    }
    // Pending work is committed first, so the guard's rollback on a refusal undoes only this save.
    td.commitRetaining();
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        LockInvoiceNumbering(td);
        // The kinds' order fixes the layout of stored: number of kind i at 2i, its date at 2i+1.
        const InvoiceKind kinds[] = {InvoiceKind::Invoice, InvoiceKind::Advance, InvoiceKind::Final};
        QVariantList stored;
        {
            QStringList columns;
            for (InvoiceKind k : kinds)
                columns << InvoiceNumberColumn(k) << InvoiceDateColumn(k);
            fb::Cursor c = td.db.query(
                QStringLiteral("SELECT %1 FROM DOC WHERE ID=?").arg(columns.join(QStringLiteral(", "))), {record.id()});
            if (c.next())
                stored = c.row();
        }
        QString refusal;
        QList<int> issued;
        // After a number is issued, due moves past it, so a second kind typed in the same save is
        // checked against the number following the first.
        int due = NextInvoiceNumber(td);
        // The loop stops at the first refusal; when the row was not found, stored stays empty and
        // no number is checked.
        for (int i = 0; i < 3 && refusal.isEmpty() && stored.size() == 6; ++i) {
            const int before = stored.at(2 * i).toInt();
            const int now = record.number(InvoiceNumberColumn(kinds[i]));
            const QVariant date = record.value(InvoiceDateColumn(kinds[i]));
            if (before != 0) {
                // An issued number and its date stay as they are.
                if (now != before || date.toDateTime() != stored.at(2 * i + 1).toDateTime())
                    refusal = IssuedNumberText(before);
                continue;
            }
            if (now <= 0) {
                // Typed as 0 or less: no number is that.
                if (!record.value(InvoiceNumberColumn(kinds[i])).isNull() &&
                    (stored.at(2 * i).isNull() || stored.at(2 * i).toInt() != now))
                    refusal = QStringLiteral("Номерът на фактура трябва да е цяло число, по-голямо от 0.");
                continue;
            }
            const QDate day = date.isNull() ? QDate::currentDate() : date.toDate();
            refusal = InvoiceIssueRefusal(td, record.id(), kinds[i], now, day, due);
            if (refusal.isEmpty()) {
                issued << now;
                due = now + 1;
            }
        }
        if (!refusal.isEmpty())
            return refusal; // the guard rolls back
        DocRecord toSave = record;
        // Dates are filled before newPaperDay so that both the currency conversion and the save
        // see the same day of issue.
        for (int i = 0; i < 3; ++i) {
            // A number typed without a date is issued today.
            if (stored.value(2 * i).toInt() == 0 && record.number(InvoiceNumberColumn(kinds[i])) != 0 &&
                record.value(InvoiceDateColumn(kinds[i])).isNull())
                toSave.values.insert(InvoiceDateColumn(kinds[i]), QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
        // This runs before SaveDocRecord because newPaperDay compares with the stored numbers;
        // after the save the new numbers would already be stored and be skipped.
        if (const QDate day = newPaperDay(td, toSave); day.isValid())
            ConvertForPaper(td, record.id(), day);
        SaveDocRecord(td, toSave);
        if (!issued.isEmpty()) {
            // The issuer is written only when a user name is set, trimmed and cut to 64
            // characters.
            for (int n : issued)
                if (!CurrentUser.trimmed().isEmpty())
                    td.db.execute(QStringLiteral("UPDATE INVOICE_REGISTER SET ISSUED_BY=? WHERE NUM=?"),
                                  {CurrentUser.trimmed().left(64), n});
            CompleteInvoiceRegister(td, record.id());
        }
        work.release(); // the caller's commit makes it permanent and frees the lock
        return {};
    } catch (const std::exception& e) {
        // The guard rolls back on either way out.
        if (IsConcurrentWriteConflict(e))
            return InvoiceNumberingConflictText();
        throw;
    }
}

QList<QVariantMap> ReadDocItems(Td& td, int docId)
{
    QList<QVariantMap> items;
    // The document id is put into the SQL text; each row is a map keyed by the procedure's column
    // aliases.
    fb::Cursor cursor = td.db.query(QStringLiteral("SELECT * FROM DOC_ITEMS(%1) ORDER BY category, name").arg(docId));
    const QList<fb::Field>& fields = cursor.fields();
    while (cursor.next()) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields.at(i).alias, cursor.value(i));
        items << row;
    }
    return items;
}
