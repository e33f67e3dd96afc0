#pragma once

#include <QString>

#include <exception>

class Td;

// The latest number of each paper sequence of the sale documents (DOCTYPE 0); the
// next number is that value + 1. A sequence continues from its most recently dated
// paper, not from its largest number. None of these fails: a failing query counts
// as an empty result, so a sequence without numbered papers starts at 1.
int LastDocNumber(Td& td);
int LastOfferNumber(Td& td);
int LastWarrantyNumber(Td& td);
int LastProtocolNumber(Td& td);
// Invoice, invoice 20 % and invoice 80 % share this one sequence: the largest number
// ever issued (the invoice register, cancelled numbers included), so a number once
// issued is never offered again whatever the papers' dates.
int LastInvoiceNumber(Td& td);

// Invoice numbers held more than once across NINV, NCCB1 and NCCB2 of the sale
// documents together, one per line, each followed by CR LF; empty when there are none
// (or they cannot be read: logged). Never throws.
QString FindDuplicateInvoiceNumbers(Td& td);

// Gives the document's invoice paper (column NINV, NCCB1 or NCCB2) a number and
// today's date and commits: IssueInvoice (documents/invoice_register.h) for the kind of
// that column.
struct InvoiceNumbering {
    int number = 0;  // the number written, 0 when nothing was written
    QString refusal; // the message for the user when nothing was written
};
InvoiceNumbering AssignInvoiceNumber(Td& td, int docId, const QString& column, int number = 0);

// Takes the numbering lock inside the caller's transaction (released by its commit or
// rollback). Throws fb::Error when another workstation holds it.
void LockInvoiceNumbering(Td& td);
// The text shown when a database conflict stopped a numbering.
QString InvoiceNumberingConflictText();
// True for a conflict with another workstation's uncommitted write (lock or update
// conflict, or the same key inserted at once).
bool IsConcurrentWriteConflict(const std::exception& error);
