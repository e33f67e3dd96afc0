#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "data/currency.h"

class Td;

// Totals that every printed paper of a sale shows: net, VAT, gross and words, for the
// whole amount and for its 20 % / 80 % split.
struct DocTotals {
    double bgl = 0, dds = 0, all = 0;
    QString slovom;
    double bgl20 = 0, dds20 = 0, all20 = 0;
    QString slovom20;
    double bgl80 = 0, dds80 = 0, all80 = 0;
    QString slovom80;
    // Set when the advance was invoiced in leva and the rest is in euro: how the final
    // invoice states the conversion.
    QString advanceNote;
};

// An advance invoice issued in another currency than the document's is now in: the net
// amount it stated.
struct ForeignAdvance {
    Currency currency = Currency::Leva;
    double net = 0;
};
// From the columns ADVCURR and ADVNET; nothing when the advance is in the document's currency.
std::optional<ForeignAdvance> ForeignAdvanceOf(const QVariant& advCurrency, const QVariant& advNet,
                                               Currency docCurrency);

// net: the tax base, the sum of the items' line amounts, in the document's currency;
// taxRatio: VAT percent. A foreign advance is converted at the fixed rate, rounded to the
// cent, and deducted from the final 80 %.
DocTotals CalcDocTotals(long double net, int taxRatio, Currency currency = Currency::Leva,
                        const std::optional<ForeignAdvance>& advance = std::nullopt);
// The same from the stored columns CURR, ADVCURR and ADVNET. With advanceCancelled (the
// advance invoice was cancelled and none stands in its place) the 20 % part is nothing and
// the final 80 % invoice states the whole.
DocTotals CalcDocTotalsOf(long double net, int taxRatio, const QVariant& currency, const QVariant& advCurrency,
                          const QVariant& advNet, bool advanceCancelled = false);
// The calculated fields of a paper by name: "_BGL", "_DDS", "_ALL", "_SLOVOM" and their
// "_20" and "_80" counterparts.
QList<QPair<QString, QVariant>> DocTotalsFields(const DocTotals& t);

// The document being numbered and printed: the DOC row joined with its customer
// (customer columns prefixed "CUST_", null without a customer) plus the calculated
// fields "_BGL", "_DDS", "_ALL", "_SLOVOM" and their "_20" and "_80" counterparts.
struct DocRecord {
    QVariantMap values;
    DocTotals totals;

    QVariant value(const QString& column) const { return values.value(column); }
    // A paper number; null and 0 both mean "no number yet".
    int number(const QString& column) const { return values.value(column).toInt(); }
    int id() const { return number(QStringLiteral("ID")); }
    bool sold() const { return number(QStringLiteral("FSALE")) != 0; }
};

// Reads the record with fresh totals; nothing when the document does not exist.
// Database errors reach the caller.
std::optional<DocRecord> ReadDocRecord(Td& td, int docId);
// Writes the columns the numbers dialog edits (numbers, dates, texts, customer, paid,
// payment ways); never the sold mark or the sale sum. Errors reach the caller.
void SaveDocRecord(Td& td, const DocRecord& record);
// SaveDocRecord for the numbers dialog. On a sale document an invoice number that stands
// may not be cleared, changed or redated, and a typed new one is issued by the rules of
// IssueInvoice (the next number, its date, a sold document) under the numbering lock,
// which the caller's commit releases, its register row written with it. Work pending
// before is committed first. Returns the refusal (then nothing is written) or empty;
// other database errors reach the caller.
QString SaveDocRecordChecked(Td& td, const DocRecord& record);
// The tax base: the sum of the items' line amounts in leva, each to 0.01 (as the papers
// print them); 0 without items. Errors reach the caller.
long double DocNetAmount(Td& td, int docId);

// A document's item as ITEM keeps its money (a null reads 0).
struct StoredItemMoney {
    double qty = 0;
    double price = 0; // dollars
    double rate = 0;
    double amount = 0; // the line amount in the document's currency
};
// The money of a document's items, in the order DocNetAmount adds them. Errors reach
// the caller.
QList<StoredItemMoney> ReadStoredItemMoney(Td& td, int docId);
// DocNetAmount of items already read, in the document's currency.
long double NetAmountOf(Currency currency, const QList<StoredItemMoney>& items);

// The document's items as the printed papers list them, ordered by category and name.
QList<QVariantMap> ReadDocItems(Td& td, int docId);

// The columns SaveDocRecord writes.
const QStringList& EditableDocColumns();
