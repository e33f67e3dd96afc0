#pragma once

#include "data/td.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

// A fresh embedded database in its own temporary folder, made by the program's own
// code, with the log and the maintenance files redirected there. Opening it gives a
// connected Td, which lives until the fixture goes away or is opened again.
//
// The euro comes on euroSince; by default never, so the leva rules of a database made
// before the euro hold. Tests of the euro pass DefaultEuroSince() or a day of their own.
class TestDb {
public:
    explicit TestDb(bool demo = false, const QDate& euroSince = QDate(9999, 12, 31));
    ~TestDb();

    const QString& path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    QString logText() const;

    Td& open();
    // What the last open() had to tell the user (the upgrade steps' messages, say).
    const QStringList& openNotices() const { return m_openNotices; }
    Td& td() { return *m_td; }
    void closeTd();

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Td> m_td;
    QStringList m_openNotices;
};

// The Firebird server started by the test command, if any.
struct TestServer {
    QString host;     // "127.0.0.1/3051"
    QString password; // SYSDBA's
    QString dir;      // a folder the server can create databases in
    bool available() const { return !host.isEmpty(); }
};
TestServer testServer();

// A copy of qubctl (from QUB_BIN_DIR, else the build's bin folder) in dir, so the files
// it writes beside itself stay in the test's folder. Empty when it could not be copied.
QString CopyQubctlInto(const QString& dir);

// One run of qubctl from a test, in `dir` (empty: the test's own), with the formats the
// test script pins (LC_TIME de_CH, LC_NUMERIC and LANG C.UTF-8, no LC_ALL). status is -1
// when it crashed or did not end within two minutes.
struct QubctlRun {
    int status = -1;
    QString out;
    QString err;
};
QubctlRun RunQubctl(const QString& program, const QStringList& args, const QString& dir = {});

// Takes the invoice register, its guards, the print log and the note tables out of a
// database, as one made before them was. Commits; errors reach the caller.
namespace fb {
class Connection;
}
void DropInvoiceRegister(fb::Connection& db);
