#pragma once

#include "pricelist/pricelist_rows.h"

#include <QString>

#include <optional>

class Td;

// What an element costs as a document item, worked out the program's way: the PL row of
// the text's newest version (or of the version stamped `version`, "yyyy-MM-dd hh:mm:ss"),
// priced by ElementItemPrice. Nothing when the text is no element there.
std::optional<ItemPrice> PriceOfElement(Td& td, int textId, const QString& version = {});
