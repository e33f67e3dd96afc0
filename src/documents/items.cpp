/*
 * Reads, saves and looks up ITEM rows that are edited one at a time. ItemColumns fixes the column
 * order: ReadItem uses it to map cursor positions to names, and SaveItem uses it to build the
 * UPDATE's SET list and its parameters in step. The lookups for an element's category, name and
 * offered serials turn any exception into an empty result.
 */
#include "documents/items.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"

const QStringList& ItemColumns()
{
    static const QStringList columns = {QStringLiteral("ID"),    QStringLiteral("DOCID"),      QStringLiteral("DTQTY"),
                                        QStringLiteral("KTQTY"), QStringLiteral("DTPRC"),      QStringLiteral("KTPRC"),
                                        QStringLiteral("DTRAT"), QStringLiteral("KTRAT"),      QStringLiteral("DTBGL"),
                                        QStringLiteral("KTBGL"), QStringLiteral("SERIAL"),     QStringLiteral("NOTE"),
                                        QStringLiteral("PAYID"), QStringLiteral("DELIVDOCID"), QStringLiteral("TID"),
                                        QStringLiteral("CID"),   QStringLiteral("WR1"),        QStringLiteral("WR2")};
    return columns;
}

std::optional<ItemRow> ReadItem(Td& td, int itemId)
{
    fb::Cursor cursor = td.db.query(
        QStringLiteral("SELECT %1 FROM ITEM WHERE ID=%2").arg(ItemColumns().join(QStringLiteral(", "))).arg(itemId));
    if (!cursor.next())
        return std::nullopt;
    ItemRow row;
    // Positions match because the query selected the columns in ItemColumns order.
    for (int i = 0; i < ItemColumns().size(); ++i)
        row.insert(ItemColumns().at(i), cursor.value(i));
    return row;
}

void SaveItem(Td& td, const ItemRow& item)
{
    // A euro line is always quantity x its unit price to the cent, however it was typed.
    const Currency currency = DocumentCurrency(td, item.value(QStringLiteral("DOCID")).toInt());
    const LineMoney line = StoredLine(
        currency, item.value(QStringLiteral("KTQTY")).toDouble(), item.value(QStringLiteral("KTPRC")).toDouble(),
        item.value(QStringLiteral("KTRAT")).toDouble(), item.value(QStringLiteral("KTBGL")).toDouble());
    QStringList sets;
    QVariantList params;
    // ID is left out of the SET list and appended last, so it binds to WHERE ID=? after the
    // parameters, which follow the same order as the SET clauses.
    for (const QString& c : ItemColumns()) {
        if (c == QLatin1String("ID"))
            continue;
        sets << c + QStringLiteral("=?");
        // For KTBGL, a euro document always stores line.amount, even when the typed value is null.
        // Another currency rounds a typed value and keeps a null as null.
        const QVariant v = item.value(c);
        // A line amount is kept to the stotinka, however it was typed.
        if (c == QLatin1String("KTBGL") && (!v.isNull() || currency == Currency::Euro))
            params << (currency == Currency::Euro ? line.amount : RoundMoney(v.toDouble()));
        else
            params << v;
    }
    params << item.value(QStringLiteral("ID"));
    td.db.execute(QStringLiteral("UPDATE ITEM SET %1 WHERE ID=?").arg(sets.join(QStringLiteral(", "))), params);
}

namespace {

QString textOf(Td& td, const QString& sql)
{
    try {
        return VariantText(td.QueryValue(sql));
    } catch (const std::exception&) {
        return QString();
    }
}

// Lists the serials on rows of this element in documents of the given doctype. Any exception gives
// an empty list, so a failed lookup offers nothing instead of raising an error.
QStringList serialsOn(Td& td, int textId, int docType)
{
    try {
        return td
            .QueryList(QStringLiteral("select serial, doc.docnum, doc.docdate from item join doc "
                                      "on item.docid=doc.id "
                                      "where (tid=%1) and (doc.doctype=%2)")
                           .arg(textId)
                           .arg(docType),
                       true)
            .texts;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString ItemCategory(Td& td, int textId)
{
    return textOf(td, QStringLiteral("SELECT CATEGORY FROM GET_ITEM_CAT (%1)").arg(textId));
}

QString ItemName(Td& td, int textId)
{
    return textOf(td, QStringLiteral("SELECT NAME FROM GET_ITEM_NAME (%1)").arg(textId));
}

QStringList OfferedSerials(Td& td, int textId)
{
    // Doctype 1 rows form the candidates, and each doctype 0 serial removes only the first
    // case-insensitive match, so duplicates cancel one for one. For example, candidates A, a, B
    // against a single A leave a, B.
    QStringList offered = serialsOn(td, textId, 1);
    for (const QString& sold : serialsOn(td, textId, 0)) {
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (offered.at(i).compare(sold, Qt::CaseInsensitive) == 0) {
                offered.removeAt(i);
                break;
            }
        }
    }
    // Blanks are dropped after the matching, so a blank on the other side only ever cancels a
    // blank candidate.
    offered.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
    return offered;
}
