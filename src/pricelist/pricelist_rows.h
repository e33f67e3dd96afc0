#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Td;
enum class Currency;

// A calculated price: its value and the number format it is shown in. The value is
// calculated when the row is fetched; the text is made when the cell is shown.
struct PriceCell {
    const QString* pattern = nullptr; // none: an empty cell
    double value = 0;
    QString text() const;
};

// One row of a price list as the PRICELIST procedure gives it, with its two calculated prices.
struct PriceListRow {
    int id = 0;
    int pid = 0;
    int tid = 0;
    QString text;
    QVariant p1, p2, p3; // null on group and top rows
    QVariant proc;       // the category markup of a supplier element
    PriceCell price1;    // in the list's currency
    PriceCell price2;    // in leva with VAT: the item's line amount with its VAT
    // A supplier element whose group is in no category: priced with markup 0.
    bool outsideCategories = false;
};
// Moved as plain bytes when a list of them grows (a load holds up to 100,000).
Q_DECLARE_TYPEINFO(PriceListRow, Q_RELOCATABLE_TYPE);

// The rates and settings the calculated prices of one load are made with.
struct PriceListRates {
    // Home currency (the one in force today) per unit of each price currency.
    double usdToday = 0;          // UsdRateAt(now), custom list
    double eurToday = 0;          // EurRateAt(now), custom list
    double levaToday = 1;         // home currency for one lev, custom list
    long double todayUsdRate = 0; // Td::TodayUsdRate, supplier list
    int taxRatio = 0;
    Currency home{}; // how the home-currency amounts are rounded
    int supplierColumn = 0;
    int supplierInterest = 0;
};

// What an element row costs as a document item of quantity 1: the dollar unit price,
// the dollar rate and the line amount in leva. The tree shows the same amount.
struct ItemPrice {
    double usd = 0;
    long double rate = 0;
    double leva = 0;
};
// Custom list: a later non-zero column wins; a leva amount stays as it is, a dollar price
// derived from it is kept to 0.001. Supplier list: the dollar price marked up by category
// (0 outside every category) and list, to 0.01. Nothing when the price needs the dollar
// rate (or, for euro, the euro rate) and it is missing.
std::optional<ItemPrice> CustomRowItemPrice(const PriceListRow& row, const PriceListRates& rates);
std::optional<ItemPrice> SupplierRowItemPrice(const PriceListRow& row, const PriceListRates& rates);

// Calculated prices of a custom-list row; the leva cell is blank when the rate it needs
// is missing.
void CustomRowPrices(PriceListRow& row, const PriceListRates& rates);
// Calculated prices of a supplier row: its dollar price marked up by category and list.
void SupplierRowPrices(PriceListRow& row, const PriceListRates& rates);

// The rates and settings a load of list listNn is priced with, as of now.
PriceListRates CurrentPriceListRates(Td& td, int listNn);

// The element row of the list version that holds the PL row plId, as the tree has it;
// nothing when plId is not an element. Errors reach the caller.
std::optional<PriceListRow> ReadElementRow(Td& td, int plId, int* listNn);
// What an element row of list listNn costs as a document item of quantity 1, with the
// rates and settings in force now; the one way an element is priced for a document.
// Without the rate the price needs, fb::Error.
ItemPrice ElementItemPrice(Td& td, const PriceListRow& row, int listNn);

// The rows PRICELIST(n) gives, each with its calculated prices: the top row, then each
// group followed by its elements, the groups in number order (SortGroupsByNumber). Read
// by a plain statement and ordered here, not by the procedure. Errors reach the caller.
QList<PriceListRow> LoadPriceList(Td& td, int listNn);
// Puts the groups (the rows under a top row) in the order a person counts, numbers by
// their value ("9", "10", "100"), text alphabetically; the other rows stay where they are.
void SortGroupsByNumber(QList<PriceListRow>& rows);
