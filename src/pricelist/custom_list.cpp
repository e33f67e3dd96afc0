#include "pricelist/custom_list.h"

#include "data/format.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "pricelist/insert_id.h"

#include <QRegularExpression>

namespace {

// Digits with an optional point and exponent, as a number is typed with the
// program's decimal point; no group separators, no "inf" or "nan".
bool isPlainNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

// A price as the boxes show it: two to four decimals.
QString priceText(const QVariant& value)
{
    QString text = FormatFloat(QStringLiteral("0.0000"), value.toDouble());
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    while (text.size() > point + 3 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// A number written into SQL text so that it reads back as the same double.
QString sqlNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

int intValue(Td& td, const QString& sql)
{
    const QVariant v = td.QueryValue(sql);
    return v.isNull() ? 0 : v.toInt();
}

QString textOf(Td& td, int textId)
{
    try {
        return VariantText(td.QueryValue(QStringLiteral("SELECT TEXT FROM TXT WHERE ID=") + QString::number(textId)));
    } catch (const std::exception&) {
        return QString();
    }
}

// The id of a custom-list text of the level, letter case ignored; the oldest wins.
// Inserts the text when there is none. 0 when the lookup or the insert fails.
int customTextId(Td& td, int level, const QString& text)
{
    try {
        const int found = intValue(td, QStringLiteral("SELECT FIRST 1 ID FROM TXT WHERE NN=0 AND LVL=%1 AND "
                                                      "UPPER(TEXT)=UPPER(%2) ORDER BY ID")
                                           .arg(level)
                                           .arg(SqlQuote(text)));
        if (found != 0)
            return found;
    } catch (const std::exception&) {
        return 0;
    }
    return InsertReturningId(
        td, QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,%1,%2) RETURNING ID").arg(level).arg(SqlQuote(text)));
}

// The group's node in the custom list, made when the group has none (any more).
int groupNodeId(Td& td, int groupTextId)
{
    try {
        const int found = intValue(td, QStringLiteral("SELECT FIRST 1 ID FROM PL WHERE TID=%1 ORDER BY ID").arg(groupTextId));
        if (found != 0)
            return found;
    } catch (const std::exception&) {
        return 0;
    }
    return InsertReturningId(td, QStringLiteral("INSERT INTO PL (NN,PID,TID) VALUES (0,0,%1) RETURNING ID").arg(groupTextId));
}

} // namespace

bool IsNumberText(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("."))
        return true;
    return isPlainNumber(text);
}

bool PriceFromText(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) {
        *value = 0;
        return true;
    }
    if (!isPlainNumber(t))
        return false;
    return ParseNumber(t, value);
}

QStringList CustomGroupTexts(Td& td)
{
    try {
        return td.QueryList(QStringLiteral("SELECT TEXT FROM TXT WHERE NN=0 AND LVL=1 ORDER BY TEXT"), true).texts;
    } catch (const std::exception&) {
        return {};
    }
}

CustomElement LoadCustomElement(Td& td, int id)
{
    CustomElement e;
    e.id = id;
    const QString idText = QString::number(id);
    try {
        e.textId = intValue(td, QStringLiteral("SELECT TID FROM PL WHERE ID=") + idText);
        e.groupId = intValue(td, QStringLiteral("SELECT PID FROM PL WHERE ID=") + idText);
        e.groupTextId = intValue(td, QStringLiteral("SELECT TID FROM PL WHERE ID=") + QString::number(e.groupId));
    } catch (const std::exception&) {
        e.textId = e.groupId = e.groupTextId = 0;
    }
    e.group = textOf(td, e.groupTextId);
    e.name = textOf(td, e.textId);
    QString* boxes[] = {&e.p1, &e.p2, &e.p3};
    for (int i = 0; i < 3; ++i) {
        try {
            const QVariant v = td.QueryValue(QStringLiteral("SELECT P%1 FROM PL WHERE ID=%2").arg(i + 1).arg(id));
            if (!v.isNull())
                *boxes[i] = priceText(v);
        } catch (const std::exception&) {
        }
    }
    return e;
}

bool SaveCustomElement(Td& td, CustomElement& e)
{
    double p[3];
    if (!PriceFromText(e.p1, &p[0]) || !PriceFromText(e.p2, &p[1]) || !PriceFromText(e.p3, &p[2]))
        return false;
    const QString prices[] = {sqlNumber(p[0]), sqlNumber(p[1]), sqlNumber(p[2])};

    bool ok = true;
    const bool isNew = e.id <= 0;
    if (!isNew) {
        ok = td.ExecSql(
            QStringLiteral("UPDATE PL SET P1=%1, P2=%2, P3=%3 WHERE ID=%4").arg(prices[0], prices[1], prices[2]).arg(e.id), true);
    } else {
        const int id =
            InsertReturningId(td, QStringLiteral("INSERT INTO PL (PID,TID,P1,P2,P3) VALUES (0,0,%1,%2,%3) RETURNING ID")
                                      .arg(prices[0], prices[1], prices[2]));
        if (id == 0)
            return false;
        e.id = id;
    }

    // A new row left half made would show as a nameless group: it goes again.
    auto fail = [&] {
        if (isNew && DeletePriceListRow(td, e.id))
            e.id = -1;
        return false;
    };
    e.textId = customTextId(td, 3, e.name);
    if (e.textId == 0 || !td.ExecSql(QStringLiteral("UPDATE PL SET TID=%1 WHERE ID=%2").arg(e.textId).arg(e.id), true))
        return fail();
    e.groupTextId = customTextId(td, 1, e.group);
    if (e.groupTextId == 0)
        return fail();
    e.groupId = groupNodeId(td, e.groupTextId);
    if (e.groupId == 0 || !td.ExecSql(QStringLiteral("UPDATE PL SET PID=%1 WHERE ID=%2").arg(e.groupId).arg(e.id), true))
        return fail();
    return ok;
}

int PriceListParentId(Td& td, int id)
{
    try {
        return intValue(td, QStringLiteral("SELECT PID FROM PL WHERE ID=") + QString::number(id));
    } catch (const std::exception&) {
        return 0;
    }
}

bool DeletePriceListRow(Td& td, int id)
{
    return td.ExecSql(QStringLiteral("DELETE FROM PL WHERE ID=") + QString::number(id), true);
}
