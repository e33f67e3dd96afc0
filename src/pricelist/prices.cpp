#include "data/td.h"

#include "data/currency.h"

#include "data/sqltext.h"

namespace {

// A price or rate read as a number; a failed query, no row or null give 0.
double numberOr0(Td& td, const QString& sql)
{
    try {
        const QVariant v = td.QueryValue(sql);
        return v.isNull() ? 0.0 : v.toDouble();
    } catch (const std::exception&) {
        return 0.0;
    }
}

} // namespace

double Td::UsdRateAt(const QDate& date)
{
    // From the switch on a stored rate is dollars for a euro: one of the leva days before
    // would mean something else.
    const QDate since = EuroSince(*this);
    const QString bound = date >= since ? QStringLiteral(" AND RDATE >= ") + SqlDate(since) : QString();
    return numberOr0(*this, QStringLiteral("SELECT FIRST 1 RUSD FROM RATIO WHERE RDATE <= %1%2 ORDER BY RDATE DESC")
                                .arg(SqlDate(date), bound));
}

double Td::EurRateAt(const QDate& date)
{
    return numberOr0(
        *this,
        QStringLiteral("SELECT FIRST 1 REUR FROM RATIO WHERE RDATE <= %1 ORDER BY RDATE DESC").arg(SqlDate(date)));
}
