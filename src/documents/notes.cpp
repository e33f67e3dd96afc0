/*
 * Reads the issued invoices a note may correct, issues credit and debit notes into
 * INVOICE_REGISTER, INVOICE_NOTE and INVOICE_NOTE_LINE, and reads notes back. NotableInvoices and
 * ReadNotedInvoice first let CompleteInvoiceRegister fill register rows that lack totals. They
 * then read rows through kNotedInvoiceSelect and complete them with the remaining base and, for
 * by-lines invoices, with their lines and earlier credits. IssueNote commits the caller's pending
 * work, locks the invoice numbering, rereads the invoice, checks the request and writes the note
 * in one transaction. Only register rows with STATE 0 count as live invoices or notes.
 */
#include "documents/notes.h"

#include "data/paper_codes.h"
#include "data/td.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Returns the first column of the first row, or a null QVariant when the query yields no row.
QVariant noteScalar(Td& td, const QString& sql, const QVariantList& params = {})
{
    fb::Cursor c = td.db.query(sql, params);
    return c.next() ? c.value(0) : QVariant();
}

constexpr int kRegisterCreditNote = static_cast<int>(InvoiceKind::CreditNote);
constexpr int kRegisterDebitNote = static_cast<int>(InvoiceKind::DebitNote);

constexpr int kNoteReasonLength = 256;
constexpr int kNoteLineNameLength = 192;

// Ends with AND so each caller appends its own condition. The column order is what
// readNotedInvoiceRow reads by position; column 9 is the document's current currency, not the
// register's.
const char* const kNotedInvoiceSelect =
    "SELECT R.NUM, R.KIND, R.DOCID, R.ISSUED, R.CURR, R.BASE, R.VAT, R.TOTAL, R.VATRATE, D.CURR "
    "FROM INVOICE_REGISTER R JOIN DOC D ON D.ID = R.DOCID "
    "WHERE R.KIND IN (1, 2, 3) AND R.STATE = 0 AND ";

// Base the notes on an invoice added (debit) or took (credit), cancelled notes left out.
double noteBalanceOf(Td& td, int invoiceNumber)
{
    // Debit-note bases count as positive and every other note kind as negative, and joining
    // INVOICE_NOTE keeps plain invoices out. With no live notes SUM is null and the balance is 0.
    // A base of 1000 with a 200 credit and a 50 debit leaves 850 remaining.
    const QVariant v = noteScalar(td,
                                  QStringLiteral("SELECT SUM(CASE WHEN R.KIND = %1 THEN R.BASE ELSE -R.BASE END) "
                                                 "FROM INVOICE_NOTE N JOIN INVOICE_REGISTER R ON R.NUM = N.NUM "
                                                 "WHERE N.INVNUM = ? AND R.STATE = 0")
                                      .arg(kRegisterDebitNote),
                                  {invoiceNumber});
    return v.isNull() ? 0.0 : v.toDouble();
}

// The invoice's lines as its paper lists them, with what earlier credit notes took.
QList<InvoiceLine> notedInvoiceLines(Td& td, int docId, int invoiceNumber)
{
    QList<InvoiceLine> lines;
    {
        fb::Cursor c = td.db.query(
            QStringLiteral("SELECT ID, NAME, KTQTY, KTBGL FROM DOC_ITEMS(?) ORDER BY CATEGORY, NAME"), {docId});
        while (c.next()) {
            InvoiceLine l;
            l.itemId = c.value(0).toInt();
            l.name = c.value(1).toString();
            l.quantity = c.value(2).toDouble();
            l.amount = RoundMoney(c.value(3).toDouble());
            if (l.quantity <= 0 || l.amount <= 0)
                continue; // nothing on it to credit
            // The unit price comes from the rounded amount and the quantity, and CreditLine
            // multiplies partial quantities by this same price.
            l.price = PrintedUnitPrice(l.amount, l.quantity);
            lines << l;
        }
    }
    // Sums, per item, only the lines of live credit notes that name an item. Amount lines carry a
    // null ITEMID, and debit notes are filtered out by KIND.
    fb::Cursor c = td.db.query(QStringLiteral("SELECT L.ITEMID, SUM(L.QTY), SUM(L.AMOUNT) FROM INVOICE_NOTE_LINE L "
                                              "JOIN INVOICE_NOTE N ON N.NUM = L.NUM "
                                              "JOIN INVOICE_REGISTER R ON R.NUM = N.NUM "
                                              "WHERE N.INVNUM = ? AND R.STATE = 0 AND R.KIND = ? "
                                              "AND L.ITEMID IS NOT NULL GROUP BY L.ITEMID"),
                               {invoiceNumber, kRegisterCreditNote});
    while (c.next()) {
        // There is no break, so every invoice line with that id gets the totals. Credited items no
        // longer on the document match nothing and are ignored.
        for (InvoiceLine& l : lines) {
            if (l.itemId == c.value(0).toInt()) {
                l.creditedQuantity = c.value(1).toDouble();
                l.creditedAmount = RoundMoney(c.value(2).toDouble());
            }
        }
    }
    return lines;
}

NotedInvoice readNotedInvoiceRow(Td& td, fb::Cursor& c)
{
    NotedInvoice inv;
    inv.number = c.value(0).toInt();
    inv.kind = c.value(1).toInt();
    inv.docId = c.value(2).toInt();
    inv.date = c.value(3).toDate();
    inv.currency = CurrencyFromCode(c.value(4));
    inv.base = RoundMoney(c.value(5).toDouble());
    inv.vat = RoundMoney(c.value(6).toDouble());
    inv.total = RoundMoney(c.value(7).toDouble());
    // A register row without VATRATE gets a percent derived from its base and VAT, preferring the
    // configured tax ratio.
    inv.taxPercent =
        c.value(8).isNull() ? InvoiceTaxPercent(inv.base, inv.vat, td.pricePolicy.taxRatio) : c.value(8).toInt();
    // Compares the document's current currency with the invoice's, so an invoice whose document
    // changed currency is corrected by amount.
    inv.byLines = inv.kind == static_cast<int>(InvoiceKind::Invoice) && CurrencyFromCode(c.value(9)) == inv.currency;
    return inv;
}

// Completes the invoices read: what remains of each and its lines.
void completeNotedInvoices(Td& td, QList<NotedInvoice>& invoices)
{
    // Every invoice gets its remaining base. Only by-lines invoices read their lines; the rest
    // keep an empty list.
    for (NotedInvoice& inv : invoices) {
        inv.remaining = RoundMoney(static_cast<long double>(inv.base) + noteBalanceOf(td, inv.number));
        if (inv.byLines)
            inv.lines = notedInvoiceLines(td, inv.docId, inv.number);
    }
}

QString noteReasonText(const QString& reason)
{
    // simplified() trims the text and collapses inner whitespace runs to one space. A
    // whitespace-only reason therefore becomes empty, and the length limit applies to the
    // collapsed text.
    return reason.simplified();
}

} // namespace

QString NotedInvoice::paperCaption() const
{
    return InvoiceKindCaption(static_cast<InvoiceKind>(kind));
}

int RegisterKindOf(NoteKind kind)
{
    return kind == NoteKind::Credit ? kRegisterCreditNote : kRegisterDebitNote;
}

int NotePrintCode(NoteKind kind)
{
    return kind == NoteKind::Credit ? Paper::CreditNote : Paper::DebitNote;
}

QString NoteKindName(NoteKind kind)
{
    return kind == NoteKind::Credit ? QStringLiteral("кредитно известие") : QStringLiteral("дебитно известие");
}

QList<NotedInvoice> NotableInvoices(Td& td, int docId)
{
    // Rows another writer gave a number get what their papers state first.
    CompleteInvoiceRegister(td, docId);
    QList<NotedInvoice> invoices;
    {
        fb::Cursor c = td.db.query(
            QString::fromLatin1(kNotedInvoiceSelect) + QStringLiteral("R.DOCID = ? ORDER BY R.NUM"), {docId});
        while (c.next())
            invoices << readNotedInvoiceRow(td, c);
    }
    completeNotedInvoices(td, invoices);
    return invoices;
}

std::optional<NotedInvoice> ReadNotedInvoice(Td& td, int invoiceNumber)
{
    // Only a row with a null TOTAL makes its document's register rows be completed. An unknown
    // number yields a null DOCID and skips this step.
    if (const QVariant open = noteScalar(
            td, QStringLiteral("SELECT DOCID FROM INVOICE_REGISTER WHERE NUM = ? AND TOTAL IS NULL"), {invoiceNumber});
        !open.isNull())
        CompleteInvoiceRegister(td, open.toInt());
    QList<NotedInvoice> invoices;
    {
        fb::Cursor c =
            td.db.query(QString::fromLatin1(kNotedInvoiceSelect) + QStringLiteral("R.NUM = ?"), {invoiceNumber});
        if (c.next())
            invoices << readNotedInvoiceRow(td, c);
    }
    // Not found covers a number missing from the register, a row whose STATE is not 0, and a kind
    // outside the select's list.
    if (invoices.isEmpty())
        return std::nullopt;
    completeNotedInvoices(td, invoices);
    return invoices.first();
}

NoteIssue IssueNote(Td& td, const NoteRequest& request)
{
    // The reason and the line names are checked before any transaction is touched, so these
    // refusals leave the caller's pending work as it is.
    const QString reason = noteReasonText(request.reason);
    if (reason.isEmpty())
        return {0, QStringLiteral("Посочете основанието за известието.")};
    if (reason.size() > kNoteReasonLength)
        return {0, QStringLiteral("Основанието е по-дълго от %1 знака.").arg(kNoteReasonLength)};
    for (const NoteLine& l : request.lines)
        if (l.name.size() > kNoteLineNameLength)
            return {0, QStringLiteral("Текстът на реда е по-дълъг от %1 знака.").arg(kNoteLineNameLength)};

    // What the caller has pending is its own: a refusal below must not undo it.
    td.commitRetaining();
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        // The lock is taken before the invoice is reread, so the remaining base, the earlier
        // credits and the next number are all read under it.
        LockInvoiceNumbering(td);
        const std::optional<NotedInvoice> invoice = ReadNotedInvoice(td, request.invoiceNumber);
        if (!invoice)
            return {0, QStringLiteral("Фактура № %1 не е издадена или е анулирана: към нея не се издава известие.")
                           .arg(request.invoiceNumber)};
        // Item lines are accepted only on a credit note against a by-lines invoice, and only for
        // item ids among that invoice's lines. NoteLinesRefusal does not check unknown ids itself.
        for (const NoteLine& l : request.lines) {
            const bool fromInvoice = l.itemId != 0;
            if (fromInvoice && (request.kind == NoteKind::Debit || !invoice->byLines))
                return {0, QStringLiteral("Към тази фактура известието се издава за сума, не по редове.")};
            if (fromInvoice && std::none_of(invoice->lines.cbegin(), invoice->lines.cend(),
                                            [&](const InvoiceLine& i) { return i.itemId == l.itemId; }))
                return {
                    0,
                    QStringLiteral("Редът „%1“ не е от фактура № %2.").arg(l.name, QString::number(invoice->number))};
        }
        const QString refusal = NoteLinesRefusal(request.kind, request.lines, invoice->lines, invoice->remaining,
                                                 invoice->taxPercent, CurrencySign(invoice->currency));
        if (!refusal.isEmpty())
            return {0, refusal};

        const QDate today = QDate::currentDate();
        // The newest ISSUED in the whole register must not be later than today, because the note
        // takes the next number with today's date.
        const QVariant newest = noteScalar(td, QStringLiteral("SELECT MAX(ISSUED) FROM INVOICE_REGISTER"));
        if (!newest.isNull() && newest.toDate() > today)
            return {0, QStringLiteral("Последният издаден документ е от %1, по-късно от днес: известието не може "
                                      "да се издаде с по-ранна дата.")
                           .arg(newest.toDate().toString(QStringLiteral("dd.MM.yyyy")))};

        const TaxedAmount sums = NoteSums(request.lines, invoice->taxPercent);
        // The number is taken under the lock. The INSERT copies DOCID, the currency and the buyer
        // fields from the invoice's own register row, so the note is in the invoice's currency.
        // The issuer and the time come from the database session.
        const int number = NextInvoiceNumber(td);
        // The buyer as the invoice printed it.
        td.db.execute(
            QStringLiteral("INSERT INTO INVOICE_REGISTER (NUM, KIND, DOCID, ISSUED, CURR, BASE, VAT, TOTAL, "
                           "VATRATE, BUYER_NM, BUYER_DN, BUYER_BS, BUYER_ADDRESS, ISSUED_BY, ISSUED_AT) "
                           "SELECT ?, ?, DOCID, ?, CURR, ?, ?, ?, ?, BUYER_NM, BUYER_DN, BUYER_BS, "
                           "BUYER_ADDRESS, CURRENT_USER, CURRENT_TIMESTAMP FROM INVOICE_REGISTER WHERE NUM = ?"),
            {number, RegisterKindOf(request.kind), today, sums.base, sums.vat, sums.total, invoice->taxPercent,
             invoice->number});
        td.db.execute(QStringLiteral("INSERT INTO INVOICE_NOTE (NUM, INVNUM, REASON) VALUES (?, ?, ?)"),
                      {number, invoice->number, reason});
        fb::Statement line = td.db.prepare(QStringLiteral("INSERT INTO INVOICE_NOTE_LINE (NUM, LINE, ITEMID, NAME, "
                                                          "QTY, PRICE, AMOUNT) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int n = 0;
        // Lines are numbered from 1 in request order. An amount line's itemId 0 is stored as NULL,
        // which the credited sums and ReadNote's toInt (null gives 0) rely on. Only the amount is
        // rounded on storage.
        for (const NoteLine& l : request.lines)
            line.execute({number, ++n, l.itemId == 0 ? QVariant() : QVariant(l.itemId), l.name, l.quantity, l.price,
                          RoundMoney(l.amount)});
        work.commit();
        return {number, {}};
    } catch (const std::exception& e) {
        // A write conflict gets the numbering conflict text, and a database error gets its own
        // message. Anything else gets what() in the local 8-bit encoding.
        if (IsConcurrentWriteConflict(e))
            return {0, InvoiceNumberingConflictText()};
        if (const auto* fbError = dynamic_cast<const fb::Error*>(&e))
            return {0, fbError->message()};
        return {0, QString::fromLocal8Bit(e.what())};
    }
}

namespace {

// The LEFT JOIN on DOC keeps a note whose document row is gone, with an empty docText. The second
// register join supplies the corrected invoice's date.
const char* const kIssuedNoteSelect =
    "SELECT R.NUM, R.KIND, R.DOCID, R.ISSUED, R.CURR, R.BASE, R.VAT, R.TOTAL, R.VATRATE, R.BUYER_NM, R.BUYER_DN, "
    "R.BUYER_BS, R.BUYER_ADDRESS, R.STATE, N.INVNUM, I.ISSUED, N.REASON, D.DOCTEXT "
    "FROM INVOICE_NOTE N JOIN INVOICE_REGISTER R ON R.NUM = N.NUM JOIN INVOICE_REGISTER I ON I.NUM = N.INVNUM "
    "LEFT JOIN DOC D ON D.ID = R.DOCID WHERE ";

IssuedNote readIssuedNoteRow(fb::Cursor& c)
{
    IssuedNote n;
    n.number = c.value(0).toInt();
    // Any register kind other than a debit note reads as a credit note.
    n.kind = c.value(1).toInt() == kRegisterDebitNote ? NoteKind::Debit : NoteKind::Credit;
    n.docId = c.value(2).toInt();
    n.date = c.value(3).toDate();
    n.currency = CurrencyFromCode(c.value(4));
    n.base = RoundMoney(c.value(5).toDouble());
    n.vat = RoundMoney(c.value(6).toDouble());
    n.total = RoundMoney(c.value(7).toDouble());
    n.taxPercent = c.value(8).toInt();
    n.buyerName = c.value(9).toString();
    n.buyerId = c.value(10).toString();
    n.buyerVatId = c.value(11).toString();
    n.buyerAddress = c.value(12).toString();
    n.cancelled = c.value(13).toInt() != 0;
    n.invoiceNumber = c.value(14).toInt();
    n.invoiceDate = c.value(15).toDate();
    n.reason = c.value(16).toString();
    n.docText = c.value(17).toString();
    return n;
}

} // namespace

std::optional<IssuedNote> ReadNote(Td& td, int number)
{
    IssuedNote note;
    {
        fb::Cursor c = td.db.query(QString::fromLatin1(kIssuedNoteSelect) + QStringLiteral("N.NUM = ?"), {number});
        if (!c.next())
            return std::nullopt;
        note = readIssuedNoteRow(c);
    }
    fb::Cursor c = td.db.query(
        QStringLiteral("SELECT ITEMID, NAME, QTY, PRICE, AMOUNT FROM INVOICE_NOTE_LINE WHERE NUM = ? ORDER BY LINE"),
        {number});
    while (c.next())
        note.lines << NoteLine{c.value(0).toInt(), c.value(1).toString(), c.value(2).toDouble(), c.value(3).toDouble(),
                               c.value(4).toDouble()};
    return note;
}

QList<IssuedNote> NotesOfDocument(Td& td, int docId)
{
    QList<IssuedNote> notes;
    // There is no STATE filter here, so cancelled notes are listed with cancelled set.
    fb::Cursor c =
        td.db.query(QString::fromLatin1(kIssuedNoteSelect) + QStringLiteral("R.DOCID = ? ORDER BY N.NUM"), {docId});
    while (c.next())
        notes << readIssuedNoteRow(c);
    return notes;
}

bool HasCreditNotes(Td& td, int docId)
{
    try {
        // Counts only the document's live credit notes, and any exception gives false.
        return noteScalar(
                   td,
                   QStringLiteral("SELECT COUNT(*) FROM INVOICE_REGISTER WHERE DOCID = ? AND KIND = ? AND STATE = 0"),
                   {docId, kRegisterCreditNote})
                   .toInt() > 0;
    } catch (const std::exception&) {
        return false;
    }
}
