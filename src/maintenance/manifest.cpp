/*
 * Writes and checks the text manifest kept beside a backup file: a header line, the file's size
 * and SHA-256, an optional database size and a row count per table. Row counts come either from
 * COUNT queries over the plain-named user tables or from the service's verbose output, parsed line
 * by line by BackupOutputCounts. FollowingHash hashes the backup on its own thread while another
 * writer produces it. Its finish marks the writer done, joins, and re-reads the whole file when
 * the followed bytes do not match the file's size. ReadManifest parses a manifest and
 * CheckAgainstManifest hashes the backup again to compare.
 */
#include "maintenance/manifest.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace {

// The first line of every manifest; ReadManifest compares it after trimming.
const QByteArray kHeader = "QUB backup manifest 1";

// SHA-256 through the system's crypto library, which uses the processor's own SHA
// instructions: a backup is hashed at several times the speed of a portable version.
class Sha256Digest {
public:
    // Library failures are remembered, not thrown: later add calls do nothing and hex returns
    // empty.
    Sha256Digest() : m_ctx(EVP_MD_CTX_new())
    {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1)
            m_failed = true;
    }
    ~Sha256Digest() { EVP_MD_CTX_free(m_ctx); }
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    void add(const char* data, qint64 length)
    {
        if (!m_failed && EVP_DigestUpdate(m_ctx, data, size_t(length)) != 1)
            m_failed = true;
    }
    // The digest in hex; empty when the library failed.
    QByteArray hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (m_failed || EVP_DigestFinal_ex(m_ctx, digest, &length) != 1)
            return {};
        // A SHA-256 digest is 32 bytes, so this hex text has 64 characters, the length
        // ReadManifest requires.
        return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    }

private:
    EVP_MD_CTX* m_ctx;
    bool m_failed = false;
};

// Hashes the whole file in 1 MiB reads; on failure sets *error, returns empty and leaves *size
// untouched.
QByteArray sha256Of(const QString& path, qint64* size, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    Sha256Digest hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
            return {};
        }
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
        total += n;
    }
    const QByteArray hex = hash.hex();
    if (hex.isEmpty()) {
        *error = QStringLiteral("cannot compute the checksum of %1").arg(path);
        return {};
    }
    *size = total;
    return hex;
}

} // namespace

QString ManifestFileName(const QString& backupFile)
{
    return backupFile + QStringLiteral(".manifest");
}

bool IsPlainTableName(const QString& name)
{
    // A letter, then up to 62 letters, digits, '_' or '$': at most 63 characters and never a
    // double quote, so the quoting in CountTableRows cannot be closed early.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

QStringList CountedTables(fb::Connection& db)
{
    QStringList tables;
    // User tables only: no system relations, no views, relation type 0, sorted by name.
    fb::Cursor c = db.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                           "AND COALESCE(RDB$RELATION_TYPE, 0) = 0 ORDER BY 1"));
    while (c.next()) {
        // Names of this program's schema are plain; others are not ours to check.
        const QString table = c.value(0).toString();
        if (IsPlainTableName(table))
            tables << table;
    }
    return tables;
}

RowCounts CountTableRows(fb::Connection& db)
{
    RowCounts counts;
    for (const QString& table : CountedTables(db)) {
        // Quoted: a plain name may still be in small letters.
        fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        // A count query that returns no row is recorded as 0.
        counts[table] = c.next() ? c.value(0).toLongLong() : 0;
    }
    return counts;
}

// Takes one line of the service's verbose output and returns whether it was a gbak line other than
// an error or warning. "writing data for table X" makes X current and counts how often X was
// named, and a following "N records written" stores N for it. Any other line clears the current
// table, e.g. "gbak:writing data for table PL " then "gbak:1234 records written" gives PL 1234.
bool BackupOutputCounts::take(const QString& line)
{
    static const QString prefix = QStringLiteral("gbak:");
    static const QString data = QStringLiteral("writing data for table ");
    static const QString written = QStringLiteral(" records written");
    if (!line.startsWith(prefix)) {
        m_current.clear();
        return false;
    }
    // Names cannot end in spaces; the service pads every line with one.
    const QString text = line.mid(prefix.size()).trimmed();
    if (text.startsWith(QLatin1String("ERROR")) || text.startsWith(QLatin1String("WARNING"))) {
        m_current.clear();
        return false;
    }
    bool isCount = false;
    const qint64 rows = text.endsWith(written) ? text.chopped(written.size()).toLongLong(&isCount) : -1;
    if (isCount && rows >= 0) {
        if (!m_current.isEmpty())
            m_rows[m_current] = rows;
    } else if (text.startsWith(data)) {
        m_current = text.mid(data.size());
        ++m_seen[m_current];
    } else {
        m_current.clear();
    }
    return true;
}

// Copies the count for each expected table, stopping at the first table named twice or never
// counted; counts of earlier tables are already filled by then. Tables the output names but the
// list lacks are ignored.
QString BackupOutputCounts::countsOf(const QStringList& tables, RowCounts* counts) const
{
    for (const QString& table : tables) {
        const auto seen = m_seen.find(table);
        if (seen != m_seen.end() && seen->second > 1)
            return QStringLiteral("the backup's output names the data of table %1 more than once").arg(table);
        const auto rows = m_rows.find(table);
        if (seen == m_seen.end() || rows == m_rows.end())
            return QStringLiteral("the backup's output gives no row count for table %1").arg(table);
        (*counts)[table] = rows->second;
    }
    return {};
}

qint64 DatabaseBytes(fb::Connection& db)
{
    fb::Cursor c = db.query(QStringLiteral("SELECT MON$PAGES * MON$PAGE_SIZE FROM MON$DATABASE"));
    // Pages times page size of the open database; 0 when the monitoring table yields no row.
    return c.next() ? c.value(0).toLongLong() : 0;
}

QString WriteManifest(const QString& manifestFile, qint64 size, const QByteArray& sha256, const RowCounts& counts,
                      qint64 databaseSize)
{
    QByteArray text = kHeader + '\n';
    text += "size=" + QByteArray::number(size) + '\n';
    text += "sha256=" + sha256 + '\n';
    // A negative database size leaves this line out.
    if (databaseSize >= 0)
        text += "database_size=" + QByteArray::number(databaseSize) + '\n';
    for (const auto& [table, rows] : counts)
        text += "rows " + table.toUtf8() + '=' + QByteArray::number(rows) + '\n';
    // QSaveFile writes to a temporary file and renames it on commit, so the manifest appears only
    // whole.
    QSaveFile f(manifestFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        return QStringLiteral("cannot write %1: %2").arg(manifestFile, f.errorString());
    return {};
}

// The caller's side sets writerDone. The hash, size and failed fields are written by the following
// thread and read only after stop has joined it.
struct FollowingHash::Impl {
    QString path;
    std::atomic<bool> writerDone{false};
    Sha256Digest hash;
    qint64 size = 0;
    bool failed = false;
    std::thread thread;

    void follow()
    {
        using namespace std::chrono_literals;
        const QByteArray name = QFile::encodeName(path);
        int fd = -1;
        // Polls every 5 ms until the writer creates the file; if the writer finishes first, the
        // follow fails and finish reads the file in full.
        while ((fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC)) < 0) {
            if (writerDone) {
                failed = true;
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            // Asked before the read: a read that finds nothing after the writer was done
            // has seen everything it wrote.
            const bool done = writerDone;
            const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n > 0) {
                hash.add(buffer.constData(), n);
                size += n;
            } else if (done) {
                break;
            } else {
                // No bytes yet, but the writer still runs: the read has caught up, so wait and
                // read again.
                std::this_thread::sleep_for(5ms);
            }
        }
        ::close(fd);
    }

    void stop()
    {
        writerDone = true;
        // The joinable check makes a second stop, as from the destructor after finish, do nothing.
        if (thread.joinable())
            thread.join();
    }
};

FollowingHash::FollowingHash(const QString& path) : m_impl(std::make_unique<Impl>())
{
    m_impl->path = path;
    // The thread holds a raw pointer to Impl; the destructor joins it before m_impl is freed.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->follow(); });
}

FollowingHash::~FollowingHash()
{
    m_impl->stop();
}

QString FollowingHash::finish(qint64* size, QByteArray* sha256)
{
    m_impl->stop();
    const qint64 now = QFileInfo(m_impl->path).size();
    // The followed hash counts only when it covered exactly the bytes the file has now. A file
    // rewritten or truncated while being followed gives differing sizes and is hashed again in
    // full.
    if (!m_impl->failed && m_impl->size == now) {
        *sha256 = m_impl->hash.hex();
        if (!sha256->isEmpty()) {
            *size = m_impl->size;
            return {};
        }
    }
    QString error;
    *sha256 = sha256Of(m_impl->path, size, &error);
    return error;
}

std::optional<BackupManifest> ReadManifest(const QString& backupFile, QString* error)
{
    const QString path = ManifestFileName(backupFile);
    // An absent manifest returns nullopt with *error untouched, unlike an unreadable or malformed
    // one.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // At most 1 MiB of the manifest is read.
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
            *error = QStringLiteral("%1: line %2 is not understood").arg(path, QString::number(i + 1));
            return std::nullopt;
        }
    }
    // Size and checksum are required; the database size and row counts may be absent.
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
    // The backup is hashed again in full; the size is compared before the checksum, whose text
    // must match exactly.
    const QByteArray sha = sha256Of(backupFile, &size, &error);
    if (!error.isEmpty())
        return error;
    if (size != manifest.size)
        return QStringLiteral("%1 has %2 bytes, its manifest says %3")
            .arg(backupFile, QString::number(size), QString::number(manifest.size));
    if (sha != manifest.sha256)
        return QStringLiteral("%1 does not match the checksum of its manifest").arg(backupFile);
    return {};
}
