#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class Td;
enum class Currency;

// One stored exchange rate: from `date` on, leva for a dollar and for a euro.
struct RateRow {
    int id = 0;
    QDate date;
    QVariant usd; // double, or null
    QVariant eur;
};

// The answer to the prompt for today's rate, cleaned: trimmed, "," read as the
// decimal point, every blank removed ("1,6543" -> "1.6543", "1 654" -> "1654").
QString CleanRateText(const QString& answer);

// The newest stored dollar rate as "0.00000"; empty when none is stored.
QString LatestUsdRateText(Td& td);
// The same rate as a number; 0 when none is stored.
double LatestUsdRate(Td& td);

// A rate that moves more than this share away from the one it replaces is asked about.
inline constexpr double kRateJumpShare = 0.10;
// The question put before a stored rate of a day in `day`'s currency moves from `oldRate` to
// `newRate` by more than kRateJumpShare: both rates and what a price of 100 $ becomes.
// Empty when the move is smaller or there is nothing to compare with.
QString RateJumpQuestion(Currency day, double oldRate, double newRate);
// The same for the answer to the prompt for today's rate, against the newest stored rate.
QString TodayRateJumpQuestion(Td& td, const QDate& today, const QString& answer);

enum class TodayRateResult {
    Stored,      // today's rate replaced those from today on
    NotPositive, // zero or negative: refused, nothing changed
    NotANumber,  // nothing changed
    Failed       // the database refused; nothing changed
};

// Replaces the rates dated `today` or later by the answer's dollar rate, in one
// step: either both the removal and the new row are kept or neither. A rate is a
// positive number: zero and negatives would turn every leva amount to nothing or less.
TodayRateResult ReplaceRatesFrom(Td& td, const QDate& today, const QString& answer);

// "Курсът трябва да е положително число", the refusal of a zero or negative rate.
QString NotPositiveRateMessage();

// All rates, newest date first; the ones read before a failure (logged). Never throws.
QList<RateRow> LoadRates(Td& td);
// Stores a row's four columns by its id.
bool UpdateRate(Td& td, const RateRow& row);
bool DeleteRate(Td& td, int id);
