/*
 * Owns the program's one database connection and the routines that run SQL through it.
 * ConnectDatabase closes any earlier session, opens the new one, checks the login's rights, then
 * runs the schema gate and the upgrade. Only a full pass sets Tag, and Tag decides whether the
 * destructor and a later reconnect commit.
 */
#include "data/td.h"

#include "data/file_holders.h"
#include "data/format.h"
#include "data/log.h"
#include "data/process.h"
#include "db/seller_rights.h"

Td::Td() = default;

Td::~Td()
{
    // A connection that never passed the login commits nothing.
    if (Tag == 0)
        return;
    // A destructor must not throw, so an error while ending the transaction or closing goes to the
    // log instead.
    try {
        fb::TransactionGuard(db).commitOrRollback();
        db.close();
    } catch (const fb::Error& e) {
        LogError(QStringLiteral("closing ") + db.databaseName(), e);
    }
}

void Td::commitRetaining()
{
    if (db.inTransaction())
        db.commitRetaining();
}

namespace {

// The embedded engine's words for a database another process has open are not the
// user's: who has it, in plain words.
QString openFailureText(const QString& name, const fb::Error& e)
{
    if (!IsDatabaseInUseError(e.message()))
        return e.message();
    // Names the processes found holding the file; when none is found, the parentheses are left
    // out.
    const QString who = HoldersInBulgarian(ProcessesHolding(name));
    return QStringLiteral("Базата данни е отворена от друга програма%1; затворете я и опитайте отново.")
        .arg(who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
}

} // namespace

QString SellerRightsMessage(const QString& user, const QString& database, const QStringList& missing)
{
    // With seven missing objects, five are listed and " и още 2" follows.
    constexpr int kShown = 5;
    QString objects = missing.mid(0, kShown).join(QStringLiteral(", "));
    if (missing.size() > kShown)
        objects += QStringLiteral(" и още %1").arg(missing.size() - kShown);
    return QStringLiteral("Потребителят %1 няма права за работа с базата данни %2: %3.\r\n"
                          "Администраторът на сървъра ги дава с командата\r\nqubctl grant-seller %1 --database %2")
        .arg(user.toUpper(), database, objects);
}

Outcome Td::ConnectDatabase(const QString& name)
{
    try {
        if (db.isOpen()) {
            {
                // A session that never passed the login keeps nothing.
                fb::TransactionGuard previous(db);
                if (Tag != 0)
                    previous.commit();
            }
            db.close();
        }
        // The second open is tried once, and only for an in-use error when WaitForOrphanedHelpers
        // returns false. Any other failure goes on to the outer catch.
        try {
            db.open(name, m_credentials);
        } catch (const fb::Error& e) {
            // A helper that a killed backup left finishing gets a moment before anyone is blamed.
            if (!IsDatabaseInUseError(e.message()) || WaitForOrphanedHelpers(name))
                throw;
            db.open(name, m_credentials);
        }
        // A login without a seller's rights could read nothing, not even the version.
        const QStringList missing = MissingSellerRights(db);
        if (!missing.isEmpty()) {
            db.close();
            return Outcome::refused(SellerRightsMessage(m_credentials.user, name, missing));
        }
        Outcome result = CheckSchemaVersion();
        if (result.ok) {
            // The upgrade's notices are added to the gate's outcome, and a failed upgrade makes
            // the whole connect fail.
            const Outcome upgraded = UpgradeDatabase();
            result.ok = upgraded.ok;
            result.notices += upgraded.notices;
        }
        if (result.ok) {
            // CurrentDatabase and Tag change only on a full pass, so a failed connect leaves Tag
            // as it was.
            CurrentDatabase = name;
            Tag = 1;
            return result;
        }
        return result.message(QStringLiteral("Несъвместима версия на базата данни ") +
                              ConfigGet(QStringLiteral("db"), QStringLiteral("ver")));
    } catch (const fb::Error& e) {
        return Outcome::failed(QStringLiteral("не мога да отворя ") + name + QStringLiteral("\r\n") +
                               openFailureText(name, e));
    }
}

QVariant Td::QueryValue(const QString& sql, bool withCommit)
{
    // The retaining commits happen only with withCommit: before the read, after it, and on the
    // error path before the error is passed on.
    if (withCommit)
        commitRetaining();
    QVariant result;
    try {
        fb::Cursor cursor = db.query(sql);
        if (cursor.next())
            result = cursor.value(0);
    } catch (...) {
        if (withCommit)
            commitRetaining();
        throw;
    }
    if (withCommit)
        commitRetaining();
    return result;
}

TextList Td::QueryList(const QString& sql, bool allRows, bool withIds)
{
    // Unlike QueryValue, this commits around the read every time, on success and on failure.
    commitRetaining();
    TextList list;
    try {
        fb::Cursor cursor = db.query(sql);
        if (!allRows) {
            const bool hasRow = cursor.next();
            // There is one text per column whether or not a row came back, so callers can index
            // the list by column.
            for (int i = 0; i < cursor.columnCount(); ++i)
                list.texts.append(hasRow ? VariantText(cursor.value(i)) : QString());
        } else {
            while (cursor.next()) {
                if (withIds) {
                    list.texts.append(VariantText(cursor.value(1)));
                    list.ids.append(cursor.value(0).toInt());
                } else {
                    list.texts.append(VariantText(cursor.value(0)));
                }
            }
        }
    } catch (...) {
        commitRetaining();
        throw;
    }
    commitRetaining();
    return list;
}

bool Td::ExecSql(const QString& sql, bool withCommit)
{
    try {
        if (withCommit)
            commitRetaining();
        db.execute(sql);
        if (withCommit)
            commitRetaining();
        return true;
    } catch (const std::exception&) {
        WriteLog(sql);
        return false;
    }
}
