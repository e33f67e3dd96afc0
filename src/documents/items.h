#pragma once

#include <QStringList>
#include <QVariantMap>

#include <optional>

class Td;

// One ITEM row as the item editor reads and saves it, keyed by column name.
using ItemRow = QVariantMap;

// The columns read and written back.
const QStringList& ItemColumns();

// Nothing when no item has that id; database errors reach the caller.
std::optional<ItemRow> ReadItem(Td& td, int itemId);
// Updates every column of the row by its ID, the line amount KTBGL rounded to 0.01 (on a
// euro document, quantity x the unit price to the cent); errors reach the caller.
void SaveItem(Td& td, const ItemRow& item);

// The element's category and display name; empty when unknown or on failure.
QString ItemCategory(Td& td, int textId);
QString ItemName(Td& td, int textId);

// Serial numbers delivered for the element and not yet used on any sale document:
// each serial on a sale document takes away one equal delivered serial (letter case
// ignored). Blank serials are not offered.
QStringList OfferedSerials(Td& td, int textId);
