/*
 * Checks that the program's date format and the C library's decimal separator match what it needs,
 * and builds the message shown when they do not. ShortDateFormat turns a strftime pattern into
 * day/month/year letters, and DateSeparator takes the first non-letter of that result. The
 * three-argument RegionalGateMessage compares these values against "dd.mm.yyyy", '.' and '.'.
 * PinRegionalFormats sets the C locale categories, and the no-argument gate reads the radix from
 * the locale as it stands, so it sees '.' once PinRegionalFormats has run.
 */
#include "app/regional.h"

#include "data/format.h"

#include <QStringList>

#include <clocale>
#include <langinfo.h>

namespace {

QString gateMessage(const QString& settingsPath, const QString& wanted)
{
    const QStringList lines = {
        QStringLiteral("За да ме разбереш, ще ти го кажа на български и няма да повтарям :"),
        QStringLiteral("Поради ред причини програмата не работи с твоите <bleep> регионални настройки. "),
        QStringLiteral(
            "Те се намират в Start -> Settings -> Control Panel -> Regional and Language Options -> Customize -> ") +
            settingsPath,
        QString(),
        QStringLiteral("Хайде сега да ги замениш ето така: "),
        wanted,
    };
    // Lines are joined with carriage returns, and the empty QString becomes a blank line between
    // the explanation and the wanted settings.
    return lines.join(QLatin1Char('\r'));
}

} // namespace

// Example: "%d.%m.%Y" gives "dd.mm.yyyy" and "%-d/%e" gives "dd/d". A '%' in last place is copied
// unchanged.
QString ShortDateFormat(const QString& f)
{
    QString out;
    for (qsizetype i = 0; i < f.size(); ++i) {
        // Plain characters, and a lone trailing '%', pass through as they are.
        if (f.at(i) != QLatin1Char('%') || i + 1 >= f.size()) {
            out += f.at(i);
            continue;
        }
        QChar c = f.at(++i);
        // Flags and widths of glibc ("%-d", "%Ey") change nothing the gate cares about.
        while ((c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('0') || c == QLatin1Char('E') ||
                c == QLatin1Char('O')) &&
               i + 1 < f.size())
            c = f.at(++i);
        switch (c.unicode()) {
        case 'd':
            out += QStringLiteral("dd");
            break;
        case 'e':
            out += QStringLiteral("d");
            break;
        case 'm':
            out += QStringLiteral("mm");
            break;
        case 'Y':
            out += QStringLiteral("yyyy");
            break;
        case 'y':
            out += QStringLiteral("yy");
            break;
        case 'b':
        case 'h':
            out += QStringLiteral("mmm");
            break;
        case 'B':
            out += QStringLiteral("mmmm");
            break;
        case 'D':
            out += QStringLiteral("mm/dd/yy");
            break;
        case 'F':
            out += QStringLiteral("yyyy-mm-dd");
            break;
        case 'a':
            out += QStringLiteral("ddd");
            break;
        case 'A':
            out += QStringLiteral("dddd");
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            // Unknown conversions become '?', which can never match "dd.mm.yyyy", so the gate
            // refuses them.
            out += QLatin1Char('?');
            break;
        }
    }
    return out;
}

QChar DateSeparator(const QString& shortDateFormat)
{
    // "dd.mm.yyyy" gives '.'; an empty or all-letter format gives a null QChar, which fails the
    // '.' check.
    for (const QChar c : shortDateFormat)
        if (!c.isLetter())
            return c;
    return QChar();
}

QString RegionalGateMessage(const QString& shortDateFormat, QChar dateSeparator, QChar decimalSeparator)
{
    // The comparison ignores case, so "dd.MM.yyyy" passes. The date is checked first, so at most
    // one message is returned.
    if (shortDateFormat.toLower() != QLatin1String("dd.mm.yyyy") || dateSeparator != QLatin1Char('.'))
        return gateMessage(
            QStringLiteral("Date "),
            QStringLiteral("Short Date Format [dd.MM.yyyy]  и  Date Separator [.]   /без квадратните скоби/"));
    if (decimalSeparator != QLatin1Char('.'))
        return gateMessage(QStringLiteral("Numbers "), QStringLiteral("Decimal symbol [.]   /без квадратните скоби/"));
    return QString();
}

void PinRegionalFormats()
{
    // A language named in the environment but not generated leaves the C locale; Qt then
    // wants UTF-8 for file names, which C.UTF-8 (always present) gives.
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_ALL, "C.UTF-8");
    // Runs after LC_ALL, so numbers use '.' whatever the user's locale is.
    std::setlocale(LC_NUMERIC, "C");
}

QString RegionalGateMessage()
{
    const QString format = ShortDatePattern();
    // RADIXCHAR comes from the current LC_NUMERIC. An empty result becomes a null QChar, which the
    // gate rejects.
    const QString radix = QString::fromLocal8Bit(nl_langinfo(RADIXCHAR));
    return RegionalGateMessage(format, DateSeparator(format), radix.isEmpty() ? QChar() : radix.at(0));
}
