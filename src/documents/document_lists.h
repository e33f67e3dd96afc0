#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Td;
enum class Currency;

// The statements and figures behind the document and item lists of the main window.

// Documents of one type as DOC_LIST gives them (one plain statement), oldest first; an
// invalid date drops its bound, an empty text matches every document.
QString DocumentListSql(int type, const QString& text, const QDate& from, const QDate& to);
// The one row of DocumentListSql for a document, no filter.
QString DocumentRowSql(int type, int id);
// Items of a document through DOC_ITEMS, columns by its type (1 deliveries, else offers);
// withCredited adds, for a sale with credit notes, the quantity they credited of each item.
QString DocumentItemsSql(int type, int docId, bool withCredited = false);

// The newest document of a type; -1 when there is none or the query fails.
int NewestDocumentId(Td& td, int type);
// The texts of a document's row as DocumentRowSql gives them; empty texts without a row.
// Errors reach the caller.
QStringList DocumentRowTexts(Td& td, int type, int id);
// DOCTYPE of a document; errors reach the caller.
int DocumentType(Td& td, int docId);

// The status bar's figures of a document: "цена " with the net sum in leva, "цена/ДДС "
// with the sum with VAT, and the change of the final price at today's dollar rate.
// A failed step shows "<0>" (sums) or "<err>" (change).
struct StatusBarTotals {
    QString net;
    QString gross;
    QString change;
};
StatusBarTotals ComputeDocumentTotals(Td& td, int docId);

// A document's final price (with VAT) as it stands, in its own currency, and the one it
// would have after "recalculate with today's rate", in today's currency (an older leva
// document becomes a euro one by it). Errors reach the caller.
struct PriceAtToday {
    Currency own{};
    double total = 0;
    Currency today{};
    double atToday = 0;
};
PriceAtToday DocumentPriceAtToday(Td& td, int docId);
// The question before the repricing: "Крайната цена се променя от 171.61 € на 186.01 €
// (+14.40 €)" and "Сигурен ли сте ?" on a line of its own.
QString RecalculationQuestion(const PriceAtToday& price);

// Adds the element of a price-list row (PL.ID) to a document as one new item, priced
// from that row exactly as the tree shows it, with the default warranties. Returns the
// new item's id, 0 when plId is no element or the insert failed (the statement is
// logged). Without the dollar rate no element can be priced: that throws fb::Error.
int AddElementItem(Td& td, int docId, int plId);
