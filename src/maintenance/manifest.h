#pragma once

#include "db/fb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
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

// The tables whose rows a manifest records: every user table whose name it can carry
// (IsPlainTableName), in name order. Throws fb::Error.
QStringList CountedTables(fb::Connection& db);

// Every table of CountedTables with its row count. Throws fb::Error.
RowCounts CountTableRows(fb::Connection& db);

// The row counts the backup service itself reports in its verbose output: a line
// "writing data for table NAME" and after it "N records written", the last such line
// being the table's total (the ones before it tell the progress). The counts are
// exactly the rows the backup holds, read from its own snapshot.
class BackupOutputCounts {
public:
    // Takes one line of the service's output; true when it is only a progress line of
    // the verbose output (nothing a user needs to read in the log).
    bool take(const QString& line);
    // The counts of `tables` into `counts`. Empty text on success, else the reason: a
    // table whose count the output does not give, or whose data the output names twice
    // (a table name that itself holds a line break could feign one).
    QString countsOf(const QStringList& tables, RowCounts* counts) const;

private:
    std::map<QString, qint64> m_rows;
    std::map<QString, int> m_seen; // "writing data for table" lines per name
    QString m_current;             // the table whose data the last lines are about
};

// The bytes the open database takes (its pages). Throws fb::Error.
qint64 DatabaseBytes(fb::Connection& db);

// Writes the manifest of a backup of `size` bytes with the SHA-256 `sha256` (hex) to
// `manifestFile`. Empty text on success, else the reason.
QString WriteManifest(const QString& manifestFile, qint64 size, const QByteArray& sha256, const RowCounts& counts,
                      qint64 databaseSize);

// The size and SHA-256 of a file that another writer is making: read as it grows, on a
// thread of its own, so that the hashing overlaps the writing instead of reading the
// file once more after it.
class FollowingHash {
public:
    explicit FollowingHash(const QString& path);
    ~FollowingHash();
    FollowingHash(const FollowingHash&) = delete;
    FollowingHash& operator=(const FollowingHash&) = delete;

    // Once the writer is done: the file's size and SHA-256 (hex). When what was read does
    // not add up to the file as it is now, the file is read anew. Empty text on success,
    // else the reason.
    QString finish(qint64* size, QByteArray* sha256);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The manifest of `backupFile`: nullopt without one; `error` set when one exists but
// cannot be read or is not a manifest.
std::optional<BackupManifest> ReadManifest(const QString& backupFile, QString* error);

// Empty when the file has the manifest's size and checksum, else the reason.
QString CheckAgainstManifest(const QString& backupFile, const BackupManifest& manifest);

// A table name as a manifest may carry it: plain letters, digits, "_" and "$".
bool IsPlainTableName(const QString& name);
