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
// Moves the day of the switch to `since`; refused (false) while EuroSinceLock says why not.
bool SetEuroSince(Td& td, const QDate& since);
bool HasEuroDocuments(Td& td);
// Why the day of the switch may not move to `to` (invalid: anywhere), naming what holds it;
// empty when it may. It is held by a euro document and by any document, paper or service
// protocol dated on or after it, whose amounts are in the currency of their day; and by
// any rate stored from the earlier of the two days on, since a stored rate means dollars
// for a euro from the switch on and leva for a dollar before it. An error reading the
// database holds it too, with its text.
QString EuroSinceLock(Td& td, const QDate& to = {});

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
// A stored rate said the one way the program shows rates: "1 € = 1.17640 $" on a day of the
// euro, "1 $ = 1.66250 лв." on a day of the lev; `rate` may be "?" in a prompt.
QString RateText(Currency day, const QString& rate);
QString RateText(Currency day, long double storedRate);
// An amount with its sign, as the questions say it: "171.61 €", "-3.20 лв.".
QString MoneyText(Currency c, double amount);

// A leva amount in euro at the fixed rate, to the cent with an exact half up.
double LevaToEuro(long double leva);

// The money rule of a document's currency. Leva: binary fractions rounded half to even, as
// the leva papers were always computed, so that their reprints never change. Euro: decimal
// whole cents with an exact half rounded up (data/money.h).
struct TaxedAmount;
// An amount to the cent.
double RoundIn(Currency c, double amount);
// A tax base with its VAT and total.
TaxedAmount WithVatIn(Currency c, long double base, int taxPercent);
// percent % of a base, to the cent (the advance's share).
double ShareIn(Currency c, double base, int percent);
// An amount said in `to` at the fixed rate, to the cent (euro: an exact half up).
double ConvertMoney(double amount, Currency from, Currency to);

// The unit price a paper prints for an item and the line amount that counts in the base.
struct LineMoney {
    double unit = 0;
    double amount = 0;
    int unitDecimals = 2; // the decimals the paper prints the unit price with
};
// An item priced from its dollar price and rate. Euro: the unit price is dollar price x rate
// to the cent, and the line quantity x that unit price to the cent, so every printed line
// multiplies out. Leva: the line is quantity x price x rate to 0.01 and the unit price is
// derived from it (PrintedUnitPrice), as the leva papers have always printed it.
LineMoney PricedLine(Currency c, double quantity, double dollarPrice, double rate);
// The amount of PricedLine alone, without the printed unit price.
double PricedAmount(Currency c, double quantity, double dollarPrice, double rate);
// An item as its papers print it, from its stored columns. Leva: the stored line amount as
// it stands. Euro: priced as PricedLine; an item without dollar price or rate takes its
// unit price from the stored amount over the quantity, and one without quantity keeps its
// stored amount.
LineMoney StoredLine(Currency c, double quantity, double dollarPrice, double rate, double storedAmount);

// Wording of a home-currency amount for the document's currency: leva as the invoices
// always said it, euro with neuter numerals and cents.
QString AmountInWordsFor(Currency c, double amount);
