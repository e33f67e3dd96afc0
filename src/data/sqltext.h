#pragma once

#include <QDateTime>
#include <QString>

// The text without leading and trailing blanks and control characters.
QString TrimBlanksAndControls(const QString& text);

// Literals for SQL text. Every text value that reaches a statement goes through
// SqlQuote, so a stored text never holds an apostrophe, a tab or a line break.
QString SqlQuote(const QString& text);
// 'dd.mm.yyyy', or null (unquoted) for an invalid date.
QString SqlDate(const QDate& date);
QString SqlDate(const QDateTime& value);
// 'dd.mm.yyyy hh:nn:ss'
QString SqlDateTime(const QDateTime& value);
// 'yyyy-mm-dd hh:nn:ss'
QString SqlTimestamp(const QDateTime& value);

// Replaces a named placeholder (":ptype") by text, ignoring letter case.
QString ReplacePlaceholder(QString sql, const QString& name, const QString& value);
