#pragma once

#include <cstdlib>

// Every paper is known by its print code: the report window, the templates (FILES.CODE)
// and `qubctl print` use it. A negative code prints the paper with its alternative
// template.
namespace Paper {
enum Code : int {
    Service = 31, // the repair protocol; codes 31 to 39 print the first row of a query
    System = 100, // the document's own number (no paper of its own)
    Offer = 101,
    Invoice = 102,
    Warranty = 103,
    Protocol = 104, // the hand-over protocol
    AdvanceInvoice = 105,
    FinalInvoice = 106,
    CreditNote = 107,
    DebitNote = 108,
    SalesLedger = 109,
};
} // namespace Paper

// The six papers of a sale document, either template.
inline bool IsSalePaper(int code)
{
    const int c = std::abs(code);
    return c >= Paper::Offer && c <= Paper::FinalInvoice;
}
// The three invoices of a sale document, either template.
inline bool IsInvoicePaper(int code)
{
    const int c = std::abs(code);
    return c == Paper::Invoice || c == Paper::AdvanceInvoice || c == Paper::FinalInvoice;
}
inline bool IsNoteCode(int code)
{
    const int c = std::abs(code);
    return c == Paper::CreditNote || c == Paper::DebitNote;
}
inline bool IsLedgerCode(int code)
{
    return std::abs(code) == Paper::SalesLedger;
}
// The codes whose data is a sale document.
inline bool IsDocumentCode(int code)
{
    const int c = std::abs(code);
    return c >= Paper::System && c <= 199 && !IsNoteCode(code) && !IsLedgerCode(code);
}
// The codes whose data is the first row of a query.
inline bool IsQueryCode(int code)
{
    return code >= Paper::Service && code <= 39;
}
