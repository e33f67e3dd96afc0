#include "data/td.h"

#include "data/currency.h"

#include "data/money.h"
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

// A version time stamp as an SQL string literal, inner apostrophes doubled.
QString versionLiteral(const QString& version)
{
    QString v = version;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString priceSql(const QString& column, int textId, const QString& version)
{
    if (version.isEmpty())
        return QStringLiteral("SELECT FIRST 1 (%1) FROM PL WHERE TID=%2 ORDER BY TS DESC")
            .arg(column, QString::number(textId));
    return QStringLiteral("SELECT FIRST 1 (%1) FROM PL WHERE TID=%2 AND TS=%3")
        .arg(column, QString::number(textId), versionLiteral(version));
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

double Td::ElementPrice(int textId, const QString& version)
{
    const QVariant nn = QueryValue(QStringLiteral("SELECT NN FROM PL WHERE TID=") + QString::number(textId));
    if (nn.isNull())
        return 0.0;
    switch (nn.toInt()) {
    case 0:
        return RoundMoney(CustomListPrice(textId, version));
    case 1:
        return RoundMoney(SupplierListPrice(textId, version));
    default:
        return 0.0;
    }
}

double Td::CustomListPrice(int textId, const QString& version)
{
    const double p1 = numberOr0(*this, priceSql(QStringLiteral("P1"), textId, version));
    const double p2 = numberOr0(*this, priceSql(QStringLiteral("P2"), textId, version));
    const double p3 = numberOr0(*this, priceSql(QStringLiteral("P3"), textId, version));
    const QDate today = QDate::currentDate();
    long double price = 0;
    if (p1 != 0 || p2 != 0) {
        const long double usd = UsdRateAt(today);
        // A leva or euro price cannot become dollars without a dollar rate.
        if (usd == 0)
            throw fb::Error(QStringLiteral("Няма валутен курс на долара за днес; цената не може да се изчисли."));
        if (HomeCurrencyAt(*this, today) == Currency::Euro) {
            // usd is dollars for a euro; leva become euro at the fixed rate.
            const long double euro = p1 != 0 ? p1 / kLevaPerEuro : static_cast<long double>(p2);
            return RoundMoney(euro * usd);
        }
        if (p1 != 0)
            price = p1 / usd;
        else
            price = p2 * static_cast<long double>(EurRateAt(today)) / usd;
    } else {
        price = p3;
    }
    return RoundMoney(price);
}

double Td::SupplierListPrice(int textId, const QString& version)
{
    static const char* const columns[] = {"P1", "P2", "P3"};
    const int column = pricePolicy.column[1];
    if (column < 0 || column > 2)
        return 0.0;
    try {
        const QVariant markup = QueryValue(QStringLiteral("SELECT PROC FROM GET_ITEM_CAT(%1)").arg(textId));
        const QVariant base = QueryValue(priceSql(QString::fromLatin1(columns[column]), textId, version));
        if (markup.isNull() || base.isNull())
            return 0.0;
        long double p = (markup.toDouble() + 100.0L) / 100.0L * base.toDouble();
        p = (pricePolicy.interest[1] + 100.0L) / 100.0L * p;
        return RoundMoney(p);
    } catch (const std::exception&) {
        return 0.0;
    }
}
