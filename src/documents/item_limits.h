#pragma once

#include "documents/items.h"

#include <QString>

class Td;

// Why the item cannot be saved as it stands (a negative or too large number, a sum of
// its document too large to list and print, a character the database cannot hold), or
// empty when it can. Checked before anything is written, so the editor stays open.
QString ItemLimitMessage(Td& td, const ItemRow& item);
