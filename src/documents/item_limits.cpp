/*
 * Decides whether an item row may be saved. It checks, in order, four numeric columns with
 * NumberRangeMessage, four text columns with FieldTextMessage, and then the document's total with
 * VAT against kMaxDocumentNumber. The first refusal found is returned, and an empty string means
 * the row passes.
 */
#include "documents/item_limits.h"

#include "data/input_check.h"
#include "data/td.h"

QString ItemLimitMessage(Td& td, const ItemRow& item)
{
    static const std::pair<const char*, const char*> numbers[] = {
        {"KTQTY", "Количество"}, {"KTRAT", "Курс (1 USD)"}, {"KTPRC", "Цена в USD"}, {"KTBGL", "Цена в BGN"}};
    for (const auto& [column, field] : numbers) {
        const QVariant v = item.value(QString::fromLatin1(column));
        // A null number is skipped, while a null text in the loop below is checked as an empty
        // string.
        const QString refused = v.isNull() ? QString() : NumberRangeMessage(QString::fromUtf8(field), v.toDouble());
        if (!refused.isEmpty())
            return refused;
    }
    static const std::pair<const char*, const char*> texts[] = {{"SERIAL", "Сериен #"},
                                                                {"WR1", "Гаранция за клиента"},
                                                                {"WR2", "Гаранция от доставчика"},
                                                                {"NOTE", "Забележка"}};
    for (const auto& [column, field] : texts) {
        const QString refused =
            FieldTextMessage(QString::fromUtf8(field), item.value(QString::fromLatin1(column)).toString());
        if (!refused.isEmpty())
            return refused;
    }
    // The document's total with VAT must still fit where it is listed and printed.
    double others = 0;
    try {
        // Sums every other line of the same document (ID<>? leaves out this item's stored amount),
        // so the edited KTBGL below replaces it rather than counting twice.
        fb::Cursor c = td.db.query(QStringLiteral("SELECT COALESCE(SUM(KTBGL),0) FROM ITEM WHERE DOCID=? AND ID<>?"),
                                   {item.value(QStringLiteral("DOCID")), item.value(QStringLiteral("ID"))});
        if (c.next())
            others = c.value(0).toDouble();
    } catch (const std::exception&) {
        return {}; // the save itself will tell
    }
    // taxRatio is a percent. With 20 the factor is 1.2, so others of 900 plus this line's 100
    // gives 1200 to compare with the limit.
    const double vat = (td.pricePolicy.taxRatio + 100.0) / 100.0;
    const double total = (others + item.value(QStringLiteral("KTBGL")).toDouble()) * vat;
    if (total > kMaxDocumentNumber)
        return QStringLiteral("Сумата на документа с ДДС (%1) надхвърля %2")
            .arg(QString::number(total, 'f', 2), QString::number(kMaxDocumentNumber, 'f', 2));
    return {};
}
