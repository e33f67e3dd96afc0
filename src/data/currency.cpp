#include "data/currency.h"

#include "data/amount_in_words.h"
#include "data/money.h"
#include "data/td.h"
#include "db/schema.h"

namespace {

const QString kSection = QStringLiteral("currency");
const QString kSince = QStringLiteral("since");

} // namespace

QString CurrencyCode(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("EUR") : QStringLiteral("BGN");
}

QString CurrencySign(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("€") : QStringLiteral("лв.");
}

QString CurrencyWord(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("евро") : QStringLiteral("лева");
}

Currency CurrencyFromCode(const QVariant& code)
{
    return code.toString().trimmed().compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0 ? Currency::Euro
                                                                                             : Currency::Leva;
}

QDate EuroSince(Td& td)
{
    const QDate since = QDate::fromString(td.ConfigGet(kSection, kSince), Qt::ISODate);
    return since.isValid() ? since : DefaultEuroSince();
}

bool HasEuroDocuments(Td& td)
{
    try {
        return td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE CURR='EUR'")).toInt() > 0;
    } catch (const std::exception&) {
        return true; // unsure: keep the switch where it is
    }
}

bool SetEuroSince(Td& td, const QDate& since)
{
    if (!since.isValid() || HasEuroDocuments(td))
        return false;
    td.ConfigSet(kSection, kSince, since.toString(Qt::ISODate));
    td.commitRetaining();
    return true;
}

Currency HomeCurrencyAt(Td& td, const QDate& date)
{
    return date.isValid() && date >= EuroSince(td) ? Currency::Euro : Currency::Leva;
}

Currency DocumentCurrency(Td& td, int docId)
{
    return CurrencyFromCode(td.QueryValue(QStringLiteral("SELECT CURR FROM DOC WHERE ID=") + QString::number(docId)));
}

long double HomePerDollar(Currency c, long double storedRate)
{
    if (c == Currency::Leva)
        return storedRate;
    return storedRate > 0 ? 1.0L / storedRate : 0.0L;
}

long double DollarRateIn(Currency to, Currency day, long double storedRate)
{
    return ConvertFixed(HomePerDollar(day, storedRate), day, to);
}

Currency TodayCurrency(Td& td)
{
    return HomeCurrencyAt(td, QDate::currentDate());
}

long double TodayDollarRate(Td& td, Currency to)
{
    return DollarRateIn(to, TodayCurrency(td), td.TodayUsdRate);
}

long double ConvertFixed(long double amount, Currency from, Currency to)
{
    if (from == to)
        return amount;
    return to == Currency::Euro ? amount / kLevaPerEuro : amount * kLevaPerEuro;
}

QString RateCaption(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("USD/EUR") : QStringLiteral("BGN/USD");
}

double LevaToEuro(long double leva)
{
    return RoundMoney(leva / kLevaPerEuro);
}

QString AmountInWordsFor(Currency c, double amount)
{
    return c == Currency::Euro ? AmountInWordsEuro(amount) : AmountInWords(amount);
}
