/*
 * Reads and writes the invoice register and the invoice number and date columns of DOC, and keeps
 * the print log and the CSV export. IssueInvoice and CancelInvoice follow the same order: commit
 * the caller's pending work, take the numbering lock, check, write, then commit, turning
 * exceptions into text for the user. Setting a DOC number column makes the database write the
 * register row. CompleteInvoiceRegister then fills in its currency, amounts and buyer from the
 * document as ReadDocRecord gives it. Both register readers select kRegisterColumns and map each
 * row through registerRowOf.
 */
#include "documents/invoice_register.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/money.h"
#include "data/paper_codes.h"
#include "data/process.h"
#include "data/td.h"
#include "documents/doc_operations.h"
#include "documents/doc_record.h"
#include "documents/sequences.h"

#include <algorithm>
#include <functional>

namespace {

// The order here is the index order registerRowOf reads by, so a column added or moved must change
// both.
const char* const kRegisterColumns =
    "NUM, KIND, DOCID, ISSUED, CURR, BASE, VAT, TOTAL, VATRATE, BUYER_NM, BUYER_DN, BUYER_BS, BUYER_ADDRESS, "
    "ISSUED_BY, ISSUED_AT, STATE, CANCEL_DATE, CANCEL_REASON, CANCELLED_BY";

// Indexes 0 to 18 follow kRegisterColumns one for one.
InvoiceRegisterRow registerRowOf(const fb::Cursor& c)
{
    InvoiceRegisterRow r;
    r.number = c.value(0).toInt();
    r.kind = static_cast<InvoiceKind>(c.value(1).toInt());
    r.docId = c.value(2).toInt();
    r.issued = c.value(3).toDate();
    r.currency = c.value(4).toString().trimmed();
    r.hasAmounts = !c.value(7).isNull();
    r.base = c.value(5).toDouble();
    r.vat = c.value(6).toDouble();
    r.total = c.value(7).toDouble();
    r.vatRate = c.value(8).toInt();
    r.buyerName = c.value(9).toString();
    r.buyerId = c.value(10).toString();
    r.buyerVat = c.value(11).toString();
    r.buyerAddress = c.value(12).toString();
    r.issuedBy = c.value(13).toString();
    r.issuedAt = c.value(14).toDateTime();
    // Any STATE other than 1 reads as Issued.
    r.state = c.value(15).toInt() == 1 ? InvoiceState::Cancelled : InvoiceState::Issued;
    r.cancelDate = c.value(16).toDate();
    r.cancelReason = c.value(17).toString();
    r.cancelledBy = c.value(18).toString();
    return r;
}

// The amounts a paper of that kind states for the document as it is now.
TaxedAmount paperAmounts(const DocRecord& doc, InvoiceKind kind, int taxRatio, Currency* currency)
{
    // The paper's currency starts as the document's CURR; only an advance with a foreign advance
    // amount replaces it.
    const Currency docCurrency = CurrencyFromCode(doc.value(QStringLiteral("CURR")));
    *currency = docCurrency;
    const DocTotals& t = doc.totals;
    // An advance states the totals with the 20 suffix and a final one those with 80. Every other
    // kind, the plain invoice and the notes, states the full totals.
    switch (kind) {
    case InvoiceKind::Advance:
        // An advance invoiced before the document changed currency stated its own amount.
        if (const auto advance = ForeignAdvanceOf(doc.value(QStringLiteral("ADVCURR")),
                                                  doc.value(QStringLiteral("ADVNET")), docCurrency)) {
            *currency = advance->currency;
            // The stored advance net gets VAT at the current tax ratio, in the advance's own
            // currency.
            return WithVat(advance->net, taxRatio);
        }
        return {t.bgl20, t.dds20, t.all20};
    case InvoiceKind::Final:
        return {t.bgl80, t.dds80, t.all80};
    default:
        return {t.bgl, t.dds, t.all};
    }
}

// Trimmed and capped at 64 characters. When empty, CancelInvoice and RecordInvoicePrint pass NULL
// so COALESCE falls back to CURRENT_USER, while IssueInvoice skips its update and leaves ISSUED_BY
// as the database wrote it.
QString userName()
{
    return CurrentUser.trimmed().left(64);
}

} // namespace

// The notes get an empty column, which IssueInvoice's checks and CancelInvoice treat as a kind not
// handled here.
QString InvoiceNumberColumn(InvoiceKind kind)
{
    switch (kind) {
    case InvoiceKind::Invoice:
        return QStringLiteral("NINV");
    case InvoiceKind::Advance:
        return QStringLiteral("NCCB1");
    case InvoiceKind::Final:
        return QStringLiteral("NCCB2");
    default:
        return {};
    }
}

QString InvoiceDateColumn(InvoiceKind kind)
{
    const QString number = InvoiceNumberColumn(kind);
    if (number.isEmpty())
        return {};
    // The date column is "D" plus the number column after its first letter: NCCB2 gives "DCCB2".
    return kind == InvoiceKind::Invoice ? QStringLiteral("DINV") : QStringLiteral("D") + number.mid(1);
}

std::optional<InvoiceKind> InvoiceKindOfColumn(const QString& column)
{
    // Only the three paper kinds have columns, so a note's column, or any other text, gives
    // nullopt.
    for (InvoiceKind k : {InvoiceKind::Invoice, InvoiceKind::Advance, InvoiceKind::Final})
        if (InvoiceNumberColumn(k) == column)
            return k;
    return std::nullopt;
}

std::optional<InvoiceKind> InvoiceKindOfCode(int printCode)
{
    // The sign of a print code is dropped, so -105 and 105 both give Advance.
    switch (std::abs(printCode)) {
    case Paper::Invoice:
        return InvoiceKind::Invoice;
    case Paper::AdvanceInvoice:
        return InvoiceKind::Advance;
    case Paper::FinalInvoice:
        return InvoiceKind::Final;
    default:
        return std::nullopt;
    }
}

QString InvoiceKindCaption(InvoiceKind kind)
{
    switch (kind) {
    case InvoiceKind::Invoice:
        return QStringLiteral("Фактура");
    case InvoiceKind::Advance:
        return QStringLiteral("Фактура 20%");
    case InvoiceKind::Final:
        return QStringLiteral("Фактура 80%");
    case InvoiceKind::CreditNote:
        return QStringLiteral("Кредитно известие");
    case InvoiceKind::DebitNote:
        return QStringLiteral("Дебитно известие");
    }
    // Reached only for a value outside the enumerators, such as an unknown KIND cast in.
    return {};
}

std::optional<InvoiceRegisterRow> ReadInvoiceRegisterRow(Td& td, int number)
{
    // NUM is the key, so at most one row comes back.
    fb::Cursor c = td.db.query(
        QStringLiteral("SELECT %1 FROM INVOICE_REGISTER WHERE NUM=?").arg(QLatin1String(kRegisterColumns)), {number});
    if (!c.next())
        return std::nullopt;
    return registerRowOf(c);
}

QList<InvoiceRegisterRow> ReadInvoiceRegister(Td& td, const QDate& from, const QDate& to)
{
    QList<InvoiceRegisterRow> rows;
    // Each bound is passed twice, once for the IS NULL test and once for the comparison; the CAST
    // gives the first parameter a type. An invalid date sends a null value, which makes its OR
    // true and drops that bound. With only `to` valid, just ISSUED <= to applies.
    fb::Cursor c =
        td.db.query(QStringLiteral("SELECT %1 FROM INVOICE_REGISTER WHERE (CAST(? AS DATE) IS NULL OR "
                                   "ISSUED >= ?) AND (CAST(? AS DATE) IS NULL OR ISSUED <= ?) ORDER BY NUM")
                        .arg(QLatin1String(kRegisterColumns)),
                    {from.isValid() ? QVariant(from) : QVariant(), from.isValid() ? QVariant(from) : QVariant(),
                     to.isValid() ? QVariant(to) : QVariant(), to.isValid() ? QVariant(to) : QVariant()});
    while (c.next())
        rows << registerRowOf(c);
    return rows;
}

int NextInvoiceNumber(Td& td)
{
    // Numbers two papers held before the register (only the first of them has a row) are
    // counted too.
    const QVariant v = td.QueryValue(
        QStringLiteral("SELECT MAX(N) FROM (SELECT MAX(NUM) AS N FROM INVOICE_REGISTER UNION ALL "
                       "SELECT MAX(NINV) FROM DOC WHERE DOCTYPE=0 UNION ALL SELECT MAX(NCCB1) FROM DOC WHERE DOCTYPE=0 "
                       "UNION ALL SELECT MAX(NCCB2) FROM DOC WHERE DOCTYPE=0) X"));
    // MAX over no rows is null, which toInt turns into 0, so an empty register gives 1. With a
    // register maximum of 41 and a NINV maximum of 45, the result is 46.
    return std::max(0, v.toInt()) + 1;
}

QString IssuedNumberText(int number)
{
    return QStringLiteral(
               "Фактура № %1 е издадена: номерът ѝ не се освобождава, не се сменя и не се дава "
               "отново, а датата ѝ не се променя. Ако фактурата е издадена по грешка, анулирайте я "
               "(бутонът „Анулирай фактура“ в „Номера и дати на документи“); номерът остава зает, а документът може да "
               "получи нов номер.")
        .arg(number);
}

// The checks run in a fixed order and the first failure's message is returned. They are: the kind
// has a column, the number is positive, the document is a sale (DOCTYPE 0) and sold, that paper
// has no number yet, the number is due, and the date is allowed.
QString InvoiceIssueRefusal(Td& td, int docId, InvoiceKind kind, int number, const QDate& date, int due)
{
    const QString column = InvoiceNumberColumn(kind);
    if (column.isEmpty())
        return QStringLiteral("Този вид документ не се издава оттук.");
    if (number <= 0)
        return QStringLiteral("Номерът на фактура трябва да е цяло число, по-голямо от 0.");
    fb::Cursor doc =
        td.db.query(QStringLiteral("SELECT DOCTYPE, FSALE, %1, CURR FROM DOC WHERE ID=?").arg(column), {docId});
    if (!doc.next() || doc.value(0).toInt() != 0)
        return QStringLiteral("Документът не е намерен или не е продажба.");
    if (doc.value(1).toInt() == 0)
        return QStringLiteral("Протоколи, гаранционни карти и фактури се разпечатват само за продадени системи");
    // A paper that already holds a number is refused with the issued-number text, so it never gets
    // a second one.
    if (const int held = doc.value(2).toInt(); held != 0)
        return IssuedNumberText(held);
    const Currency currency = CurrencyFromCode(doc.value(3));
    // Closed before the further queries below.
    doc.close();
    // When the typed number differs from due, it passes only if due is 1 and the register has no
    // rows. Otherwise, typing 7 while due is 12 is refused with a message naming 12.
    if (number != due) {
        // The first number of an empty register continues another program's sequence.
        const bool empty =
            due == 1 && td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM INVOICE_REGISTER")).toInt() == 0;
        if (!empty)
            return QStringLiteral("Следващият номер на фактура е %1. Номерата на фактурите вървят подред, без "
                                  "пропуски и повторения: въведете %1 или оставете номера празен и го вземете с "
                                  "бутона „№“.")
                .arg(due);
    }
    const QDate today = QDate::currentDate();
    // The date may not be after today, nor before the newest ISSUED in the register (cancelled
    // rows count, as the query has no state filter), nor before EuroSince for a euro document. An
    // equal date passes each check.
    if (date > today)
        return QStringLiteral("Датата на издаване %1 е след днешната дата.").arg(FormatDate(date));
    const QVariant newest = td.QueryValue(QStringLiteral("SELECT MAX(ISSUED) FROM INVOICE_REGISTER"));
    if (!newest.isNull() && date < newest.toDate())
        return QStringLiteral("Датата на издаване %1 е преди %2, датата на последната издадена фактура. Фактурите "
                              "се издават по реда на датите си.")
            .arg(FormatDate(date), FormatDate(newest.toDate()));
    if (currency == Currency::Euro && date < EuroSince(td))
        return QStringLiteral("Документът е в евро: фактурата му не може да е с дата преди %1, деня на "
                              "преминаване към еврото.")
            .arg(FormatDate(EuroSince(td)));
    return {};
}

InvoiceIssue IssueInvoice(Td& td, int docId, InvoiceKind kind, int number, const QDate& date)
{
    const QString column = InvoiceNumberColumn(kind);
    // An invalid date becomes today before any check sees it.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        // What the caller has pending is its own: a refusal below must not undo it.
        td.commitRetaining();
        // The lock is taken before the due number is computed, so computing, checking and writing
        // the number all happen under it.
        LockInvoiceNumbering(td);
        const int due = NextInvoiceNumber(td);
        // Number 0 takes the due number; a typed one is still checked against due.
        const int n = number == 0 ? due : number;
        if (QString refusal = InvoiceIssueRefusal(td, docId, kind, n, day, due); !refusal.isEmpty())
            return {0, refusal}; // the guard rolls back
        // A leva document's first paper on or after the switch day is in euro.
        ConvertForPaper(td, docId, day);
        // The database writes the register row with the number.
        td.db.execute(QStringLiteral("UPDATE DOC SET %1=?, %2=? WHERE ID=?").arg(column, InvoiceDateColumn(kind)),
                      {n, QDateTime(day, QTime(0, 0)), docId});
        // The register row already exists here, written by the database when the DOC column was
        // set.
        if (!userName().isEmpty())
            td.db.execute(QStringLiteral("UPDATE INVOICE_REGISTER SET ISSUED_BY=? WHERE NUM=?"), {userName(), n});
        // Runs after the conversion, so the recorded amounts and currency are those of the paper
        // as issued.
        CompleteInvoiceRegister(td, docId);
        work.commit();
        return {n, {}};
    } catch (const std::exception& e) {
        // A concurrent write conflict becomes the numbering conflict text and any other error
        // becomes its message; either way no number is returned.
        return {0, IsConcurrentWriteConflict(e) ? InvoiceNumberingConflictText() : QString::fromUtf8(e.what())};
    }
}

// Open rows are those with a null TOTAL, of one document or of all when docId is 0 (the parameter
// is bound twice for that test).
void CompleteInvoiceRegister(Td& td, int docId)
{
    QList<QPair<int, int>> open; // number, kind
    QList<int> docs;
    {
        // Ordering by DOCID puts a document's rows next to each other, so its record is read once
        // for them all.
        fb::Cursor c = td.db.query(QStringLiteral("SELECT NUM, KIND, DOCID FROM INVOICE_REGISTER WHERE TOTAL IS NULL "
                                                  "AND (? = 0 OR DOCID = ?) ORDER BY DOCID, NUM"),
                                   {docId, docId});
        while (c.next()) {
            open << qMakePair(c.value(0).toInt(), c.value(1).toInt());
            docs << c.value(2).toInt();
        }
    }
    const int taxRatio = td.pricePolicy.taxRatio;
    std::optional<DocRecord> doc;
    for (qsizetype i = 0; i < open.size(); ++i) {
        // A document that cannot be read leaves doc empty, and its rows are skipped and stay
        // without amounts.
        if (!doc || doc->id() != docs.at(i))
            doc = ReadDocRecord(td, docs.at(i));
        if (!doc)
            continue;
        Currency currency = Currency::Leva;
        const TaxedAmount a = paperAmounts(*doc, static_cast<InvoiceKind>(open.at(i).second), taxRatio, &currency);
        // VATRATE records the tax ratio of the current price policy, the same one the amounts were
        // computed with.
        td.db.execute(QStringLiteral("UPDATE INVOICE_REGISTER SET CURR=?, BASE=?, VAT=?, TOTAL=?, VATRATE=?, "
                                     "BUYER_NM=?, BUYER_DN=?, BUYER_BS=?, BUYER_ADDRESS=? WHERE NUM=?"),
                      {CurrencyCode(currency), a.base, a.vat, a.total, taxRatio, doc->value(QStringLiteral("CUST_NM")),
                       doc->value(QStringLiteral("CUST_DN")), doc->value(QStringLiteral("CUST_BS")),
                       doc->value(QStringLiteral("CUST_ADDRESS")), open.at(i).first});
    }
}

Outcome CancelInvoice(Td& td, int number, const QString& reason)
{
    // Inner whitespace is collapsed and the reason is capped at 256 characters, so a reason made
    // only of spaces counts as none.
    const QString why = reason.simplified().left(256);
    if (why.isEmpty())
        return Outcome::refused(QStringLiteral("Анулирането на фактура иска причина."));
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        td.commitRetaining();
        LockInvoiceNumbering(td);
        // The checks run after the commit and under the lock, so they see the register as the
        // other workstations left it.
        const std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(td, number);
        if (!row)
            return Outcome::refused(QStringLiteral("Фактура № %1 не е издавана.").arg(number));
        if (row->state == InvoiceState::Cancelled)
            return Outcome::refused(QStringLiteral("Фактура № %1 вече е анулирана.").arg(number));
        const QString column = InvoiceNumberColumn(row->kind);
        if (column.isEmpty())
            return Outcome::refused(QStringLiteral("Този вид документ не се анулира оттук."));
        // What it stated is kept with it.
        CompleteInvoiceRegister(td, row->docId);
        // A null user falls back to CURRENT_USER.
        td.db.execute(QStringLiteral("UPDATE INVOICE_REGISTER SET STATE=1, CANCEL_DATE=CURRENT_DATE, CANCEL_REASON=?, "
                                     "CANCELLED_BY=COALESCE(?, CURRENT_USER) WHERE NUM=?"),
                      {why, userName().isEmpty() ? QVariant() : QVariant(userName()), number});
        // DOC is cleared only while the paper still holds this number. If NCCB1 holds 120,
        // cancelling 118 leaves the document as it is.
        td.db.execute(QStringLiteral("UPDATE DOC SET %1=NULL, %2=NULL WHERE ID=? AND %1=?")
                          .arg(column, InvoiceDateColumn(row->kind)),
                      {row->docId, number});
        work.commit();
        return {};
    } catch (const std::exception& e) {
        // Conflicts are refusals; any other error is logged and reported as a failure.
        if (IsConcurrentWriteConflict(e))
            return Outcome::refused(InvoiceNumberingConflictText());
        LogError(QStringLiteral("Cancelling invoice %1").arg(number), e);
        return Outcome::failed(ErrorText(e));
    }
}

QList<StandingInvoice> StandingInvoices(Td& td, int docId)
{
    QList<StandingInvoice> standing;
    // Only a DOCTYPE 0 row matches, so any other id gives an empty list.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT NINV, NCCB1, NCCB2 FROM DOC WHERE ID=? AND DOCTYPE=0"), {docId});
    if (!c.next())
        return standing;
    const InvoiceKind kinds[] = {InvoiceKind::Invoice, InvoiceKind::Advance, InvoiceKind::Final};
    // The column order matches kinds; 0 or null means that paper has no number.
    for (int i = 0; i < 3; ++i)
        if (const int n = c.value(i).toInt(); n != 0)
            standing.append({kinds[i], n});
    return standing;
}

QList<int> StandingInvoiceNumbers(Td& td, int docId)
{
    QList<int> numbers;
    for (const StandingInvoice& s : StandingInvoices(td, docId))
        numbers << s.number;
    // Sorted descending: {57, 63} becomes {63, 57}.
    std::sort(numbers.begin(), numbers.end(), std::greater<int>());
    return numbers;
}

bool AdvanceCancelled(Td& td, int docId)
{
    // KIND 2 is the advance and STATE 1 cancelled. COALESCE treats a null NCCB1 as no advance
    // number standing.
    return td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM INVOICE_REGISTER R JOIN DOC D ON D.ID = R.DOCID "
                                        "WHERE R.DOCID=%1 AND R.KIND=2 AND R.STATE=1 AND COALESCE(D.NCCB1, 0)=0")
                             .arg(docId))
               .toInt() > 0;
}

void RecordInvoicePrint(Td& td, int number, int code, int mark)
{
    td.db.execute(QStringLiteral("INSERT INTO INVOICE_PRINTS (NUM, CODE, PRINTED_BY, MARK) VALUES (?, ?, "
                                 "COALESCE(?, CURRENT_USER), ?)"),
                  {number, code, userName().isEmpty() ? QVariant() : QVariant(userName()), mark});
    // Committed at once, so the print is recorded even if the caller's later work is undone.
    td.commitRetaining();
}

int InvoicePrintCount(Td& td, int number)
{
    return td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM INVOICE_PRINTS WHERE NUM=%1").arg(number)).toInt();
}

int ProposedInvoiceMark(Td& td, int number)
{
    // The first print gets 1; every later one gets 2.
    return InvoicePrintCount(td, number) == 0 ? 1 : 2;
}

QString FrozenDocumentText(Td& td, int docId)
{
    QStringList papers;
    for (const StandingInvoice& s : StandingInvoices(td, docId))
        papers << QStringLiteral("%1 № %2").arg(InvoiceKindCaption(s.kind).toLower(), QString::number(s.number));
    if (papers.isEmpty())
        return {};
    return QStringLiteral(
               "По документа е издадена %1. Стоките, количествата, цените, курсовете, клиентът, валутата "
               "и датата му не се променят, докато номерът стои; серийните номера, гаранциите и "
               "бележките може. Ако фактурата е издадена по грешка, анулирайте я (бутонът „Анулирай фактура“ в "
               "„Номера и дати на документи“).")
        .arg(papers.join(QStringLiteral(", ")));
}

QByteArray InvoiceRegisterCsv(const QList<InvoiceRegisterRow>& rows)
{
    // Indexed by the stored KIND value, where index 0 is never used; a KIND outside 1 to 5 is
    // written as its number.
    static const char* const kinds[] = {"", "invoice", "advance", "final", "credit", "debit"};
    QString out = QStringLiteral("number,kind,date,document,currency,base,vat,total,buyer,eik,state\n");
    for (const InvoiceRegisterRow& r : rows) {
        const int kind = static_cast<int>(r.kind);
        // Recorded amounts are written with two decimals, 171.6 as "171.60"; unrecorded ones are
        // left empty.
        const auto amount = [&r](double value) { return r.hasAmounts ? QString::number(value, 'f', 2) : QString(); };
        const QStringList fields = {FormatInvoiceNumber(r.number),
                                    kind >= 1 && kind <= 5 ? QString::fromLatin1(kinds[kind]) : QString::number(kind),
                                    FormatDate(r.issued),
                                    QString::number(r.docId),
                                    r.currency,
                                    amount(r.base),
                                    amount(r.vat),
                                    amount(r.total),
                                    r.buyerName.trimmed(),
                                    r.buyerId.trimmed(),
                                    r.state == InvoiceState::Cancelled ? QStringLiteral("cancelled")
                                                                       : QStringLiteral("issued")};
        QStringList quoted;
        for (const QString& f : fields)
            quoted << CsvField(f);
        out += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}
