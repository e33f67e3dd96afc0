#pragma once

// The shop's home currency: leva until the day the euro came, euro from that day on.
// The database keeps that day; each document keeps the currency it was made in, so
// old papers never change.

#include <QDate>
#include <QString>
#include <QVariant>

class Td;

enum class Currency { Leva, Euro };

// Leva for one euro, fixed by law; conversions use it exactly.
inline constexpr long double kLevaPerEuro = 1.95583L;

// "BGN" / "EUR": DOC.CURR and DOC.PAYCURR.
QString CurrencyCode(Currency c);
// "лв." / "€": the sign after amounts.
QString CurrencySign(Currency c);
// "лева" / "евро": the word in sentences.
QString CurrencyWord(Currency c);
// "EUR" is the euro; anything else, a null included, is the lev (documents made before
// the currency was recorded are leva documents).
Currency CurrencyFromCode(const QVariant& code);

// The day the euro became the home currency (DefaultEuroSince() when the database does not say).
QDate EuroSince(Td& td);
// Moves the day of the switch; refused (false) once a euro document exists, since its
// papers could otherwise no longer be told from leva ones.
bool SetEuroSince(Td& td, const QDate& since);
bool HasEuroDocuments(Td& td);

// The home currency in force on a day.
Currency HomeCurrencyAt(Td& td, const QDate& date);
// The currency stored with a document; leva for an unknown one. Errors reach the caller.
Currency DocumentCurrency(Td& td, int docId);

// The day's stored rate (RATIO.RUSD) is leva for a dollar before the switch and, as the
// published reference rate reads, dollars for a euro from the switch on. Items keep the
// home currency per dollar (KTRAT), so line amounts stay quantity x price x rate.
long double HomePerDollar(Currency c, long double storedRate);
// Units of `to` for one dollar, from the stored rate of a day whose home currency is
// `day`; leva and euro meet at the fixed rate.
long double DollarRateIn(Currency to, Currency day, long double storedRate);
// Today's home currency, and units of `to` for one dollar at today's rate (Td::TodayUsdRate).
Currency TodayCurrency(Td& td);
long double TodayDollarRate(Td& td, Currency to);
// An amount in `from` said in `to` at the fixed rate, not rounded.
long double ConvertFixed(long double amount, Currency from, Currency to);
// The caption of the stored rate: "BGN/USD" or "USD/EUR".
QString RateCaption(Currency c);

// A leva amount in euro, rounded to the cent.
double LevaToEuro(long double leva);

// Wording of a home-currency amount for the document's currency: leva as the invoices
// always said it, euro with neuter numerals and cents.
QString AmountInWordsFor(Currency c, double amount);
