#pragma once

#include "db/fb.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

// A small text file beside each backup this program makes ("<backup>.manifest"):
// the backup file's size and SHA-256 and the row count of every table at the time of
// the backup, and the database's size then. A restore checks the file against it and the restored tables against
// the counts; a backup made elsewhere has none.
using RowCounts = std::map<QString, qint64>;

struct BackupManifest {
    qint64 size = -1;
    QByteArray sha256; // hex
    RowCounts rowCounts;
    qint64 databaseSize = -1; // the database's bytes when it was saved; -1 when not recorded
};

QString ManifestFileName(const QString& backupFile);

// Every user table of the database with its row count. Throws fb::Error.
RowCounts CountTableRows(fb::Connection& db);

// The bytes the open database takes (its pages). Throws fb::Error.
qint64 DatabaseBytes(fb::Connection& db);

// Hashes `backupFile` and writes the manifest to `manifestFile`. Empty text on
// success, else the reason.
QString WriteManifest(const QString& backupFile, const QString& manifestFile, const RowCounts& counts,
                      qint64 databaseSize);

// The manifest of `backupFile`: nullopt without one; `error` set when one exists but
// cannot be read or is not a manifest.
std::optional<BackupManifest> ReadManifest(const QString& backupFile, QString* error);

// Empty when the file has the manifest's size and checksum, else the reason.
QString CheckAgainstManifest(const QString& backupFile, const BackupManifest& manifest);

// A table name as a manifest may carry it: plain letters, digits, "_" and "$".
bool IsPlainTableName(const QString& name);
