/*
 * Stores and checks dollar exchange rates in the RATIO table. A typed answer is cleaned by
 * CleanRateText, must match the plain number form in parseRate, and then goes through ParseNumber.
 * ReplaceRatesFrom swaps every row from today on for one new row inside one transaction.
 * RateJumpQuestion asks before a rate moves by more than kRateJumpShare, measured against the base
 * that LatestUsdRate reads. Numbers are put into the SQL text by sqlNumber, and a null value
 * becomes SQL null.
 */
#include "rates/rates.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/log.h"
#include "data/sqltext.h"
#include "data/td.h"

#include <QRegularExpression>

#include <cmath>

namespace {

bool parseRate(const QString& text, double* value)
{
    // Only an optional sign, digits with at most one point, and an optional exponent pass, for
    // example "1.6543", ".5" or "2e3"; "1.2.3" or text with letters fails before ParseNumber is
    // reached.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch() && ParseNumber(text, value);
}

QString sqlNumber(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    // The shortest round-trip form writes the exact double into the statement text.
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString CleanRateText(const QString& answer)
{
    QString text = answer.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    return text;
}

QString RateJumpQuestion(Currency day, double oldRate, double newRate)
{
    // A zero base, which LatestUsdRate returns when nothing is stored, or a non-positive new rate
    // gives no question; the negated comparisons also reject NaN.
    if (!(oldRate > 0) || !(newRate > 0))
        return QString();
    // Example: an old rate of 1.65 and a new one of 1.85 give a change of about 0.121, which is
    // above 0.10, so the question is asked and shows "12.1 % по-висок".
    const double change = newRate / oldRate - 1;
    if (std::abs(change) <= kRateJumpShare)
        return QString();
    // What one price becomes says more than the rate: 100 $ in the home currency.
    constexpr double kSample = 100;
    const auto homePrice = [day](double rate) { return static_cast<double>(HomePerDollar(day, rate) * kSample); };
    // Lines without a closing full stop: "лв." ends a line by itself.
    return QStringLiteral("Досегашен курс: %1\n"
                          "Нов курс: %2 (с %3 % %4)\n"
                          "Стока за %5 $: %6 вместо %7\n"
                          "Да се запише ли новият курс?")
        .arg(RateText(day, oldRate), RateText(day, newRate), FormatFloat(QStringLiteral("0.0"), std::abs(change) * 100),
             change > 0 ? QStringLiteral("по-висок") : QStringLiteral("по-нисък"),
             FormatFloat(QStringLiteral("0.00"), kSample), MoneyText(day, RoundIn(day, homePrice(newRate))),
             MoneyText(day, RoundIn(day, homePrice(oldRate))));
}

QString TodayRateJumpQuestion(Td& td, const QDate& today, const QString& answer)
{
    double rate = 0;
    if (!parseRate(CleanRateText(answer), &rate))
        return QString();
    return RateJumpQuestion(HomeCurrencyAt(td, today), LatestUsdRate(td), rate);
}

double LatestUsdRate(Td& td)
{
    try {
        // Once the euro is in force, a leva rate of before is no answer to offer.
        const QDate since = EuroSince(td);
        // Before the euro date the whole table is searched; from that date on, only rows dated on
        // or after it count.
        const QString bound =
            QDate::currentDate() >= since ? QStringLiteral(" WHERE RDATE >= ") + SqlDate(since) : QString();
        // With FIRST 1 and descending dates the newest row wins, and a null value converts to 0.
        return td.QueryValue(QStringLiteral("SELECT FIRST 1 RUSD FROM RATIO%1 ORDER BY RDATE DESC").arg(bound))
            .toDouble();
    } catch (const std::exception& e) {
        // Any failure is logged and reads as 0, the same as no stored rate.
        LogError(QStringLiteral("newest rate"), e);
        return 0;
    }
}

QString LatestUsdRateText(Td& td)
{
    const double rate = LatestUsdRate(td);
    // Zero is the "nothing stored" marker from LatestUsdRate, so it becomes empty text and not
    // "0.00000".
    return rate == 0 ? QString() : FormatFloat(QStringLiteral("0.00000"), rate);
}

TodayRateResult ReplaceRatesFrom(Td& td, const QDate& today, const QString& answer)
{
    double rate = 0;
    if (!parseRate(CleanRateText(answer), &rate))
        return TodayRateResult::NotANumber;
    // "0" and "-1" pass parseRate, so the sign is checked here before anything is deleted.
    if (!(rate > 0))
        return TodayRateResult::NotPositive;
    // Rows dated after today are removed as well, so the new row is the newest after a Stored
    // result.
    const QString removal = QStringLiteral("DELETE FROM RATIO WHERE RDATE>=") + SqlDate(today);
    const QString insert =
        QStringLiteral("INSERT INTO RATIO (RDATE,RUSD) VALUES (%1,%2)").arg(SqlDate(today), sqlNumber(rate));
    // The removal must not stay without its replacement: one commit for both.
    QString failed;
    fb::TransactionGuard work(td.db, fb::TransactionGuard::End::Retaining);
    try {
        td.commitRetaining();
        // failed names the statement in progress so the log shows which one broke; it is cleared
        // before the commit, so a failing commit logs "COMMIT".
        failed = removal;
        td.db.execute(removal);
        failed = insert;
        td.db.execute(insert);
        failed.clear();
        work.commit();
    } catch (const std::exception&) {
        WriteLog(failed.isEmpty() ? QStringLiteral("COMMIT") : failed);
        return TodayRateResult::Failed; // the guard rolls back
    }
    return TodayRateResult::Stored;
}

QString NotPositiveRateMessage()
{
    return QStringLiteral("Курсът трябва да е положително число");
}

QList<RateRow> LoadRates(Td& td)
{
    QList<RateRow> rows;
    try {
        td.commitRetaining();
        fb::Cursor cursor = td.db.query(QStringLiteral("SELECT ID,RDATE,RUSD,REUR FROM RATIO ORDER BY RDATE DESC"));
        while (cursor.next())
            rows.append({cursor.value(0).toInt(), cursor.value(1).toDate(), cursor.value(2), cursor.value(3)});
        cursor.close();
        td.commitRetaining();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("rates"), e);
    }
    return rows;
}

bool UpdateRate(Td& td, const RateRow& row)
{
    // All four columns are rewritten, so a caller must pass the unchanged euro value along with
    // the new dollar value.
    return td.ExecSql(QStringLiteral("UPDATE RATIO SET RDATE=%1, RUSD=%2, REUR=%3 WHERE ID=%4")
                          .arg(SqlDate(row.date), sqlNumber(row.usd), sqlNumber(row.eur), QString::number(row.id)),
                      true);
}

bool DeleteRate(Td& td, int id)
{
    return td.ExecSql(QStringLiteral("DELETE FROM RATIO WHERE ID=") + QString::number(id), true);
}
