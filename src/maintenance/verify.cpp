#include "maintenance/verify.h"

#include "db/schema.h"

#include <QRegularExpression>

#include <set>

namespace {

// The tables a database of this program has, as its own schema statements make them.
QStringList schemaTables()
{
    static const QStringList tables = [] {
        QStringList names;
        static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (const QString& statement : SchemaStatements()) {
            const auto m = create.match(statement);
            if (m.hasMatch())
                names << m.captured(1).toUpper();
        }
        return names;
    }();
    return tables;
}

} // namespace

QString CheckOwnSchema(fb::Connection& db)
{
    std::set<QString> present;
    fb::Cursor c = db.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
    while (c.next())
        present.insert(c.value(0).toString());
    c.close();
    QStringList missing;
    for (const QString& table : schemaTables()) {
        if (!present.count(table))
            missing << table;
    }
    if (!missing.isEmpty())
        return QStringLiteral("it is not a database of this program (no table %1)")
            .arg(missing.join(QStringLiteral(", ")));
    // Read as the schema gate reads it: the first row, a whole decimal number.
    fb::Cursor v =
        db.query(QStringLiteral("SELECT VALUE1 FROM CONFIG WHERE SECTION='db' AND KEYWORD='ver' ORDER BY ID"));
    const QString text = v.next() ? v.value(0).toString() : QString();
    v.close();
    bool ok = false;
    const int version = text.trimmed().toInt(&ok, 10);
    // 310 restores: the schema gate then saves it aside and refuses it, as for any old database.
    if (!ok || (version < 311 && version != 310))
        return QStringLiteral("it is not a database of this program (schema version \"%1\")").arg(text);
    return {};
}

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
        // A restore that stopped halfway leaves its database shut down: the backup
        // ended early or could not be read to its end.
        fb::Cursor mode = db.query(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
        const int shutdown = mode.next() ? mode.value(0).toInt() : -1;
        mode.close();
        if (shutdown != 0)
            return QStringLiteral("the backup is damaged or incomplete: its restore did not finish");
        const QString why = CheckOwnSchema(db);
        if (!why.isEmpty())
            return QStringLiteral("the backup does not restore: ") + why;
    } catch (const fb::Error& e) {
        return QStringLiteral("the restored database is not a database of this program: ") + e.message();
    }
    if (expected) {
        for (const auto& [table, rows] : *expected) {
            if (!IsPlainTableName(table))
                return QStringLiteral("the manifest names the table \"%1\"").arg(table);
            try {
                // Quoted: a plain name may still be in small letters.
                fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
                const qint64 found = c.next() ? c.value(0).toLongLong() : -1;
                if (found != rows)
                    return QStringLiteral("table %1 of the restored database holds %2 rows, the backup had %3")
                        .arg(table, QString::number(found), QString::number(rows));
            } catch (const fb::Error& e) {
                return QStringLiteral("table %1 of the backup is missing from the restored database: %2")
                    .arg(table, e.message());
            }
        }
    }
    return {};
}
