/*
 * Loads, checks and saves elements of the custom price list in table PL. An element row's TID
 * points to its name text in TXT (level 3), and its PID points to a group node. A group node is a
 * PL row with PID 0 whose TID points to a level-1 group text. All texts of this list have NN 0.
 * LoadCustomElement follows these links and formats P1 to P3 for the edit boxes. SaveCustomElement
 * checks the three price texts, then writes the prices, the name link and the group link in one
 * transaction. It reuses a text found ignoring case, and the group node already tied to that text,
 * and creates whichever is missing.
 */
#include "pricelist/custom_list.h"

#include "data/format.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"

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
    // Formats with four decimals, then drops trailing zeros but keeps at least two decimals. For
    // example, 1.5 gives "1.5000" and then "1.50", while 1.2345 stays as it is.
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
    // A missing or null value reads as 0, which the callers treat as "not found".
    return v.isNull() ? 0 : v.toInt();
}

QString textOf(Td& td, int textId)
{
    try {
        // An error gives an empty text, so a broken link shows as an empty box.
        return VariantText(td.QueryValue(QStringLiteral("SELECT TEXT FROM TXT WHERE ID=") + QString::number(textId)));
    } catch (const std::exception&) {
        return QString();
    }
}

// The id of a custom-list text of the level, letter case ignored; the oldest wins.
// Inserts the text when there is none. Uncommitted; errors reach the caller.
int customTextId(Td& td, int level, const QString& text)
{
    // FIRST 1 with ORDER BY ID picks the oldest of texts that match ignoring case: if "Cable" has
    // id 7 and "CABLE" has id 12, 7 is used.
    const int found = intValue(td, QStringLiteral("SELECT FIRST 1 ID FROM TXT WHERE NN=0 AND LVL=%1 AND "
                                                  "UPPER(TEXT)=UPPER(%2) ORDER BY ID")
                                       .arg(QString::number(level), SqlQuote(text)));
    if (found != 0)
        return found;
    return td.db
        .execute(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,%1,%2) RETURNING ID")
                     .arg(QString::number(level), SqlQuote(text)))
        .value(0)
        .toInt();
}

// The group's node in the custom list, made when the group has none (any more).
// Uncommitted; errors reach the caller.
int groupNodeId(Td& td, int groupTextId)
{
    // Any PL row whose TID is the group text counts as its node; of several, the one with the
    // lowest id is used.
    const int found =
        intValue(td, QStringLiteral("SELECT FIRST 1 ID FROM PL WHERE TID=%1 ORDER BY ID").arg(groupTextId));
    if (found != 0)
        return found;
    // A new group node has NN 0 and PID 0, which marks it as a top-level node.
    return td.db.execute(QStringLiteral("INSERT INTO PL (NN,PID,TID) VALUES (0,0,%1) RETURNING ID").arg(groupTextId))
        .value(0)
        .toInt();
}

} // namespace

bool IsNumberText(const QString& text)
{
    // An empty box or a lone point is accepted while typing; PriceFromText reads both as 0.
    if (text.isEmpty() || text == QLatin1String("."))
        return true;
    return isPlainNumber(text);
}

bool PriceFromText(const QString& text, double* value)
{
    // Surrounding spaces are dropped before the empty check, so a blank box reads as 0.
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) {
        *value = 0;
        return true;
    }
    if (!isPlainNumber(t))
        return false;
    // The pattern check comes first, so ParseNumber never sees group separators or words such as
    // "inf".
    return ParseNumber(t, value);
}

QStringList CustomGroupTexts(Td& td)
{
    try {
        // Only level-1 custom texts are returned, which are the group names; an error is logged
        // and gives an empty list.
        return td.QueryList(QStringLiteral("SELECT TEXT FROM TXT WHERE NN=0 AND LVL=1 ORDER BY TEXT"), true).texts;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("custom list groups"), e);
        return {};
    }
}

CustomElement LoadCustomElement(Td& td, int id)
{
    CustomElement e;
    e.id = id;
    const QString idText = QString::number(id);
    try {
        // Three separate reads: the name text id, the group node id, then that node's text id. Any
        // failure sets all three links to 0.
        e.textId = intValue(td, QStringLiteral("SELECT TID FROM PL WHERE ID=") + idText);
        e.groupId = intValue(td, QStringLiteral("SELECT PID FROM PL WHERE ID=") + idText);
        e.groupTextId = intValue(td, QStringLiteral("SELECT TID FROM PL WHERE ID=") + QString::number(e.groupId));
    } catch (const std::exception& ex) {
        LogError(QStringLiteral("custom list element ") + idText, ex);
        e.textId = e.groupId = e.groupTextId = 0;
    }
    e.group = textOf(td, e.groupTextId);
    e.name = textOf(td, e.textId);
    // Each price is read on its own, so one failing or null column leaves only its own box empty.
    QString* boxes[] = {&e.p1, &e.p2, &e.p3};
    for (int i = 0; i < 3; ++i) {
        try {
            const QVariant v = td.QueryValue(
                QStringLiteral("SELECT P%1 FROM PL WHERE ID=%2").arg(QString::number(i + 1), QString::number(id)));
            if (!v.isNull())
                *boxes[i] = priceText(v);
        } catch (const std::exception& ex) {
            LogError(QStringLiteral("custom list price of ") + idText, ex);
        }
    }
    return e;
}

bool SaveCustomElement(Td& td, CustomElement& e)
{
    double p[3];
    // All three texts are checked before anything is written; one bad box saves nothing and leaves
    // e unchanged.
    if (!PriceFromText(e.p1, &p[0]) || !PriceFromText(e.p2, &p[1]) || !PriceFromText(e.p3, &p[2]))
        return false;
    const QString prices[] = {sqlNumber(p[0]), sqlNumber(p[1]), sqlNumber(p[2])};

    // Prices, name and group in one transaction: a name the database refuses must not
    // leave a new price behind.
    CustomElement saved = e;
    // Holds the statement in progress for the failure log; during a text lookup it holds the
    // insert that lookup may need.
    QString sql;
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        td.commitRetaining();
        // An id of 0 or below marks a new element. It is inserted with PID and TID 0, and both
        // links are set below.
        if (saved.id > 0) {
            sql = QStringLiteral("UPDATE PL SET P1=%1, P2=%2, P3=%3 WHERE ID=%4")
                      .arg(prices[0], prices[1], prices[2], QString::number(e.id));
            td.db.execute(sql);
        } else {
            sql = QStringLiteral("INSERT INTO PL (PID,TID,P1,P2,P3) VALUES (0,0,%1,%2,%3) RETURNING ID")
                      .arg(prices[0], prices[1], prices[2]);
            // The new id goes into the copy only, so after a rollback e holds no id of a row that
            // was never committed.
            saved.id = td.db.execute(sql).value(0).toInt();
        }
        sql = QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,3,%1)").arg(SqlQuote(e.name));
        saved.textId = customTextId(td, 3, e.name);
        sql = QStringLiteral("UPDATE PL SET TID=%1 WHERE ID=%2")
                  .arg(QString::number(saved.textId), QString::number(saved.id));
        td.db.execute(sql);
        sql = QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (0,1,%1)").arg(SqlQuote(e.group));
        saved.groupTextId = customTextId(td, 1, e.group);
        // The node is found by the group text's id, so elements of one group share one node.
        saved.groupId = groupNodeId(td, saved.groupTextId);
        sql = QStringLiteral("UPDATE PL SET PID=%1 WHERE ID=%2")
                  .arg(QString::number(saved.groupId), QString::number(saved.id));
        td.db.execute(sql);
        work.commit();
    } catch (const std::exception& ex) {
        WriteLog(sql + QStringLiteral(": ") + ErrorText(ex));
        return false; // the guard rolls back
    }
    // e is updated only after the commit, with the ids the save found or created.
    e = saved;
    return true;
}

int PriceListParentId(Td& td, int id)
{
    try {
        // Returns 0 both for a row with no parent and for a failed read.
        return intValue(td, QStringLiteral("SELECT PID FROM PL WHERE ID=") + QString::number(id));
    } catch (const std::exception&) {
        return 0;
    }
}

bool DeletePriceListRow(Td& td, int id)
{
    return td.ExecSql(QStringLiteral("DELETE FROM PL WHERE ID=") + QString::number(id), true);
}
