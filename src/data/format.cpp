#include "data/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The decimal digits of |value| rounded to `decimals` places, half away from zero,
// taken from its 15 significant digits as a desk calculator would.
QString fixedDigits(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde±XX
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    const int exponent = *p ? std::atoi(p + 1) : 0;
    // digits[i] has the weight 10^(exponent - i)
    const int keep = exponent + 1 + decimals; // digits to keep
    if (keep < 0)
        return QString::number(0.0, 'f', decimals);
    bool carry = false;
    if (keep < int(digits.size())) {
        carry = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
    }
    if (int(digits.size()) < keep)
        digits.append(size_t(keep) - digits.size(), '0');
    for (int i = int(digits.size()) - 1; carry && i >= 0; --i) {
        if (digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
        } else {
            ++digits[size_t(i)];
            carry = false;
        }
    }
    int intDigits = exponent + 1;
    if (carry) {
        digits.insert(digits.begin(), '1');
        ++intDigits;
    }
    std::string intPart = intDigits > 0 ? digits.substr(0, size_t(intDigits)) : std::string("0");
    std::string frac = intDigits > 0
                           ? (size_t(intDigits) < digits.size() ? digits.substr(size_t(intDigits)) : std::string())
                           : std::string(size_t(-intDigits), '0') + digits;
    if (int(frac.size()) > decimals)
        frac.resize(size_t(decimals));
    if (int(frac.size()) < decimals)
        frac.append(size_t(decimals) - frac.size(), '0');
    const size_t firstNonZero = intPart.find_first_not_of('0');
    intPart.erase(0,
                  std::min(firstNonZero == std::string::npos ? intPart.size() - 1 : firstNonZero, intPart.size() - 1));
    if (decimals > 0)
        intPart += '.' + frac;
    return QString::fromLatin1(intPart.data(), qsizetype(intPart.size()));
}

QString formatSection(const QString& section, double absValue, bool negative)
{
    qsizetype start = 0;
    while (start < section.size() && section.at(start) != QLatin1Char('0') && section.at(start) != QLatin1Char('#'))
        ++start;
    if (start == section.size())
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

QString ShortDatePattern()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString FormatNumber(const QString& pattern, double value)
{
    const QStringList sections = pattern.split(QLatin1Char(';'));
    QString section = sections.at(0);
    bool negative = value < 0;
    if (value == 0.0 && sections.size() >= 3)
        return sections.at(2);
    if (negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        negative = false;
    }
    qsizetype start = 0;
    while (start < section.size() && section.at(start) != QLatin1Char('0') && section.at(start) != QLatin1Char('#'))
        ++start;
    if (start == section.size())
        return section;
    qsizetype end = start;
    int intZeros = 0, decimals = 0, optional = 0;
    bool afterPoint = false;
    for (; end < section.size(); ++end) {
        const QChar c = section.at(end);
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char('0')) {
            afterPoint ? ++decimals : ++intZeros;
        } else if (c == QLatin1Char('#')) {
            if (afterPoint) {
                ++decimals;
                ++optional;
            }
        } else {
            break;
        }
    }
    QString number =
        FormatFloat(decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0"),
                    std::fabs(value));
    for (int i = 0; i < optional && number.endsWith(QLatin1Char('0')); ++i)
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    const qsizetype intDigits = point < 0 ? number.size() : point;
    if (intDigits < intZeros)
        number.prepend(QString(intZeros - intDigits, QLatin1Char('0')));
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    if (negative && number.contains(nonZeroDigit))
        number.prepend(QLatin1Char('-'));
    return section.left(start) + number + section.mid(end);
}

// Lists write thousands of dates and times at a time: the fixed patterns are written digit
// by digit, which is many times cheaper than QDate::toString reading a pattern each time.
QString FormatDate(const QDate& date)
{
    if (!date.isValid())
        return QString();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return date.toString(ShortDatePattern());
    const char16_t text[10] = {
        char16_t(u'0' + day / 10),    char16_t(u'0' + day % 10),        u'.',
        char16_t(u'0' + month / 10),  char16_t(u'0' + month % 10),      u'.',
        char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
        char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString FormatTime(const QTime& time)
{
    if (!time.isValid())
        return QString();
    const int h = time.hour();
    const int m = time.minute();
    const int s = time.second();
    const char16_t text[8] = {char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':',
                              char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u':',
                              char16_t(u'0' + s / 10), char16_t(u'0' + s % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 8);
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
                out += n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                              : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                          : QString::number(date.month());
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

QString NullableText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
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
    case QMetaType::Int:
        return QString::number(value.toInt()); // as toString, without its general conversion
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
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
    return QDate::fromString(text.trimmed(), ShortDatePattern());
}

QString FormatInvoiceNumber(int number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
