/*
 * Picks the PL row ID for the text with a nonzero PID, either the newest by TS or the one stamped
 * with the given version. It then reads that row and prices it, and any step that finds nothing
 * gives nothing.
 */
#include "element_price.h"

#include "data/td.h"

#include <QDateTime>

std::optional<ItemPrice> PriceOfElement(Td& td, int textId, const QString& version)
{
    fb::Cursor c =
        version.isEmpty()
            ? td.db.query(QStringLiteral("SELECT FIRST 1 ID FROM PL WHERE TID = ? AND PID <> 0 ORDER BY TS DESC"),
                          {textId})
            : td.db.query(QStringLiteral("SELECT FIRST 1 ID FROM PL WHERE TID = ? AND PID <> 0 AND TS = ?"),
                          {textId, QDateTime::fromString(version, QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    if (!c.next())
        return std::nullopt;
    int listNn = 0;
    const std::optional<PriceListRow> row = ReadElementRow(td, c.value(0).toInt(), &listNn);
    if (!row)
        return std::nullopt;
    return ElementItemPrice(td, *row, listNn);
}
