#pragma once

#include <QDateTime>
#include <QString>

// Conversions between numbers, dates and text. The start-up gate guarantees the
// user's formats are "dd.mm.yyyy" and a decimal point, so one fixed set serves all.

// Number patterns with up to three sections "positive;negative;zero", e.g.
// "0.00;; " (zero shows as one blank) or "0.00 лв;; ". An empty negative section
// takes the positive one with a minus sign. Halves round away from zero.
QString FormatFloat(const QString& pattern, double value);
// The one formatter of number patterns that templates and edit boxes give: FormatFloat's
// pattern, where '0' before the point pads and '#' after the point drops a trailing zero:
// "0000000000" gives 0000000012, "0.##" gives 2 or 2.5.
QString FormatNumber(const QString& pattern, double value);

// The one date pattern of every conversion: "dd.MM.yyyy" (Qt's letters).
QString ShortDatePattern();
QString FormatDate(const QDate& date);          // dd.mm.yyyy
QString FormatDateTime(const QDateTime& value); // dd.mm.yyyy hh:nn:ss
QString FormatTime(const QTime& time);          // hh:nn:ss
// An invoice or note number as the papers print it: ten digits, leading zeros.
QString FormatInvoiceNumber(int number);
// A field of a comma-separated line: quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString& text);

// Pattern letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss; other text is
// copied. Day names are the program's own: short "Sun".."Sat", long "Нед", "Mon"..
QString FormatDateTimePattern(const QString& pattern, const QDateTime& value);

// The text of a database value as the lists and the configuration store show it.
QString VariantText(const QVariant& value);
// The value's own text; a null value of any type (a null number too) is no text.
QString NullableText(const QVariant& value);

// Reads "12.5", " 3 ", "-0.25"; false when the text is not a number.
bool ParseNumber(const QString& text, double* value);
// Reads "dd.mm.yyyy"; an invalid date when the text is not one.
QDate ParseDate(const QString& text);
