/*
 * Reads and writes text settings kept in a CONFIG table, where each row is keyed by section and
 * keyword. It also stores the price policy's eleven integers under one section. ConfigGet finds
 * the row's ID first and then reads its VALUE1. ConfigSet creates the row when it is missing and
 * then updates VALUE1 by section and keyword. LoadPricePolicy and SavePricePolicy walk
 * policyKeywords and policyMembers side by side, so the two lists must keep the same order and
 * length.
 */
#include "data/td.h"

#include "data/format.h"
#include "data/sqltext.h"

namespace {

const QString kPolicySection = QStringLiteral("PRICE_POLICY");

QString lookupSql(const QString& section, const QString& keyword)
{
    // Both values go through SqlQuote; the query yields the row's ID, or null when no row matches.
    return QStringLiteral("SELECT ID FROM CONFIG WHERE SECTION=%1 AND KEYWORD=%2")
        .arg(SqlQuote(section), SqlQuote(keyword));
}

// The eleven keywords, in the order they are read and written.
QStringList policyKeywords()
{
    return {QStringLiteral("pp_0_taxRatio"), QStringLiteral("pp_0_currency"), QStringLiteral("pp_0_paycurr"),
            QStringLiteral("pp_0_interest"), QStringLiteral("pp_1_interest"), QStringLiteral("pp_2_interest"),
            QStringLiteral("pp_3_interest"), QStringLiteral("pp_0_column"),   QStringLiteral("pp_1_column"),
            QStringLiteral("pp_2_column"),   QStringLiteral("pp_3_column")};
}

// These are pointers into the caller's PricePolicy, so they are only good while that object lives.
// Entry i belongs to keyword i of policyKeywords.
std::array<int*, 11> policyMembers(PricePolicy& p)
{
    return {&p.taxRatio,    &p.currency,  &p.payCurrency, &p.interest[0], &p.interest[1], &p.interest[2],
            &p.interest[3], &p.column[0], &p.column[1],   &p.column[2],   &p.column[3]};
}

} // namespace

QString Td::ConfigGet(const QString& section, const QString& keyword)
{
    // Read inside the caller's transaction, never ending it: a setting read in the middle
    // of a unit of work must not commit half of it. The transaction reads committed data,
    // so another workstation's newer setting is seen all the same.
    try {
        const QVariant id = QueryValue(lookupSql(section, keyword));
        // A missing row reads as an empty string, the same as a failed query.
        if (id.isNull())
            return QString();
        // VariantText turns the stored value into text, writing dates and numbers in the program's
        // own forms.
        return VariantText(
            QueryValue(QStringLiteral("SELECT VALUE1 FROM CONFIG WHERE ID=") + QString::number(id.toLongLong())));
    } catch (const std::exception&) {
        // Any database error reads as empty text, which ConfigGetInt turns into 0.
        return QString();
    }
}

int Td::ConfigGetInt(const QString& section, const QString& keyword)
{
    bool ok = false;
    // Base 10 after trimming: " 12 " gives 12, while "abc" or an empty value gives 0.
    const int value = ConfigGet(section, keyword).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

void Td::ConfigSet(const QString& section, const QString& keyword, const QString& value)
{
    try {
        QVariant id = QueryValue(lookupSql(section, keyword), false);
        if (id.isNull()) {
            // The insert sets only the key columns; the update below fills VALUE1.
            ExecSql(QStringLiteral("INSERT INTO CONFIG (SECTION,KEYWORD) VALUES (%1,%2)")
                        .arg(SqlQuote(section), SqlQuote(keyword)));
            id = QueryValue(lookupSql(section, keyword), false);
        }
    } catch (const std::exception&) {
        // An error in the lookup or the insert skips the update. An error from the update itself
        // is not caught here and reaches the caller.
        return;
    }
    // The update selects the row by section and keyword, not by the ID read above.
    ExecSql(QStringLiteral("UPDATE CONFIG SET VALUE1=%1 WHERE SECTION=%2 AND KEYWORD=%3")
                .arg(SqlQuote(value), SqlQuote(section), SqlQuote(keyword)));
}

void Td::ConfigSetInt(const QString& section, const QString& keyword, int value)
{
    ConfigSet(section, keyword, QString::number(value));
}

void Td::LoadPricePolicy()
{
    const QStringList keys = policyKeywords();
    const auto members = policyMembers(pricePolicy);
    // keys.size() is 11, the size of the members array; the index is cast to size_t for
    // std::array.
    for (int i = 0; i < keys.size(); ++i)
        *members[size_t(i)] = ConfigGetInt(kPolicySection, keys.at(i));
}

void Td::SavePricePolicy()
{
    const QStringList keys = policyKeywords();
    const auto members = policyMembers(pricePolicy);
    // Each member is written as decimal text, with one ConfigSet call per keyword.
    for (int i = 0; i < keys.size(); ++i)
        ConfigSetInt(kPolicySection, keys.at(i), *members[size_t(i)]);
}
