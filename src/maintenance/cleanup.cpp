/*
 * Lists, labels and deletes the stored versions of the price lists in table PL, and rebuilds the
 * database. PriceListVersions and NewestSupplierVersionText show each version as a five-character
 * label, a blank and its time stamp. DeletePriceListVersion strips those six leading characters to
 * get the stamp back, so the label width and the delete must change together. OptimizeDatabase
 * deletes unreferenced texts, runs a quiet backup and then a quiet restore only if the backup
 * succeeded, and always reopens the connection under the name it had before.
 */
#include "maintenance/cleanup.h"

#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"
#include "maintenance/backup.h"
#include "maintenance/sidefiles.h"

namespace {

QString label(int listNumber)
{
    // Each label is exactly five characters, e.g. 2 gives "JAR  " and 7 gives "7    ";
    // DeletePriceListVersion depends on that width.
    switch (listNumber) {
    case 1:
        return QStringLiteral("MOST ");
    case 2:
        return QStringLiteral("JAR  ");
    case 3:
        return QStringLiteral("RESET");
    default:
        return QString::number(listNumber).leftJustified(5);
    }
}

// The newest stored MOST time stamp; the zero date-time when there is none.
QDateTime newestSupplierVersion(Td& td)
{
    // The zero stamp stands for "no version", and also for any failed query, so the listing then
    // leaves out only rows with that stamp.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    try {
        if (td.QueryValue(QStringLiteral("SELECT COUNT (*) FROM PL WHERE NN=1")).toLongLong() <= 0)
            return zero;
        const QVariant v = td.QueryValue(QStringLiteral("SELECT MAX (TS) FROM PL WHERE NN=1"));
        return v.toDateTime().isValid() ? v.toDateTime() : zero;
    } catch (const std::exception&) {
        return zero;
    }
}

} // namespace

QList<PriceListVersion> PriceListVersions(Td& td)
{
    const QString sql = QStringLiteral("SELECT CAST (NN AS CHAR (1)) || CAST (TS AS CHAR(32)) FROM PL WHERE (NN>0) AND "
                                       "TS NOT IN (%1) GROUP BY NN,TS ORDER BY NN,TS")
                            .arg(SqlTimestamp(newestSupplierVersion(td)));
    const QStringList rows = td.QueryList(sql, true).texts;
    QList<PriceListVersion> versions;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows.at(i);
        PriceListVersion v;
        v.listNumber = row.left(1).toInt();
        // The time stamp without its point and four fraction digits.
        QString stamp = row.mid(1);
        // Position 19 is just past "yyyy-mm-dd hh:nn:ss", e.g. "2024-03-15 10:20:30.1234" becomes
        // "2024-03-15 10:20:30".
        stamp.remove(19, 5);
        v.text = label(v.listNumber) + QLatin1Char(' ') + stamp;
        // The first ten characters are the list digit, year, month and the tens digit of the day.
        // For example "12024-03-15" and "12024-03-18" match, while "12024-03-21" does not. Since
        // rows are ordered by list and stamp, the first row of each run is never proposed.
        v.proposed = i > 0 && row.left(10) == rows.at(i - 1).left(10);
        versions.append(v);
    }
    return versions;
}

QString NewestSupplierVersionText(Td& td)
{
    const QVariant newest = td.QueryValue(QStringLiteral("SELECT MAX (TS) FROM PL WHERE NN=1"));
    if (newest.isNull() || !newest.toDateTime().isValid())
        return {};
    return label(1) + QLatin1Char(' ') + newest.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool DeletePriceListVersion(Td& td, const QString& versionText)
{
    // mid(6) drops the label and blank; the condition names only the stamp, so the rows of every
    // list with that stamp are deleted.
    return td.ExecSql(QStringLiteral("DELETE FROM PL WHERE TS=") + SqlQuote(versionText.mid(6)), true);
}

OptimizeResult OptimizeDatabase(Td& td)
{
    // Taken before the quiet backup and restore, which leave the connection closed, so that the
    // reopening below can use it.
    const QString name = td.db.databaseName();
    fb::TransactionGuard(td.db).commitOrRollback();
    // A text is in use while a price row names it, or an item as its element or its
    // category. NULLs are left out of the lists: one NULL would make NOT IN false for all.
    td.ExecSql(QStringLiteral("delete from txt where id not in (select tid from pl where tid is not null) "
                              "and id not in (select tid from item where tid is not null) "
                              "and id not in (select cid from item where cid is not null)"),
               true);
    const QString file = DefaultBackupFile();
    OptimizeResult result = OptimizeResult::Done;
    if (!BackupDatabase(td, file, true))
        result = OptimizeResult::BackupFailed;
    else if (!RestoreDatabase(td, file, true))
        result = OptimizeResult::RestoreFailed;
    try {
        td.db.open(name.isEmpty() ? td.db.databaseName() : name, td.credentials());
    } catch (const fb::Error& e) {
        LogError(QStringLiteral("reopening after the optimization"), e);
    }
    return result;
}
