#include "maintenance/manifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QByteArray kHeader = "QUB backup manifest 1";

QByteArray sha256Of(const QString& path, qint64* size, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    *size = f.size();
    return hash.result().toHex();
}

} // namespace

QString ManifestFileName(const QString& backupFile)
{
    return backupFile + QStringLiteral(".manifest");
}

bool IsPlainTableName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

RowCounts CountTableRows(fb::Connection& db)
{
    RowCounts counts;
    QStringList tables;
    {
        fb::Cursor c = db.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                               "AND COALESCE(RDB$RELATION_TYPE, 0) = 0 ORDER BY 1"));
        while (c.next())
            tables << c.value(0).toString();
    }
    for (const QString& table : tables) {
        if (!IsPlainTableName(table))
            continue; // names of this program's schema are plain; others are not ours to check
        fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        counts[table] = c.next() ? c.value(0).toLongLong() : 0;
    }
    return counts;
}

qint64 DatabaseBytes(fb::Connection& db)
{
    fb::Cursor c = db.query(QStringLiteral("SELECT MON$PAGES * MON$PAGE_SIZE FROM MON$DATABASE"));
    return c.next() ? c.value(0).toLongLong() : 0;
}

QString WriteManifest(const QString& backupFile, const QString& manifestFile, const RowCounts& counts,
                      qint64 databaseSize)
{
    QString error;
    qint64 size = 0;
    const QByteArray sha = sha256Of(backupFile, &size, &error);
    if (!error.isEmpty())
        return error;
    QByteArray text = kHeader + '\n';
    text += "size=" + QByteArray::number(size) + '\n';
    text += "sha256=" + sha + '\n';
    if (databaseSize >= 0)
        text += "database_size=" + QByteArray::number(databaseSize) + '\n';
    for (const auto& [table, rows] : counts)
        text += "rows " + table.toUtf8() + '=' + QByteArray::number(rows) + '\n';
    QSaveFile f(manifestFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        return QStringLiteral("cannot write %1: %2").arg(manifestFile, f.errorString());
    return {};
}

std::optional<BackupManifest> ReadManifest(const QString& backupFile, QString* error)
{
    const QString path = ManifestFileName(backupFile);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    const QList<QByteArray> lines = f.read(1 << 20).split('\n');
    BackupManifest m;
    if (lines.isEmpty() || lines.first().trimmed() != kHeader) {
        *error = QStringLiteral("%1 is not a backup manifest").arg(path);
        return std::nullopt;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        bool ok = eq > 0;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (ok && key == "size") {
            m.size = value.toLongLong(&ok);
        } else if (ok && key == "database_size") {
            m.databaseSize = value.toLongLong(&ok);
        } else if (ok && key == "sha256") {
            m.sha256 = value;
        } else if (ok && key.startsWith("rows ")) {
            const QString table = QString::fromUtf8(key.mid(5));
            ok = IsPlainTableName(table);
            if (ok)
                m.rowCounts[table] = value.toLongLong(&ok);
        } else {
            ok = false;
        }
        if (!ok) {
            *error = QStringLiteral("%1: line %2 is not understood").arg(path).arg(i + 1);
            return std::nullopt;
        }
    }
    if (m.size < 0 || m.sha256.size() != 64) {
        *error = QStringLiteral("%1 lacks the size or the checksum of the backup").arg(path);
        return std::nullopt;
    }
    return m;
}

QString CheckAgainstManifest(const QString& backupFile, const BackupManifest& manifest)
{
    QString error;
    qint64 size = 0;
    const QByteArray sha = sha256Of(backupFile, &size, &error);
    if (!error.isEmpty())
        return error;
    if (size != manifest.size)
        return QStringLiteral("%1 has %2 bytes, its manifest says %3").arg(backupFile).arg(size).arg(manifest.size);
    if (sha != manifest.sha256)
        return QStringLiteral("%1 does not match the checksum of its manifest").arg(backupFile);
    return {};
}
