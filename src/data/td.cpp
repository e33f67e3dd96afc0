#include "data/td.h"

#include "data/file_holders.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/process.h"

Td::Td() = default;

Td::~Td()
{
    // A connection that never passed the login commits nothing.
    if (Tag == 0)
        return;
    try {
        fb::TransactionGuard(db).commitOrRollback();
        db.close();
    } catch (const fb::Error&) {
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
    const QString who = HoldersInBulgarian(ProcessesHolding(name));
    return QStringLiteral("Базата данни е отворена от друга програма%1; затворете я и опитайте отново.")
        .arg(who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
}

} // namespace

bool Td::ConnectDatabase(const QString& name)
{
    try {
        if (db.isOpen()) {
            if (db.inTransaction()) {
                if (Tag != 0)
                    db.commit();
                else
                    db.rollback();
            }
            db.close();
        }
        try {
            db.open(name, m_credentials);
        } catch (const fb::Error& e) {
            // A helper that a killed backup left finishing gets a moment before anyone is blamed.
            if (!IsDatabaseInUseError(e.message()) || WaitForOrphanedHelpers(name))
                throw;
            db.open(name, m_credentials);
        }
        if (CheckSchemaVersion() && UpgradeDatabase()) {
            CurrentDatabase = name;
            Tag = 1;
            return true;
        }
        ui().message(QStringLiteral("Несъвместима версия на базата данни ") +
                     ConfigGet(QStringLiteral("db"), QStringLiteral("ver")));
        return false;
    } catch (const fb::Error& e) {
        ui().error(QStringLiteral("не мога да отворя ") + name + QStringLiteral("\r\n") + openFailureText(name, e));
        return false;
    }
}

QVariant Td::QueryValue(const QString& sql, bool withCommit)
{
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
    commitRetaining();
    TextList list;
    try {
        fb::Cursor cursor = db.query(sql);
        if (!allRows) {
            const bool hasRow = cursor.next();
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
