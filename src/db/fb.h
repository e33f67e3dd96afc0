#pragma once

// A thin RAII layer over the Firebird client's object interface. The client library
// is loaded on first use, so the environment (FIREBIRD, FIREBIRD_LOCK) can still be
// chosen before that, and a missing library is an error the program can report.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace Firebird {
class IMaster;
class IStatus;
class IAttachment;
class IStatement;
class IResultSet;
class IMessageMetadata;
class ITransaction;
} // namespace Firebird

namespace fb {

// Every failure of the layer: the server's own message text, and its SQLSTATE when
// the server gave one.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, const QString& sqlState = {});
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }

private:
    QString m_message;
    QString m_sqlState;
};

// Where the layer reports an error it has to swallow (closing in a destructor, a rollback
// that must not throw). Nothing is reported until a sink is installed; data/log.cpp
// installs the log.
using ErrorSink = void (*)(const QString& text) noexcept;
void SetErrorSink(ErrorSink sink);

// Loads libfbclient once; returns an empty text on success, the reason otherwise.
QString loadClient();
// The client library ends every connection of the process by itself on SIGTERM and
// SIGINT. A program that ends its own work on those signals calls this, so that its
// connections stay until it has closed them as its own close would. Loads the library.
void KeepConnectionsOnStopSignals();

// For code that speaks to the client's interfaces directly (the services manager):
// the master interface (loads the library, throws Error when it cannot) and the
// layer's error for a status that holds errors.
Firebird::IMaster* master();
Error errorFromStatus(Firebird::IStatus* status);

enum class FieldKind { Text, Date, Timestamp, Time, Int16, Int32, Int64, Double, Scaled, Blob, Boolean, Other };

struct Field {
    QString name;  // the column's own name
    QString alias; // the name as the query returns it
    FieldKind kind = FieldKind::Other;
    int sqlType = 0;
    int scale = 0;
    int width = 0; // declared width in characters for text, bytes otherwise
};

class Connection;

// An open result set. Rows are read with next(); values are converted to Qt types:
// text to QString, DATE to QDate, TIMESTAMP to QDateTime, TIME to QTime, integers to
// int/qlonglong, scaled numerics and floats to double, text blobs to QString and other
// blobs to QByteArray; NULL is an invalid QVariant.
class Cursor {
public:
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    ~Cursor();

    const QList<Field>& fields() const;
    int columnCount() const;
    bool next();
    QVariant value(int column) const;
    QVariantList row() const;
    void close();

    struct Impl; // opaque

private:
    friend class Connection;
    friend class Statement;
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A prepared statement for repeated use with different parameters.
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    bool isSelect() const;
    Cursor open(const QVariantList& params = {});
    // Runs a statement that returns no cursor; the values of a RETURNING clause or
    // of an executed procedure come back as the result.
    QVariantList execute(const QVariantList& params = {});

    struct Impl; // opaque

private:
    friend class Connection;
    explicit Statement(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

struct Credentials {
    QString user;
    QString password;
};

// One attachment and the program's one transaction (read committed, record versions,
// no wait), which starts by itself with the first statement.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A plain path opens the file in-process; "host:path", "host/port:path" or an
    // alias go to a server.
    void open(const QString& database, const Credentials& credentials);
    // Creates a new database (dialect 3, WIN1251, page size 4096) and stays attached.
    // Forced writes stay off until the creator switches them on (see setForcedWrites).
    void create(const QString& database, const Credentials& credentials);
    // Reattaches with forced writes switched on or off for good (owner only).
    void setForcedWrites(bool on);
    // Rolls back an open transaction and detaches; harmless when closed.
    void close();
    // Deletes the attached database file and detaches.
    void drop();
    bool isOpen() const;
    const QString& databaseName() const { return m_database; }

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Statement prepare(const QString& sql);
    Cursor query(const QString& sql, const QVariantList& params = {});
    QVariantList execute(const QString& sql, const QVariantList& params = {});

    Firebird::IAttachment* attachment() const { return m_attachment; }
    Firebird::ITransaction* transaction();

private:
    void attach(const QString& database, const Credentials& credentials, bool create, int forcedWrites = -1);
    Credentials m_credentials;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    QString m_database;
};

// One unit of work on a connection's transaction: what commit() did not make permanent
// is rolled back when the guard goes, on every path. Retaining ends keep the transaction
// (and the windows' open cursors) alive, as the program's one transaction does.
class TransactionGuard {
public:
    enum class End { Hard, Retaining };
    explicit TransactionGuard(Connection& db, End end = End::Hard);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Throws Error; the guard then still rolls back.
    void commit();
    // Never throws: a commit that fails is rolled back at once. Gives whether it committed.
    bool commitOrRollback() noexcept;
    // Leaves the work pending, neither committed nor rolled back: for a routine whose
    // caller ends the unit of work after it succeeded.
    void release() noexcept { m_done = true; }

private:
    void rollback() noexcept;
    Connection& m_db;
    End m_end;
    bool m_done = false;
};

} // namespace fb
