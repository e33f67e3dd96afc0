#pragma once

#include "data/outcome.h"
#include "db/fb.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

// The price settings kept in memory; indexes 0..3 of markups and columns are the
// price-list numbers (0 the shop's own list, 1 the supplier's).
struct PricePolicy {
    int taxRatio = 0;    // VAT in percent
    int currency = 0;    // supplier prices shown in: 0 USD, 1 leva
    int payCurrency = 0; // a sale is paid in: 0 USD, 1 leva
    std::array<int, 4> interest{};
    std::array<int, 4> column{};
};

// Texts with the integer of each row's first column when asked for.
struct TextList {
    QStringList texts;
    QList<int> ids;
};

// The data module: the one connection and transaction, the shared data-access
// routines, the configuration store and the state several windows share.
// The refusal of a login that lacks rights on the objects named in `missing`, with the
// command that gives them.
QString SellerRightsMessage(const QString& user, const QString& database, const QStringList& missing);

class Td {
public:
    Td();
    ~Td();
    Td(const Td&) = delete;
    Td& operator=(const Td&) = delete;

    fb::Connection db;
    // 1 once a connection passed the schema gate; never reset.
    int Tag = 0;
    PricePolicy pricePolicy;
    // Leva for one dollar today, set when the main window shows and after rate edits.
    long double TodayUsdRate = 0;

    // Credentials for the next ConnectDatabase; kept in memory only.
    void setCredentials(const fb::Credentials& credentials) { m_credentials = credentials; }
    const fb::Credentials& credentials() const { return m_credentials; }

    // Opens the database, refuses a login that lacks a seller's rights (naming what it
    // lacks), runs the schema gate and the upgrade steps; the outcome carries what the
    // user is to be told. Never throws.
    Outcome ConnectDatabase(const QString& name);
    // The schema gate: version 311 and later pass. A version-310 database is first
    // handed to saveOldSchema, then refused like any older one.
    Outcome CheckSchemaVersion();
    // Brings a database that passed the gate up to this program's schema, one upgrade
    // step after another (the list is in data/schemagate.cpp). A failure is logged; not
    // ok, with its message, when the step that failed is one the program cannot do without.
    Outcome UpgradeDatabase();
    // Keeps a copy of a version-310 database before the gate refuses it; the programs
    // install the maintenance's safety backup (InstallSchemaSafetyBackup).
    static inline std::function<bool(Td&)> saveOldSchema;

    // The first column of the first row; null without rows. Errors reach the caller.
    QVariant QueryValue(const QString& sql, bool withCommit = false);
    // allRows false: each column of the first row; true: the first column of every
    // row, or with withIds the second column with the first as its id.
    TextList QueryList(const QString& sql, bool allRows, bool withIds = false);
    // Never throws: a failed statement is written to the log and gives false.
    bool ExecSql(const QString& sql, bool withCommit = false);

    // Configuration rows of CONFIG; reading never fails visibly.
    QString ConfigGet(const QString& section, const QString& keyword);
    int ConfigGetInt(const QString& section, const QString& keyword);
    void ConfigSet(const QString& section, const QString& keyword, const QString& value);
    void ConfigSetInt(const QString& section, const QString& keyword, int value);
    void LoadPricePolicy();
    void SavePricePolicy();

    // The dollar and euro rates in force on a date, as RATIO holds them; 0 for none.
    double UsdRateAt(const QDate& date);
    double EurRateAt(const QDate& date);

    // Commit-retaining when a transaction is open.
    void commitRetaining();

private:
    fb::Credentials m_credentials;
};
