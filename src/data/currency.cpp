/*
 * Decides which home currency, lev or euro, is in force on a day, from a switch day kept in the
 * config table. It converts, rounds and words amounts by that currency. EuroSinceLock looks for
 * documents, stored rates and service protocols that pin the switch day. SetEuroSince writes a new
 * day only when that check comes back empty. The rate helpers turn a day's stored rate into home
 * currency per dollar, with the fixed rate linking lev and euro. The money helpers send leva
 * through the older binary rounding functions and euro through whole-cent arithmetic.
 */
#include "data/currency.h"

#include "data/amount_in_words.h"
#include "data/format.h"
#include "data/money.h"
#include "data/td.h"
#include "db/schema.h"

namespace {

const QString kSection = QStringLiteral("currency");
const QString kSince = QStringLiteral("since");

} // namespace

QString CurrencyCode(Currency c)
{
    // Every value other than Euro maps to BGN.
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
    // The code is trimmed and compared without regard to case, so "eur " is the euro. A null
    // variant becomes empty text and so reads as the lev.
    return code.toString().trimmed().compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0 ? Currency::Euro
                                                                                             : Currency::Leva;
}

QDate EuroSince(Td& td)
{
    const QDate since = QDate::fromString(td.ConfigGet(kSection, kSince), Qt::ISODate);
    // Stored text that is missing, malformed or unreadable falls back to DefaultEuroSince, because
    // ConfigGet returns empty text on error.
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

QString EuroSinceLock(Td& td, const QDate& to)
{
    const QDate since = EuroSince(td);
    // Rates are checked from the earlier of the two days: when `to` comes before the stored day,
    // the check starts at `to`. An invalid `to` leaves the stored day.
    const QDate rates = to.isValid() && to < since ? to : since;
    const QString head = QStringLiteral("Денят на преминаване към еврото (%1) не може да се променя: ")
                             .arg(since.toString(QStringLiteral("dd.MM.yyyy")));
    const auto day = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd.MM.yyyy")); };
    try {
        {
            // Finds the earliest blocking document by date and then ID. It matches a euro document
            // of any date, or any document whose own date or DINV, DCCB1 or DCCB2 day is on or
            // after the stored day. All four placeholders are bound to that day.
            fb::Cursor c = td.db.query(
                QStringLiteral("SELECT FIRST 1 DOCNUM, DOCDATE, CURR FROM DOC WHERE CURR='EUR' OR DOCDATE>=? OR "
                               "CAST(DINV AS DATE)>=? OR CAST(DCCB1 AS DATE)>=? OR CAST(DCCB2 AS DATE)>=? "
                               "ORDER BY DOCDATE, ID"),
                {since, since, since, since});
            // The wording depends on whether the row found is a euro document or a dated one.
            if (c.next())
                return head + (CurrencyFromCode(c.value(2)) == Currency::Euro
                                   ? QStringLiteral("има документ в евро № %1 от %2.")
                                   : QStringLiteral("има документ № %1 от %2 с дата или фактура от този ден "
                                                    "нататък."))
                                  .arg(QString::number(c.value(0).toInt()), day(c.value(1)));
        }
        {
            // Rates use `rates`, the earlier day, because a stored rate's meaning flips at the
            // switch.
            fb::Cursor c =
                td.db.query(QStringLiteral("SELECT FIRST 1 RDATE FROM RATIO WHERE RDATE>=? ORDER BY RDATE"), {rates});
            if (c.next())
                return head + QStringLiteral("има валутен курс от %1, а записаните курсове означават долари за "
                                             "евро от този ден нататък и лева за долар преди него.")
                                  .arg(day(c.value(0)));
        }
        {
            // Service protocols count by the date part of D1, on or after the stored day.
            fb::Cursor c = td.db.query(
                QStringLiteral("SELECT FIRST 1 NUM, D1 FROM SERVICE WHERE CAST(D1 AS DATE)>=? ORDER BY D1, ID"),
                {since});
            if (c.next())
                return head + QStringLiteral("има сервизен протокол № %1 от %2.")
                                  .arg(QString::number(c.value(0).toInt()), day(c.value(1).toDateTime().date()));
        }
    } catch (const std::exception& e) {
        return head + QString::fromUtf8(e.what()); // unsure: the day stays
    }
    // Empty text means nothing holds the day, so it may move.
    return {};
}

bool SetEuroSince(Td& td, const QDate& since)
{
    // The lock is checked against the new day, so rates between the new day and the old one count
    // as well.
    if (!since.isValid() || !EuroSinceLock(td, since).isEmpty())
        return false;
    td.ConfigSet(kSection, kSince, since.toString(Qt::ISODate));
    // Commits the write while keeping the transaction open, so the new day is kept before the
    // function returns true.
    td.commitRetaining();
    return true;
}

Currency HomeCurrencyAt(Td& td, const QDate& date)
{
    // An invalid date gives the lev. The switch day itself is already a euro day.
    return date.isValid() && date >= EuroSince(td) ? Currency::Euro : Currency::Leva;
}

Currency DocumentCurrency(Td& td, int docId)
{
    // Query errors reach the caller; a null CURR reads as the lev.
    return CurrencyFromCode(td.QueryValue(QStringLiteral("SELECT CURR FROM DOC WHERE ID=") + QString::number(docId)));
}

long double HomePerDollar(Currency c, long double storedRate)
{
    if (c == Currency::Leva)
        return storedRate;
    // On a euro day the stored rate is dollars per euro and is inverted: 1.17 gives about 0.8547
    // euro per dollar. A rate of zero or less gives 0 instead of dividing.
    return storedRate > 0 ? 1.0L / storedRate : 0.0L;
}

long double DollarRateIn(Currency to, Currency day, long double storedRate)
{
    // Example: on a lev day with a stored 1.66 leva per dollar, asking for euro gives 1.66 /
    // 1.95583, about 0.8487.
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
    // The result is not rounded; callers round with RoundIn or ConvertMoney.
    return to == Currency::Euro ? amount / kLevaPerEuro : amount * kLevaPerEuro;
}

QString RateCaption(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("USD/EUR") : QStringLiteral("BGN/USD");
}

QString RateText(Currency day, const QString& rate)
{
    if (day == Currency::Euro)
        return QStringLiteral("1 € = %1 $").arg(rate);
    return QStringLiteral("1 $ = %1 лв.").arg(rate);
}

QString RateText(Currency day, long double storedRate)
{
    // The stored rate is shown with five decimals.
    return RateText(day, FormatFloat(QStringLiteral("0.00000"), static_cast<double>(storedRate)));
}

QString MoneyText(Currency c, double amount)
{
    return FormatFloat(QStringLiteral("0.00"), amount) + QLatin1Char(' ') + CurrencySign(c);
}

double LevaToEuro(long double leva)
{
    return ConvertMoney(static_cast<double>(leva), Currency::Leva, Currency::Euro);
}

double RoundIn(Currency c, double amount)
{
    // Euro rounds to whole cents with an exact half up; the lev uses RoundMoney.
    return c == Currency::Euro ? FromCents(CentsHalfUp(amount)) : RoundMoney(amount);
}

TaxedAmount WithVatIn(Currency c, long double base, int taxPercent)
{
    if (c == Currency::Leva)
        return WithVat(base, taxPercent);
    // The base is rounded to cents before the VAT is taken. Base, VAT and total are all whole
    // cents, so the total is exactly their sum.
    const long long cents = CentsHalfUp(static_cast<double>(base));
    const long long vat = PercentCents(cents, taxPercent);
    return {FromCents(cents), FromCents(vat), FromCents(cents + vat)};
}

double ShareIn(Currency c, double base, int percent)
{
    // percent / 100.0L is the very factor the leva papers were computed with (0.2L for 20).
    if (c == Currency::Leva)
        return RoundMoney(base * (percent / 100.0L));
    // The euro base is rounded to whole cents first, and the percent is taken in cents.
    return FromCents(PercentCents(CentsHalfUp(base), percent));
}

double ConvertMoney(double amount, Currency from, Currency to)
{
    // An amount that stays in the same currency is still rounded by that currency's rule.
    if (from == to)
        return RoundIn(to, amount);
    // Exact in decimal: 1 € = 1.95583 лв.
    const double rate = 1.95583; // kLevaPerEuro as the decimal it is
    // To euro the amount is divided by the rate, and to leva it is multiplied, each to whole
    // cents. For example, 195.583 leva becomes 100.00 euro.
    return FromCents(to == Currency::Euro ? QuotientCents(amount, rate) : ProductCents(amount, rate));
}

double PricedAmount(Currency c, double quantity, double dollarPrice, double rate)
{
    if (c == Currency::Leva)
        return LineAmount(quantity, dollarPrice, rate);
    // The euro unit price is rounded to the cent before it is multiplied by the quantity. Example:
    // 1.234 $ at 0.9 gives a unit of 1.11, and 3 of them give 3.33.
    return FromCents(ProductCents(quantity, FromCents(ProductCents(dollarPrice, rate))));
}

LineMoney PricedLine(Currency c, double quantity, double dollarPrice, double rate)
{
    LineMoney line;
    line.amount = PricedAmount(c, quantity, dollarPrice, rate);
    // Leva derive the printed unit price from the rounded line amount, and PrintedUnitPrice also
    // reports how many decimals to print.
    if (c == Currency::Leva)
        line.unit = PrintedUnitPrice(line.amount, quantity, &line.unitDecimals);
    else
        line.unit = FromCents(ProductCents(dollarPrice, rate));
    return line;
}

LineMoney StoredLine(Currency c, double quantity, double dollarPrice, double rate, double storedAmount)
{
    if (c == Currency::Leva) {
        LineMoney line;
        // A leva line keeps its stored amount, only rounded, and is not repriced.
        line.amount = RoundMoney(storedAmount);
        line.unit = PrintedUnitPrice(line.amount, quantity, &line.unitDecimals);
        return line;
    }
    if (quantity == 0)
        return {0, RoundIn(c, storedAmount), 2};
    // Repricing needs both a dollar price and a rate.
    if (dollarPrice != 0 && rate != 0)
        return PricedLine(c, quantity, dollarPrice, rate);
    LineMoney line;
    // Example: a stored 10.00 over a quantity of 3 gives a unit of 3.33. The amount is then
    // recomputed as 9.99, so it can differ from the stored amount.
    line.unit = FromCents(QuotientCents(storedAmount, quantity));
    line.amount = FromCents(ProductCents(quantity, line.unit));
    return line;
}

QString AmountInWordsFor(Currency c, double amount)
{
    return c == Currency::Euro ? AmountInWordsEuro(amount) : AmountInWords(amount);
}
