#pragma once

// Credit and debit notes (кредитно / дебитно известие): the lawful correction of an issued
// invoice. A note takes the next number of the invoice sequence and stands in the invoice
// register beside the invoices; what it says (the invoice it corrects, the reason, its
// lines) is kept with it for good. The invoice itself never changes.

#include "data/currency.h"
#include "documents/note_money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Td;

// An issued invoice of a document that a note may correct, as the register holds it.
struct NotedInvoice {
    int number = 0;
    int kind = 0; // the register's kind: full invoice, advance, final
    int docId = 0;
    QDate date;
    Currency currency = Currency::Leva;
    double base = 0, vat = 0, total = 0;
    int taxPercent = 0;
    // What the invoice still holds after earlier notes: its base less the credit notes'
    // plus the debit notes'.
    double remaining = 0;
    // A full invoice in the document's own currency is credited line by line; the
    // others (an advance, a final invoice, a paper whose document changed currency since)
    // by an amount.
    bool byLines = false;
    QList<InvoiceLine> lines;

    // "Фактура", "Фактура 20%", "Фактура 80%".
    QString paperCaption() const;
};

// The issued invoices of a document that are not cancelled, in number order. Register rows
// without their amounts yet get them first (left for the caller to commit). Errors reach
// the caller.
QList<NotedInvoice> NotableInvoices(Td& td, int docId);
std::optional<NotedInvoice> ReadNotedInvoice(Td& td, int invoiceNumber);

struct NoteRequest {
    NoteKind kind = NoteKind::Credit;
    int invoiceNumber = 0;
    QString reason;
    QList<NoteLine> lines;
};
struct NoteIssue {
    int number = 0;  // the note's number; 0 when nothing was issued
    QString refusal; // why not, for the user
};
// Issues the note with today's date in the invoice's currency and commits, under the lock of
// the invoice numbering; checks the invoice (issued, not cancelled), the reason, the lines
// and, for a credit note, what remains of the invoice, all inside that transaction.
NoteIssue IssueNote(Td& td, const NoteRequest& request);

// An issued note as its paper shows it.
struct IssuedNote {
    int number = 0;
    NoteKind kind = NoteKind::Credit;
    int docId = 0;
    QDate date;
    Currency currency = Currency::Leva;
    int invoiceNumber = 0;
    QDate invoiceDate;
    QString reason;
    int taxPercent = 0;
    double base = 0, vat = 0, total = 0;
    QString buyerName, buyerId, buyerVatId, buyerAddress; // as on the invoice
    QString docText;
    bool cancelled = false;
    QList<NoteLine> lines;
};
// Nothing when no note has that number. Errors reach the caller.
std::optional<IssuedNote> ReadNote(Td& td, int number);
// The notes on the invoices of a document, in number order (without their lines).
QList<IssuedNote> NotesOfDocument(Td& td, int docId);

// Whether credit notes stand on the document; never throws (false on a failure).
bool HasCreditNotes(Td& td, int docId);

// The register's kinds of the two notes.
int RegisterKindOf(NoteKind kind);
// The print code of a note's paper.
int NotePrintCode(NoteKind kind);
// "кредитно известие" / "дебитно известие".
QString NoteKindName(NoteKind kind);
