#include "maintenance/verify.h"

QString CheckRestoredDatabase(const QString& connectionName, const fb::Credentials& credentials,
                              const RowCounts* expected)
{
    fb::Connection db;
    try {
        db.open(connectionName, credentials);
    } catch (const fb::Error& e) {
        return QStringLiteral("the restored database does not open: ") + e.message();
    }
    try {
        // A restore that stopped halfway leaves its database shut down.
        fb::Cursor mode = db.query(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
        const int shutdown = mode.next() ? mode.value(0).toInt() : -1;
        if (shutdown != 0)
            return QStringLiteral("the restored database is marked as shut down (mode %1)").arg(shutdown);
        fb::Cursor config = db.query(QStringLiteral("SELECT COUNT(*) FROM CONFIG"));
        config.next();
    } catch (const fb::Error& e) {
        return QStringLiteral("the restored database is not a QUB database: ") + e.message();
    }
    if (expected) {
        for (const auto& [table, rows] : *expected) {
            if (!IsPlainTableName(table))
                return QStringLiteral("the manifest names the table \"%1\"").arg(table);
            try {
                fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
                const qint64 found = c.next() ? c.value(0).toLongLong() : -1;
                if (found != rows)
                    return QStringLiteral("table %1 of the restored database holds %2 rows, the backup had %3")
                        .arg(table)
                        .arg(found)
                        .arg(rows);
            } catch (const fb::Error& e) {
                return QStringLiteral("table %1 of the backup is missing from the restored database: %2")
                    .arg(table, e.message());
            }
        }
    }
    return {};
}
