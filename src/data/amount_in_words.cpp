#include "data/amount_in_words.h"

#include "data/format.h"

#include <QLocale>
#include <QStringView>

#include <cmath>
#include <utility>

namespace {

constexpr QStringView UNITS[] = {u"нула", u"един", u"два",   u"три",  u"четири",
                                 u"пет",  u"шест", u"седем", u"осем", u"девет"};

// Indexed by the units digit of a number whose tens digit is 1.
constexpr QStringView TEENS[] = {u"десет",      u"единадесет",  u"дванадесет",   u"тринадесет",  u"четиринадесет",
                                 u"петнадесет", u"шестнадесет", u"седемнадесет", u"осемнадесет", u"деветнадесет"};

// Indexed by the tens digit directly; 0 and 1 never reach this table.
constexpr QStringView TENS[] = {u"",         u"",          u"двадесет",   u"тридесет",  u"четиридесет",
                                u"петдесет", u"шестдесет", u"седемдесет", u"осемдесет", u"деветдесет"};

constexpr QStringView HUNDREDS[] = {u"",          u"сто",        u"двеста",      u"триста",     u"четиристотин",
                                    u"петстотин", u"шестстотин", u"седемстотин", u"осемстотин", u"деветстотин"};

// SCALE[group][form]. Forms 0-2 carry the spoken units digit themselves, since "една"/"две"
// agree with "хиляди" while "един"/"два" agree with the masculine scales:
// 0: units 1 after hundreds or tens, 1: the group is exactly 1, 2: units 2, 3: all others.
constexpr QStringView SCALE[][4] = {
    {u"", u"", u"", u""},
    {u"една хиляди", u"хиляда", u"две хиляди", u"хиляди"},
    {u"един милиона", u"един милион", u"два милиона", u"милиона"},
    {u"един милиарда", u"един милиард", u"два милиарда", u"милиарда"},
    {u"един трилиона", u"един трилион", u"два трилиона", u"трилиона"},
};

constexpr int maxGroup = 4;

// Five groups of three digits are all the scale words can name.
constexpr double limit = 1e15;

// The units of the lowest group in the neuter, as "евро" takes them: "едно", "две".
QString neuterUnits(QString words, qulonglong whole)
{
    if (whole % 100 / 10 == 1)
        return words;
    if (whole % 10 == 1 && words.endsWith(u"един"))
        words.replace(words.size() - 4, 4, QStringLiteral("едно"));
    else if (whole % 10 == 2 && words.endsWith(u"два"))
        words.replace(words.size() - 3, 3, QStringLiteral("две"));
    return words;
}

QString amountWords(double amount, bool euro)
{
    if (std::isnan(amount))
        return QStringLiteral("невалидна сума");
    if (std::fabs(amount) >= limit) // also infinities
        return QStringLiteral("сумата е извън обхвата");

    // The stotinki are the fraction x 100 written with the program's number format: rounded
    // to the nearest integer, halves away from zero, as the decimal figure reads (2.675 gives
    // 68 although its double is a hair below 2.675).
    const long double magnitude = std::fabs(static_cast<long double>(amount));
    long double leva = std::trunc(magnitude);
    long long stotinki =
        FormatFloat(QStringLiteral("0"), static_cast<double>((magnitude - leva) * 100.0L)).toLongLong();
    if (stotinki == 100) {
        // Only for amounts not yet rounded to stotinki; "100 ст." would read as a typo.
        leva += 1;
        stotinki = 0;
    }

    const qulonglong whole = static_cast<qulonglong>(leva);
    QString words = IntegerInWords(QString::number(whole));
    if (euro) {
        words = neuterUnits(std::move(words), whole);
        words += u" евро";
        if (stotinki > 0)
            words += QStringLiteral(" и %1 %2")
                         .arg(QStringLiteral("%1").arg(stotinki, 2, 10, QLatin1Char('0')),
                              stotinki == 1 ? QStringLiteral("цент") : QStringLiteral("цента"));
    } else {
        words += u" лева";
        if (stotinki > 0)
            words += QStringLiteral(" и %1 ст.").arg(stotinki, 2, 10, QLatin1Char('0'));
    }
    // A negative amount that rounds to nothing is plain zero, not "минус нула".
    if (amount < 0 && (leva > 0 || stotinki > 0))
        words.prepend(u"минус ");
    return words;
}

} // namespace

QString AmountInWords(double amount)
{
    return amountWords(amount, false);
}

QString AmountInWordsEuro(double amount)
{
    return amountWords(amount, true);
}

QString IntegerInWords(const QString& digits)
{
    const QString text = digits.trimmed();
    if (text.isEmpty())
        return {};

    // The program's fixed number format: a point, no group separators, whatever the user's locale.
    QLocale fixedFormat = QLocale::c();
    fixedFormat.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = fixedFormat.toDouble(text, &ok);
    if (!ok || std::isnan(value))
        return QStringLiteral("невалидно число");
    const double whole = std::trunc(value);
    if (std::fabs(whole) >= limit)
        return QStringLiteral("числото е извън обхвата");
    if (whole == 0)
        return UNITS[0].toString();
    if (whole < 0)
        return IntegerInWords(QString::number(static_cast<qulonglong>(-whole))).prepend(u"минус ");

    QString padded = QString::number(static_cast<qulonglong>(whole));
    padded.prepend(QString((3 - padded.size() % 3) % 3, QLatin1Char('0')));
    const int topGroup = int(padded.size() / 3) - 1;
    const auto digitAt = [&padded](qsizetype i) { return padded.at(i).digitValue(); };

    // From the lowest group up: each group needs to know whether anything follows it.
    QString result;
    for (int group = 0; group <= topGroup; ++group) {
        const qsizetype at = padded.size() - 3 * (group + 1);
        result.prepend(TriadInWords(digitAt(at), digitAt(at + 1), digitAt(at + 2), group, result, topGroup));
    }
    return result;
}

QString TriadInWords(int hundreds, int tens, int units, int group, const QString& lower, int topGroup)
{
    const auto isDigit = [](int d) { return d >= 0 && d <= 9; };
    if (!isDigit(hundreds) || !isDigit(tens) || !isDigit(units) || group < 0 || group > maxGroup)
        return {};
    if (hundreds == 0 && tens == 0 && units == 0)
        return {};

    // In a higher group, units 1 and 2 are said by the scale word with the right gender.
    const bool unitsInScale = group > 0 && (units == 1 || units == 2);

    QString words;
    if (hundreds > 0 && tens == 0 && units == 0) {
        words += HUNDREDS[hundreds];
        if (group > 0) {
            words += u' ';
            words += SCALE[group][3];
        }
    } else {
        if (hundreds > 0) {
            words += HUNDREDS[hundreds];
            // Bulgarian puts "и" before the last word only: "сто и пет", "сто двадесет и пет".
            words += (tens > 1 && units > 0) ? u" " : u" и ";
        }

        if (tens == 0) {
            if (group == 0 || units > 2)
                words += UNITS[units];
        } else if (tens == 1) {
            words += TEENS[units];
        } else {
            words += TENS[tens];
            if (units > 0) {
                words += u" и ";
                if (!unitsInScale)
                    words += UNITS[units];
            }
        }

        if (group > 0) {
            if (unitsInScale && tens != 1) {
                const bool alone = hundreds == 0 && tens == 0;
                words += SCALE[group][alone || units == 2 ? units : 0];
            } else {
                words += u' ';
                words += SCALE[group][3];
            }
        }
    }

    if (!lower.isEmpty()) {
        words += u' ';
    } else if (group < topGroup) {
        // Only the lowest spoken group is joined with "и", and not when hundreds are followed
        // by more words: "хиляда и сто", "хиляда и двадесет и пет", "хиляда сто и пет".
        const bool hundredsOnly = hundreds > 0 && tens == 0 && units == 0;
        const bool noHundreds = hundreds == 0;
        if (hundredsOnly || noHundreds)
            words.prepend(u"и ");
    }
    return words;
}
