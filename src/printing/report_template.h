#pragma once

// Report templates: HTML (the subset QTextDocument lays out) with mustache tags.
//
// What a template sees (the full guide with examples is templates/README.md):
//   {{frxMaster.DOCNUM}}          a field of the master record, formatted for display
//   {{#frxDetail}} … {{/frxDetail}}  once per detail row; inside, {{NAME}}, {{KTQTY}}, {{_LINE}}
//   {{^frxDetail}} … {{/frxDetail}}  only when there are no detail rows
//   {{who1}} … {{who9}}, {{who0}}  the company texts
//   {{#slovom}}{{frxMaster._ALL}}{{/slovom}}   the amount in words ("хиляда и двеста лева")
//   {{watermark}}                 0 plain, 1 ОРИГИНАЛ, 2 КОПИЕ; {{watermarkText}} the word itself;
//   {{#watermark1}} … {{/watermark1}} only in the ОРИГИНАЛ print (watermark0, watermark2 alike)
//   {{#format}}0000000000|{{frxMaster.NINV}}{{/format}}   a number with a FormatFloat pattern
//                                 ('0' a digit always shown, '#' one shown when not zero)
//   {{#formatdate}}dd.mm.yyyy hh:nn|{{frxMaster._RAW.D1}}{{/formatdate}}   a date with a pattern
//   {{date}}                      today, dd.mm.yyyy
//
// Display of a field: text as stored; integers in decimal; other numbers with two decimals
// ("1200.00", no thousands separator; the item columns KTQTY, KTPRC, KTRAT, KTBGL show a zero
// as a blank); dates and date-times as dd.mm.yyyy; null as nothing. Every value is escaped
// as HTML, so "<" and "&" print as written. A field that is null or empty text is false in a
// section: {{#frxMaster.CUST_EGN}}ЕГН {{frxMaster.CUST_EGN}}{{/frxMaster.CUST_EGN}}.
// Each record also has _RAW with the unformatted values (numbers in full with a point,
// dates yyyy-mm-dd, date-times yyyy-mm-ddThh:mm:ss) for the format lambdas.
//
// Pictures: an <img> whose name or id is "picture1" or "picture11" shows the program's
// picture file when it exists; an <img> with an empty src shows nothing.

#include "printing/report_data.h"

#include <QByteArray>
#include <QString>

// Fills the template with the data. On a template error the result is empty and *error
// says why.
QString FillTemplate(const QString& templateText, const ReportData& data, int watermarkMode, QString* error = nullptr);

// Whether the template parses; *error says why not.
bool CheckTemplate(const QString& templateText, QString* error = nullptr);

// The stored bytes of a template as its text; false when they are no template of this
// program (not UTF-8 text, an XML report of another engine, or mustache that does not parse).
bool DecodeTemplate(const QByteArray& bytes, QString* text);

QString EscapeHtml(const QString& text);

// A value as a template shows it, with an optional FormatFloat pattern for numbers.
QString DisplayValue(const QVariant& value, const QString& numberPattern = {});
// A value unformatted (see _RAW above).
QString RawValue(const QVariant& value);
