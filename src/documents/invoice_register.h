#pragma once

// The invoice register (table INVOICE_REGISTER): one row for every number of the one
// invoice sequence ever issued, kept for good. A row records the paper's kind, its
// document, the date of issue, and what the paper stated when it was issued: currency,
// tax base, VAT, total, VAT percent and the buyer (name, ЕИК, ДДС №, address); who
// issued it and when; and whether it still stands or was cancelled (date, reason, who).
//
// The database holds the rules for every writer (db/schema.cpp): the number is the key,
// a sale document's number columns NINV, NCCB1 and NCCB2 write their row in the same
// transaction, an issued number is never cleared, changed or given again, an invoiced
// document is never deleted, and while a number stands the items, customer, currency,
// date and sold mark of its document stay as the paper states them.
//
// Every way the program issues an invoice goes through IssueInvoice (buttons, printing,
// typed numbers through the numbers dialog's save), under the numbering lock that every
// workstation takes (LockInvoiceNumbering).

#include "data/outcome.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Td;

// The kinds of paper in the register. The values are stored (INVOICE_REGISTER.KIND)
// and never change; new kinds take new values.
enum class InvoiceKind : int {
    Invoice = 1,    // "Фактура", print code 102, DOC.NINV / DINV
    Advance = 2,    // "Фактура 20%", code 105, DOC.NCCB1 / DCCB1
    Final = 3,      // "Фактура 80%", code 106, DOC.NCCB2 / DCCB2
    CreditNote = 4, // кредитно известие
    DebitNote = 5,  // дебитно известие
};

enum class InvoiceState : int { Issued = 0, Cancelled = 1 };

// The DOC number and date columns of a kind ("NINV", "DINV"); empty for the notes.
QString InvoiceNumberColumn(InvoiceKind kind);
QString InvoiceDateColumn(InvoiceKind kind);
// The kind by its DOC number column or by its print code (±102, ±105, ±106).
std::optional<InvoiceKind> InvoiceKindOfColumn(const QString& column);
std::optional<InvoiceKind> InvoiceKindOfCode(int printCode);
// The paper's caption: "Фактура", "Фактура 20%", "Фактура 80%", "Кредитно известие", …
QString InvoiceKindCaption(InvoiceKind kind);

struct InvoiceRegisterRow {
    int number = 0;
    InvoiceKind kind = InvoiceKind::Invoice;
    int docId = 0;
    QDate issued;
    // What the paper stated; amounts null (hasAmounts false) until they were recorded.
    QString currency; // "BGN" / "EUR"
    bool hasAmounts = false;
    double base = 0, vat = 0, total = 0;
    int vatRate = 0;
    QString buyerName, buyerId, buyerVat, buyerAddress;
    QString issuedBy;
    QDateTime issuedAt;
    InvoiceState state = InvoiceState::Issued;
    QDate cancelDate;
    QString cancelReason, cancelledBy;
};

// One number's row; nothing when the number was never issued. Errors reach the caller.
std::optional<InvoiceRegisterRow> ReadInvoiceRegisterRow(Td& td, int number);
// The rows issued within the days given (an invalid day: no bound), by number. Errors
// reach the caller.
QList<InvoiceRegisterRow> ReadInvoiceRegister(Td& td, const QDate& from = {}, const QDate& to = {});

// The rows as comma-separated lines (UTF-8, a header line, a point as decimal separator):
// number, kind, date of issue, document id, currency, base, VAT, total, buyer's name,
// ЕИК, state. Amounts not yet recorded are empty.
QByteArray InvoiceRegisterCsv(const QList<InvoiceRegisterRow>& rows);

// The number the next invoice gets: one more than the largest ever issued (cancelled
// ones included), 1 for an empty register. Errors reach the caller.
int NextInvoiceNumber(Td& td);

// Gives the document's paper of that kind its number and date of issue, writes its
// register row with what the paper states, and commits. number 0 takes the next one;
// a typed number must be the next one (any positive number while the register is
// empty). date: the date of issue, today when invalid; it may not be earlier than the
// newest issued date nor later than today, and not before the switch day for a euro
// document. The document must be a sold sale without a number on that paper. The
// caller's pending work is committed first. Nothing is written on a refusal.
struct InvoiceIssue {
    int number = 0;  // the number issued, 0 when none
    QString refusal; // why not, for the user
};
InvoiceIssue IssueInvoice(Td& td, int docId, InvoiceKind kind, int number = 0, const QDate& date = {});

// The checks of IssueInvoice for a number about to be written (inside the caller's
// transaction, under the numbering lock): number 0 is never right here. due: the number
// the register expects. Empty when the paper may be issued so.
QString InvoiceIssueRefusal(Td& td, int docId, InvoiceKind kind, int number, const QDate& date, int due);

// Why an issued number may not be freed, changed or redated: the message with the way on.
QString IssuedNumberText(int number);

// Records what the papers state today in the register rows that have no amounts yet
// (rows written by the database for numbers another writer gave, and the rows of a
// database that got its register on opening): of one document, or of all with 0. Uses
// td.pricePolicy.taxRatio. Errors reach the caller.
void CompleteInvoiceRegister(Td& td, int docId = 0);

// Cancels (анулира) an invoice issued in error: its register row is marked cancelled with
// today's date, the reason and the user, and the document's paper loses the number, so
// the document may take its next number and change again. The number stays taken and is
// never given again. Not ok with the reason when refused (nothing changed). Commits.
// Never throws.
Outcome CancelInvoice(Td& td, int number, const QString& reason);

// An invoice number that stands on a document, with its kind.
struct StandingInvoice {
    InvoiceKind kind;
    int number;
};
// The invoice numbers that stand on an offer, in the order invoice, advance, final; none
// for a delivery or an unknown id. Errors reach the caller.
QList<StandingInvoice> StandingInvoices(Td& td, int docId);
// Their numbers, newest first. Errors reach the caller.
QList<int> StandingInvoiceNumbers(Td& td, int docId);

// True when the document's advance invoice was cancelled and no other stands in its
// place: the final invoice then deducts nothing. Errors reach the caller.
bool AdvanceCancelled(Td& td, int docId);

// The print log: every print of an issued invoice paper, with its marking (0 plain,
// 1 ОРИГИНАЛ, 2 КОПИЕ). RecordInvoicePrint commits; errors reach the caller.
void RecordInvoicePrint(Td& td, int number, int code, int mark);
int InvoicePrintCount(Td& td, int number);
// The marking a print of that number should carry: ОРИГИНАЛ (1) the first time, КОПИЕ (2)
// after it.
int ProposedInvoiceMark(Td& td, int number);

// Why the document's content may not change: the invoice numbers that stand on it, and
// the way on (cancellation). Empty when nothing is issued on it. Errors reach the caller.
QString FrozenDocumentText(Td& td, int docId);
