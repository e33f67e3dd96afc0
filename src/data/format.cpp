/*
 * Formats numbers, dates and times as text in fixed patterns and parses numbers and dates back.
 * FormatFloat picks a section of a "positive;negative;zero" pattern. formatSection renders that
 * section's run of 0 and # placeholders through fixedDigits, which rounds from 15 significant
 * digits half away from zero. FormatNumber builds on FormatFloat to drop optional '#' decimals and
 * to pad integer digits. Dates are written digit by digit as dd.MM.yyyy and times as hh:mm:ss.
 * FormatDateTimePattern handles free patterns, and VariantText chooses a form by the value's type.
 */
#include "data/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The decimal digits of |value| rounded to `decimals` places, half away from zero,
// taken from its 15 significant digits as a desk calculator would.
QString fixedDigits(double value, int decimals)
{
    // The same digits as printf's "%.14e" gives, several times faster (lists format
    // thousands of numbers at a time).
    char buf[64];
    // Fourteen digits after the point in scientific form make 15 significant digits. One byte of
    // the buffer is kept back for the terminator written next.
    const std::to_chars_result written =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    *written.ptr = '\0';
    // buf: d.dddddddddddddde±XX
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    // The exponent follows the 'e', sign included.
    const int exponent = *p ? std::atoi(p + 1) : 0;
    // digits[i] has the weight 10^(exponent - i)
    const int keep = exponent + 1 + decimals; // digits to keep
    // Example: 0.0004 with 2 decimals has exponent -4, so keep is -1, and the result is "0.00"
    // without any rounding.
    if (keep < 0)
        return QString::number(0.0, 'f', decimals);
    bool carry = false;
    if (keep < int(digits.size())) {
        // Only the first dropped digit decides, and the value is absolute, so a 5 rounds away from
        // zero. Example: 1234.5678 with 2 decimals keeps "123456", sees the 7, and gives
        // "1234.57".
        carry = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
    }
    if (int(digits.size()) < keep)
        digits.append(size_t(keep) - digits.size(), '0');
    // The carry runs through trailing 9s. Example: 9.995 with 2 decimals turns "999" into "000"
    // with the carry left over.
    for (int i = int(digits.size()) - 1; carry && i >= 0; --i) {
        if (digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
        } else {
            ++digits[size_t(i)];
            carry = false;
        }
    }
    int intDigits = exponent + 1;
    // A carry past the first digit adds a leading 1: 9.995 becomes "10.00". For 0.005 the kept
    // digits are empty, and the carry alone gives "0.01".
    if (carry) {
        digits.insert(digits.begin(), '1');
        ++intDigits;
    }
    std::string intPart = intDigits > 0 ? digits.substr(0, size_t(intDigits)) : std::string("0");
    // When no digit is in the integer part, the fraction starts with -intDigits zeros before the
    // kept digits.
    std::string frac = intDigits > 0
                           ? (size_t(intDigits) < digits.size() ? digits.substr(size_t(intDigits)) : std::string())
                           : std::string(size_t(-intDigits), '0') + digits;
    if (int(frac.size()) > decimals)
        frac.resize(size_t(decimals));
    if (int(frac.size()) < decimals)
        frac.append(size_t(decimals) - frac.size(), '0');
    // Leading zeros are stripped, but at least one integer digit always stays.
    const size_t firstNonZero = intPart.find_first_not_of('0');
    intPart.erase(0,
                  std::min(firstNonZero == std::string::npos ? intPart.size() - 1 : firstNonZero, intPart.size() - 1));
    if (decimals > 0)
        intPart += '.' + frac;
    // The text is only ASCII digits and a point, so Latin-1 holds it.
    return QString::fromLatin1(intPart.data(), qsizetype(intPart.size()));
}

QString formatSection(QStringView section, double absValue, bool negative)
{
    // Text before the first placeholder is kept as a prefix. A section with no placeholder is
    // returned as it stands.
    qsizetype start = 0;
    while (start < section.size() && section.at(start) != QLatin1Char('0') && section.at(start) != QLatin1Char('#'))
        ++start;
    if (start == section.size())
        return section.toString();
    qsizetype end = start;
    int decimals = 0;
    bool afterPoint = false;
    // '0' and '#' count alike here. Only the first '.' counts; any other character, or a second
    // '.', ends the run.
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
    const QString number = fixedDigits(absValue, decimals);
    // A value that rounds to zero shows no sign.
    negative = negative && std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c > u'0' && c <= u'9'; });
    // A section that is only placeholders returns the bare digits.
    if (!negative && start == 0 && end == section.size())
        return number;
    QString text;
    text.reserve(section.size() + number.size() + 1);
    text.append(section.left(start));
    if (negative)
        text.append(QLatin1Char('-'));
    text.append(number);
    // Text after the run is appended as a suffix.
    text.append(section.mid(end));
    return text;
}

// Section `index` of a pattern "positive;negative;zero"; false when the pattern has none.
bool patternSection(QStringView pattern, int index, QStringView* section)
{
    qsizetype from = 0;
    for (int i = 0; i < index; ++i) {
        // Skips `index` semicolons. The section runs to the next ';' or to the end.
        const qsizetype semicolon = pattern.indexOf(u';', from);
        if (semicolon < 0)
            return false;
        from = semicolon + 1;
    }
    const qsizetype to = pattern.indexOf(u';', from);
    *section = pattern.mid(from, to < 0 ? -1 : to - from);
    return true;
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
    QStringView section;
    // The zero section is used only when the pattern has a third section.
    if (value == 0.0 && patternSection(pattern, 2, &section))
        return section.toString();
    // A non-empty negative section is filled with the absolute value and gets no minus. An empty
    // one falls back to the first section with a minus.
    if (value < 0 && patternSection(pattern, 1, &section) && !section.isEmpty())
        return formatSection(section, -value, false);
    // Section 0 always exists, so the return value is not needed.
    patternSection(pattern, 0, &section);
    return formatSection(section, std::fabs(value), value < 0);
}

QString ShortDatePattern()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString FormatNumber(const QString& pattern, double value)
{
    // A zero value with three sections returns the third section, and a non-empty second section
    // shows a negative value without its minus.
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
    // Unlike formatSection, '0' before the point sets a minimum number of integer digits, and '#'
    // after it is a decimal that may be dropped. Example: "00.0#" with 3.1 formats "3.10", chops
    // to "3.1", and pads to "03.1".
    int intZeros = 0, decimals = 0, optional = 0;
    bool afterPoint = false;
    for (; end < section.size(); ++end) {
        const QChar c = section.at(end);
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char('0')) {
            // A '#' before the point counts for nothing.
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
    // At most `optional` trailing zeros are chopped, so the '0' decimals always stay.
    for (int i = 0; i < optional && number.endsWith(QLatin1Char('0')); ++i)
        number.chop(1);
    // When every decimal was optional and dropped, the point goes too: "5." becomes "5".
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    const qsizetype intDigits = point < 0 ? number.size() : point;
    if (intDigits < intZeros)
        number.prepend(QString(intZeros - intDigits, QLatin1Char('0')));
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    // A value that prints as all zeros gets no minus.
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
    // Years outside 1 to 9999 do not fit four digits and go through QDate::toString.
    if (year < 1 || year > 9999)
        return date.toString(ShortDatePattern());
    // The same layout as ShortDatePattern.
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
    // hh:mm:ss with two digits each, from the 24-hour clock.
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
        // Counts the run of the same letter, ignoring case, from position i.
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
            // dayOfWeek runs from Monday 1 to Sunday 7, so % 7 puts Sunday at index 0 of the name
            // arrays.
            const int dow = date.dayOfWeek() % 7; // Sunday 0
            // Four or more d's give the long name but use only four letters, so "ddddd" is the
            // long name followed by a day number.
            if (n >= 4)
                out += kLongDays[dow], n = 4;
            else if (n == 3)
                out += kShortDays[dow];
            else
                out += n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                              : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            // m is always the month, and n is the minute. A run longer than two is read in pieces
            // of at most two letters.
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                          : QString::number(date.month());
        } else if (c == QLatin1Char('y')) {
            n = run(c);
            // Three or more y's give a four-digit year; one or two give the last two digits.
            out += n >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s')) {
            n = std::min<qsizetype>(run(c), 2);
            const int v = c == QLatin1Char('h') ? time.hour() : c == QLatin1Char('n') ? time.minute() : time.second();
            out += n == 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
        } else {
            // Any other character is copied as it stands.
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
    // Invalid and null values both give empty text.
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
        // Fifteen significant digits in the 'g' form, so no fixed decimals are added.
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
    // The C locale takes '.' as the decimal point. `value` is left alone on failure and may be
    // null.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

QDate ParseDate(const QString& text)
{
    // Text that does not match dd.MM.yyyy gives an invalid QDate.
    return QDate::fromString(text.trimmed(), ShortDatePattern());
}

QString FormatInvoiceNumber(int number)
{
    // Zero-padded to ten digits: 42 becomes "0000000042".
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

QString CsvField(const QString& text)
{
    // Only text with a comma, quote, CR or LF is quoted.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
