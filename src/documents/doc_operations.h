#pragma once

#include "data/outcome.h"

class QDate;

#include <QString>

class Td;
enum class Currency;

// Statements of the document commands. Failing statements are written to the log
// (ExecSql, LogError) and reported through the return value; what the sale rules have
// to tell comes back in an Outcome for the window to show.

// Inserts a new offer (docType 0, numbered from the sequences, offer number and date
// today) or delivery (docType 1, number 0). Returns the new document's id, read from
// the insert itself (another workstation's new document is never taken for it); 0 when
// the row was not inserted.
int InsertNewDocument(Td& td, int docType);

// A new offer "копие <number>" or a delivery "по оферта <number>" with copies of the
// source's items (quantities, prices, rates, amounts, notes, texts, categories,
// warranties; no serial numbers). number: the source's number as the list shows it.
// The copy is whole or absent: the new document's id, or 0 (and a log line) when any
// part of it failed, and then nothing of it stays. Never throws.
int CopyDocument(Td& td, int sourceId, const QString& number);
int CreateDeliveryFromOffer(Td& td, int sourceId, const QString& number);

// Deletes the document; the database removes its items with it.
bool DeleteDocument(Td& td, int docId);
// Why the document may not be deleted (a sold sale, or one with an issued invoice
// number), with what to do instead; empty when it may.
QString DocumentDeletionRefusal(Td& td, int docId);

// The sold mark of a document; false for an unknown document or a failed query.
bool IsDocumentSold(Td& td, int docId);

// Has the user confirm the sum in the payment currency and marks the offer sold with
// that sum, converting an older leva offer to the euro first; all of it or nothing. Not
// ok for an empty or already sold document (with its message), a failure (with its
// error) and when the user declines (nothing to tell). Never throws.
Outcome MarkAsSold(Td& td, int docId, const Confirm& confirm);
// Clears the sold mark; refused (with the reason and the way on) while an invoice number
// stands on the document. Never throws.
Outcome ClearSoldMark(Td& td, int docId);

// Reprices the items that have a quantity and a rate with the given leva-per-dollar
// rate: the rate is stored in full and the line amount is quantity x new rate x price
// rounded to 0.01. All items or none; false (and a log line) when it failed.
bool RecalculateWithRate(Td& td, int docId, long double rate);

// Today's rate on the document: RecalculateWithRate in the document's currency, or, for
// an older leva document after the switch, ConvertDocument to the euro. Errors of the
// currency lookup reach the caller.
bool RecalculateToday(Td& td, int docId);

// Makes the document one of currency `to`. An unsold document's items with a quantity and
// a rate are priced afresh from their dollar prices at today's rate (at the fixed rate
// when there is no rate today); a sold document's price was agreed, so its rates are
// converted at the fixed rate and each line priced from them; other line amounts are
// converted at the fixed rate, each to the cent;
// an advance invoice already issued keeps its net amount and currency for the final
// invoice. False when the document already is in `to` or the change failed (then
// nothing changed). Without commit the caller commits or rolls back.
bool ConvertDocument(Td& td, int docId, Currency to, bool commit);

// A leva document whose paper (an invoice, or another paper that takes a number) is issued
// on or after the switch day becomes a euro document first, inside the caller's unit of
// work: a sold document's agreed price is converted at exactly 1.95583, an unsold one is
// priced at today's rate. The papers it issued in leva keep what the register recorded.
// Nothing changes once the sale was wholly invoiced in leva (its full or final invoice
// stands): the papers after it follow that invoice. True when it converted. Throws
// fb::Error.
bool ConvertForPaper(Td& td, int docId, const QDate& paperDay);

// Deletes one item without asking; refuses when the document is sold (the caller
// tells SoldDocumentText()). Failed: the statement failed, or the sold mark could not be read (then the
// item stays).
enum class ItemDeletion { Deleted, Sold, Failed };
ItemDeletion DeleteItem(Td& td, int docId, int itemId);

// Message texts of these commands.
QString OffersOnlyText();
QString CopyFailedText();
QString SoldDocumentText();
