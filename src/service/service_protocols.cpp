/*
 * Reads and writes rows of the SERVICE table for service protocols: the filtered list query,
 * numbering and creating protocols, the ten-line info panel, a full load and save, deletion and
 * the print query. A new protocol gets the next NUM, a due date two days after creation and the
 * home currency of that day. SaveServiceProtocol keeps the stored currency unless the new D1 falls
 * under a different home currency than the old one. SaveServiceProtocol only executes the update,
 * and FinishServiceEdit then ends that pending work.
 */
#include "service/service_protocols.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"

namespace {

// ID comes first and NUM second, so the ORDER BY 2 added by ServiceListSql sorts by number. Any
// CURR other than 'EUR', null included, shows as лв.
const char* const kListSql = "SELECT ID, NUM AS \"#\", CAST(D1 AS DATE) AS \"ДАТА\", CUST AS \"КЛИЕНТ\", "
                             "COMP AS \"КОМПОНЕНТ\", CASE CURR WHEN 'EUR' THEN '€' ELSE 'лв.' END AS \"ВАЛУТА\" "
                             "FROM SERVICE";

// The panel's statements, each followed by the id.
const char* const kInfoSql[] = {
    "SELECT NUM  FROM SERVICE WHERE ID=", "SELECT D1   FROM SERVICE WHERE ID=", "SELECT D2   FROM SERVICE WHERE ID=",
    "SELECT CUST FROM SERVICE WHERE ID=", "SELECT COMP FROM SERVICE WHERE ID=", "SELECT FAIL FROM SERVICE WHERE ID=",
    "SELECT SERN FROM SERVICE WHERE ID=", "SELECT NOTE FROM SERVICE WHERE ID=", "SELECT PRC  FROM SERVICE WHERE ID=",
    "SELECT CURR FROM SERVICE WHERE ID=",
};

// Empty texts are stored as null, as the columns of a new protocol are.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant dateOrNull(const QDateTime& value)
{
    // An invalid date time is stored as null.
    return value.isValid() ? QVariant(value) : QVariant();
}

} // namespace

QString ServiceListSql(const ServiceFilter& filter)
{
    QString sql = QString::fromUtf8(kListSql);
    QStringList conditions;
    const QString text = filter.text.trimmed();
    if (!text.isEmpty()) {
        // Example: a filter of "abc" becomes '%ABC%' and is compared with the upper-cased CUST,
        // COMP, SERN and NOTE, so the match ignores case.
        const QString pattern = SqlQuote(QLatin1Char('%') + text.toUpper() + QLatin1Char('%'));
        conditions << QStringLiteral("(UPPER (CUST) LIKE %1 OR UPPER (COMP) LIKE %1 OR UPPER (SERN) LIKE %1 OR "
                                     "UPPER (NOTE) LIKE %1)")
                          .arg(pattern);
    }
    // Both bounds are inclusive and compare only the date part of D1, so any time on the last day
    // still counts.
    if (filter.from.isValid())
        conditions << QStringLiteral("CAST(D1 AS DATE) >= ") + SqlDate(filter.from);
    if (filter.to.isValid())
        conditions << QStringLiteral("CAST(D1 AS DATE) <= ") + SqlDate(filter.to);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY 2");
}

int NextServiceNumber(Td& td)
{
    try {
        const QVariant last = td.QueryValue(QStringLiteral("SELECT first 1 num FROM SERVICE order by num desc"));
        // An empty table gives null and starts numbering at 1; a read failure also gives 1.
        return last.isNull() ? 1 : last.toInt() + 1;
    } catch (const std::exception&) {
        return 1;
    }
}

NewServiceProtocol AddServiceProtocol(Td& td, const QDateTime& now)
{
    NewServiceProtocol created;
    created.num = NextServiceNumber(td);
    // RETURNING hands back the id the trigger drew, right even on a shared server.
    QString sql;
    try {
        // D2 is set two days after the creation time, and CURR takes the home currency of the
        // creation day.
        sql = QStringLiteral("INSERT INTO SERVICE (NUM,D1,D2,CURR) VALUES (%1,%2,%3,%4) RETURNING ID")
                  .arg(created.num)
                  .arg(SqlTimestamp(now), SqlTimestamp(now.addDays(2)),
                       SqlQuote(CurrencyCode(HomeCurrencyAt(td, now.date()))));
        td.commitRetaining();
        created.id = td.db.execute(sql).value(0).toInt();
        td.commitRetaining();
    } catch (const std::exception&) {
        // An id of 0 tells the caller that nothing was created; the number in created.num is still
        // filled in.
        WriteLog(sql);
        created.id = 0;
    }
    return created;
}

QStringList ReadServiceInfo(Td& td, int id)
{
    QStringList texts;
    try {
        // Each statement adds one entry in the fixed order of kInfoSql, so texts.size() tells
        // which column is being read: 8 is PRC and 9 is CURR. A failure stops the loop and returns
        // the shorter list read so far.
        for (const char* sql : kInfoSql) {
            const QVariant value = td.QueryValue(QString::fromUtf8(sql) + QString::number(id), true);
            // Dates to the minute and prices in money form, as the shop reads them.
            if (value.isNull())
                texts << QString();
            else if (value.typeId() == QMetaType::QDateTime)
                texts << FormatDateTimePattern(QStringLiteral("dd.mm.yyyy hh:nn"), value.toDateTime());
            else if (texts.size() == 8)
                texts << FormatFloat(QStringLiteral("0.00"), value.toDouble());
            else if (texts.size() == 9)
                texts << CurrencySign(CurrencyFromCode(value));
            else
                texts << VariantText(value);
        }
    } catch (const std::exception&) {
    }
    return texts;
}

ServiceProtocol LoadServiceProtocol(Td& td, int id)
{
    ServiceProtocol p;
    // The id is bound as a parameter; if no row is found, p is returned default-constructed.
    fb::Cursor cursor = td.db.query(QStringLiteral("    SELECT * FROM SERVICE WHERE ID=?"), {id});
    if (!cursor.next())
        return p;
    // Columns are matched by name, so their order does not matter and unknown columns are ignored.
    const QList<fb::Field>& fields = cursor.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const QString& name = fields.at(i).name;
        const QVariant v = cursor.value(i);
        if (name == QLatin1String("ID"))
            p.id = v.toInt();
        else if (name == QLatin1String("NUM"))
            p.num = v.toInt();
        else if (name == QLatin1String("D1"))
            p.d1 = v.toDateTime();
        else if (name == QLatin1String("D2"))
            p.d2 = v.toDateTime();
        else if (name == QLatin1String("CUST"))
            p.cust = v.toString();
        else if (name == QLatin1String("COMP"))
            p.comp = v.toString();
        else if (name == QLatin1String("FAIL"))
            p.fail = v.toString();
        else if (name == QLatin1String("SERN"))
            p.sern = v.toString();
        else if (name == QLatin1String("NOTE"))
            p.note = v.toString();
        else if (name == QLatin1String("PRC"))
            p.prc = v;
        else if (name == QLatin1String("CURR"))
            p.curr = CurrencyCode(CurrencyFromCode(v));
    }
    return p;
}

void SaveServiceProtocol(Td& td, const ServiceProtocol& p)
{
    // p.curr is used only when the row is not found; otherwise the stored CURR takes precedence.
    QString currency = p.curr;
    {
        fb::Cursor c = td.db.query(QStringLiteral("SELECT D1, CURR FROM SERVICE WHERE ID=?"), {p.id});
        if (c.next()) {
            currency = CurrencyCode(CurrencyFromCode(c.value(1)));
            const QDateTime before = c.value(0).toDateTime();
            // The currency changes only when HomeCurrencyAt gives different results for the old
            // and new D1 dates; it then becomes the currency of the new date.
            if (before.isValid() && p.d1.isValid() &&
                HomeCurrencyAt(td, before.date()) != HomeCurrencyAt(td, p.d1.date()))
                currency = CurrencyCode(HomeCurrencyAt(td, p.d1.date()));
        }
    }
    // Values bind in placeholder order; empty texts and invalid dates go as null, and PRC is
    // converted to a double.
    td.db.execute(QStringLiteral("UPDATE SERVICE SET COMP=?, CUST=?, D1=?, D2=?, FAIL=?, NOTE=?, NUM=?, PRC=?, SERN=?, "
                                 "CURR=? WHERE ID=?"),
                  {textOrNull(p.comp), textOrNull(p.cust), dateOrNull(p.d1), dateOrNull(p.d2), textOrNull(p.fail),
                   textOrNull(p.note), p.num, p.prc.isNull() ? QVariant() : QVariant(p.prc.toDouble()),
                   textOrNull(p.sern), currency, p.id});
}

void FinishServiceEdit(Td& td)
{
    // A temporary retaining guard ends the pending update with commitOrRollback.
    fb::TransactionGuard(td.db, fb::TransactionGuard::End::Retaining).commitOrRollback();
}

bool DeleteServiceProtocol(Td& td, int id)
{
    return td.ExecSql(QStringLiteral("DELETE FROM SERVICE WHERE ID=") + QString::number(id), true);
}

QString ServicePrintSql(int id)
{
    // The id is inserted as a number into the print statement.
    return QStringLiteral("SELECT * FROM SERVICE WHERE ID=") + QString::number(id);
}
