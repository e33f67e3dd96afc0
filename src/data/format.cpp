#include "data/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The decimal digits of |value| rounded to `decimals` places, half away from zero,
// taken from its 15 significant digits as a desk calculator would.
QString fixedDigits(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde±XX
    QString mantissa;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p != '.')
            mantissa.append(QLatin1Char(*p));
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // digits[i] has the weight 10^(exponent - i)
    const int keep = exponent + 1 + decimals; // digits to keep
    QString digits = mantissa;
    if (keep < 0)
        return QString::number(0.0, 'f', decimals);
    bool carry = false;
    if (keep < digits.size()) {
        carry = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
    }
    while (digits.size() < keep)
        digits.append(QLatin1Char('0'));
    for (int i = digits.size() - 1; carry && i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            carry = false;
        }
    }
    int intDigits = exponent + 1;
    if (carry) {
        digits.prepend(QLatin1Char('1'));
        ++intDigits;
    }
    QString intPart = intDigits > 0 ? digits.left(intDigits) : QStringLiteral("0");
    QString frac = intDigits > 0 ? digits.mid(intDigits) : QString(-intDigits, QLatin1Char('0')) + digits;
    frac = frac.left(decimals);
    while (frac.size() < decimals)
        frac.append(QLatin1Char('0'));
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    return decimals > 0 ? intPart + QLatin1Char('.') + frac : intPart;
}

QString formatSection(const QString& section, double absValue, bool negative)
{
    const qsizetype start = section.indexOf(QRegularExpression(QStringLiteral("[0#]")));
    if (start < 0)
        return section;
    qsizetype end = start;
    int decimals = 0;
    bool afterPoint = false;
    while (end < section.size()) {
        const QChar c = section.at(end);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint)
                ++decimals;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
        ++end;
    }
    QString number = fixedDigits(absValue, decimals);
    if (negative && number != QString::number(0.0, 'f', decimals))
        number.prepend(QLatin1Char('-'));
    return section.left(start) + number + section.mid(end);
}

const QString kShortDays[7] = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                               QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                               QStringLiteral("Sat")};
const QString kLongDays[7] = {QStringLiteral("Нед"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                              QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                              QStringLiteral("Sat")};

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    const QStringList sections = pattern.split(QLatin1Char(';'));
    if (value == 0.0 && sections.size() >= 3)
        return sections.at(2);
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatSection(sections.at(1), -value, false);
    return formatSection(sections.at(0), std::fabs(value), value < 0);
}

QString FormatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString FormatTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString FormatDateTime(const QDateTime& value)
{
    return value.isValid() ? FormatDate(value.date()) + QLatin1Char(' ') + FormatTime(value.time()) : QString();
}

QString FormatDateTimePattern(const QString& pattern, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i).toLower();
        qsizetype n = 0;
        if (c == QLatin1Char('d')) {
            n = run(c);
            const int dow = date.dayOfWeek() % 7; // Sunday 0
            if (n >= 4)
                out += kLongDays[dow], n = 4;
            else if (n == 3)
                out += kShortDays[dow];
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) : QString::number(date.month());
        } else if (c == QLatin1Char('y')) {
            n = run(c);
            out += n >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s')) {
            n = std::min<qsizetype>(run(c), 2);
            const int v = c == QLatin1Char('h') ? time.hour() : c == QLatin1Char('n') ? time.minute() : time.second();
            out += n == 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
        } else {
            out += pattern.at(i);
            n = 1;
        }
        i += n;
    }
    return out;
}

QString VariantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return FormatDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time stamp at midnight reads as its date alone.
        return dt.time() == QTime(0, 0) ? FormatDate(dt.date()) : FormatDateTime(dt);
    }
    case QMetaType::QTime:
        return FormatTime(value.toTime());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

bool ParseNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

QDate ParseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}
