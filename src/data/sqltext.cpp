/*
 * Builds the pieces of SQL text the program assembles by hand: quoted text literals, date and time
 * literals, and placeholder substitution that ignores letter case. Each function works alone and
 * returns new text.
 */
#include "data/sqltext.h"

#include "data/format.h"

namespace {

// Any code unit at or below 0x20 counts, which is the space and every C0 control, but not a
// non-breaking space.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString SqlQuote(const QString& text)
{
    QString s = TrimBlanksAndControls(text);
    // An apostrophe becomes a double quote rather than being doubled, so it's is stored as it"s.
    s.replace(QLatin1Char('\''), QLatin1Char('"'));
    s.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString SqlDate(const QDate& date)
{
    // Day zero of the old calendar (30.12.1899) and earlier mean "no date".
    if (!date.isValid() || date <= QDate(1899, 12, 30))
        return QStringLiteral("null");
    return QLatin1Char('\'') + FormatDate(date) + QLatin1Char('\'');
}

QString SqlDate(const QDateTime& value)
{
    return SqlDate(value.isValid() ? value.date() : QDate());
}

QString SqlDateTime(const QDateTime& value)
{
    return QLatin1Char('\'') + FormatDateTime(value) + QLatin1Char('\'');
}

QString SqlTimestamp(const QDateTime& value)
{
    return QLatin1Char('\'') + value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

QString ReplacePlaceholder(QString sql, const QString& name, const QString& value)
{
    qsizetype pos = 0;
    while ((pos = sql.indexOf(name, pos, Qt::CaseInsensitive)) >= 0) {
        sql.replace(pos, name.size(), value);
        // Moving past the inserted value means a value that contains the name is not replaced
        // again.
        pos += value.size();
    }
    return sql;
}
