/*
 * Reads and writes the price-list categories in table CAT. It seeds the table from category texts,
 * lists the group texts, loads the rows, and stores a category's name, markup percent and group
 * list. A category's groups are kept as one text of "~"-terminated entries, built by
 * StoreCategoryGroups and searched by IsGroupInList. Most writers go through td.ExecSql with
 * quoted literals and return its result; the readers catch exceptions and fall back to empty
 * results.
 */
#include "pricelist/categories.h"

#include "data/format.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "pricelist/insert_id.h"

#include <QRegularExpression>

#include <algorithm>

bool SeedCategories(Td& td)
{
    try {
        // Seeding runs only on an empty table, so running it again adds no duplicates; a failing
        // count skips it as well.
        if (td.QueryValue(QStringLiteral("select count(*) from cat")).toInt() != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // Each seeded row takes its text's id and text, with an empty group list written as a quoted
    // literal.
    return td.ExecSql(
        QStringLiteral("INSERT INTO cat (ID,NM,GRP) SELECT ID,TEXT,%1 from TXT WHERE NN=101").arg(SqlQuote(QString())),
        true);
}

QStringList CategoryGroupTexts(Td& td)
{
    QStringList groups;
    try {
        // Category names (NN 101) are no groups of a price list, whatever their level.
        groups = td.QueryList(QStringLiteral("SELECT text FROM TXT WHERE (LVL=1) AND (COALESCE(NN,0)<>101) "
                                             "group by 1 ORDER BY 1"),
                              true)
                     .texts;
    } catch (const std::exception&) {
        return {};
    }
    // Sorted again on the client ignoring case. The sort is stable, so texts that differ only in
    // case keep the database's order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // An empty text sorts before all others, so checking the first entry is enough to remove it.
    if (!groups.isEmpty() && groups.constFirst().isEmpty())
        groups.removeFirst();
    return groups;
}

QList<Category> LoadCategories(Td& td)
{
    QList<Category> categories;
    try {
        fb::Cursor cursor = td.db.query(QStringLiteral("SELECT ID, NM, PROC FROM CAT"));
        while (cursor.next())
            categories.append({cursor.value(0).toInt(), cursor.value(1).toString(), cursor.value(2).toDouble()});
        // Reached only when the whole read succeeded; after a failure the rows read so far are
        // still returned.
        td.commitRetaining();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("categories"), e);
    }
    return categories;
}

QString CategoryGroupList(Td& td, int categoryId)
{
    try {
        // A query error gives an empty list, the same text as a category with no groups.
        return VariantText(td.QueryValue(QStringLiteral("select grp from cat where id=%1").arg(categoryId)));
    } catch (const std::exception&) {
        return QString();
    }
}

bool IsGroupInList(const QString& groupList, const QString& group)
{
    // One whole entry: "RAM" is no member because "DDR RAM" is, nor "01:X" because "101:X" is.
    if (group.isEmpty())
        return false;
    // The trailing "~" rules out a prefix match, and the loop then requires each hit to start the
    // list or follow a "~". For example, with "DDR RAM~RAM~" and "RAM", the hit at 4 follows a
    // space and is skipped, and the hit at 8 follows "~" and gives true.
    const QString entry = group + QLatin1Char('~');
    // Searching again from at + 1 means a false first hit cannot hide a real one later in the
    // list.
    for (qsizetype at = groupList.indexOf(entry); at >= 0; at = groupList.indexOf(entry, at + 1))
        if (at == 0 || groupList.at(at - 1) == QLatin1Char('~'))
            return true;
    return false;
}

bool StoreCategoryGroups(Td& td, int categoryId, const QStringList& groups)
{
    QString list;
    for (const QString& g : groups)
        list += g + QLatin1Char('~');
    // A parameter keeps each group text exactly as listed, apostrophes too, so it matches again.
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        // Earlier pending work is committed before the update, so that a rollback here reaches
        // only this update.
        td.commitRetaining();
        td.db.execute(QStringLiteral("update cat set grp=? where id=?"), {list, categoryId});
        work.commit();
        return true;
    } catch (const std::exception& e) {
        // The log records only the list's length, not its text.
        WriteLog(QStringLiteral("update cat set grp (%1 characters) where id=%2: %3")
                     .arg(QString::number(list.size()), QString::number(categoryId), ErrorText(e)));
        return false; // the guard rolls back
    }
}

bool StoreCategoryName(Td& td, int categoryId, const QString& name)
{
    // An empty name is stored as the text "0", not as an empty value.
    const QString text = name.isEmpty() ? QStringLiteral("0") : name;
    return td.ExecSql(
        QStringLiteral("UPDATE CAT SET NM=%1 WHERE ID=%2 ").arg(SqlQuote(text), QString::number(categoryId)), true);
}

bool StoreCategoryPercent(Td& td, int categoryId, const QString& percent)
{
    // Only plain decimal notation with a point passes: " -1.5e3 " matches, while "1,5", "inf" and
    // "1 000" do not. ParseNumber then converts the text.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    const QString text = percent.isEmpty() ? QStringLiteral("0") : percent;
    double value = 0;
    if (!number.match(text).hasMatch() || !ParseNumber(text, &value))
        return false;
    // The parsed value is written in its shortest exact form rather than as typed, so " +02.50 "
    // is stored as 2.5.
    return td.ExecSql(
        QStringLiteral("UPDATE CAT SET PROC=%1 WHERE ID=%2")
            .arg(QString::number(value, 'g', QLocale::FloatingPointShortest), QString::number(categoryId)),
        true);
}

int AddCategory(Td& td, const QString& name)
{
    // The name is quoted into the SQL text, and InsertReturningId reads the new id from RETURNING.
    return InsertReturningId(td, QStringLiteral("insert into cat (nm) values (%1) returning id").arg(SqlQuote(name)));
}

bool DeleteCategory(Td& td, int categoryId)
{
    return td.ExecSql(QStringLiteral("delete from cat where id=%1").arg(categoryId), true);
}

bool ReassignItemCategories(Td& td)
{
    // One statement recomputes cid for every item row from get_item_cat on that row's tid.
    return td.ExecSql(QStringLiteral("update item set cid = (select id from get_item_cat(tid))"), true);
}
