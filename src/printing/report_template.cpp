/*
 * Turns a template and a paper's data into HTML through the kainjow mustache library. FillTemplate
 * first swaps the template's leva words for the paper's currency. It then renders against a
 * context from buildContext: the master record and each detail row as objects of display values
 * plus a _RAW object, the company texts, watermark flags and word, today's date, and the slovom,
 * format and formatdate lambdas. Every tag value passes through EscapeHtml as the custom escape.
 * DecodeTemplate and CheckTemplate decide whether stored bytes make a usable template before it is
 * filled.
 */
#include "printing/report_template.h"

#include "data/amount_in_words.h"
#include "data/currency.h"
#include "data/format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <kainjow/mustache.hpp>

#include <cmath>

namespace mu = kainjow::mustache;

namespace {

// Mustache works on std::string; toStdString encodes UTF-8 and fromStdString decodes it, so text
// round-trips.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Empty values are false, so a template can test them with a section.
mu::data textData(const QString& text)
{
    return text.isEmpty() ? mu::data(false) : mu::data(utf8(text));
}

// names and values are parallel lists indexed together, so values needs an entry for every name.
// Each field gets its display text, using the record's number pattern for that name when one is
// set, and _RAW holds the same names with RawValue.
mu::data recordData(const ReportRecord& record)
{
    mu::data fields(mu::data::type::object);
    mu::data raw(mu::data::type::object);
    for (qsizetype i = 0; i < record.names.size(); ++i) {
        const QString& name = record.names.at(i);
        const QVariant& value = record.values.at(i);
        fields.set(utf8(name), textData(DisplayValue(value, record.formats.value(name))));
        raw.set(utf8(name), textData(RawValue(value)));
    }
    fields.set("_RAW", raw);
    return fields;
}

// The section's text rendered, split at its first '|' into the pattern and the value.
bool splitPatternValue(const std::string& section, const mu::renderer& render, QString* pattern, QString* value)
{
    // The section is rendered before splitting, so the value's tag is already filled: "0000|{{x}}"
    // with x = 42 gives the pattern "0000" and the value "42". Only the value is trimmed.
    const QString text = fromUtf8(render(section));
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    *pattern = text.left(bar);
    *value = text.mid(bar + 1).trimmed();
    return true;
}

// Tries an ISO date-time, then an ISO date, then ParseDate on the first ten characters; gives an
// invalid QDateTime when none of them parse.
QDateTime parseDateTime(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return dt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    const QDate local = ParseDate(text.left(10));
    return local.isValid() ? QDateTime(local, QTime(0, 0)) : QDateTime();
}

// The currency a paper's amounts are in: the document's, leva for everything else.
Currency paperCurrency(const ReportData& data)
{
    return CurrencyFromCode(data.master.value(QStringLiteral("CURR")));
}

// Templates were written when every amount was in leva; a euro paper says euro where they
// say leva. Only the template's own words change, never the data filled in.
QString withCurrencyLabels(const QString& templateText, Currency currency)
{
    if (currency == Currency::Leva)
        return templateText;
    // Plain replacement over the whole template before it is parsed, so the words change wherever
    // they appear, in tags as well as in text.
    QString text = templateText;
    text.replace(QStringLiteral("лв."), CurrencySign(currency));
    text.replace(QStringLiteral("лева"), CurrencyWord(currency));
    text.replace(QStringLiteral("BGN"), CurrencyCode(currency));
    return text;
}

mu::data buildContext(const ReportData& data, int watermarkMode)
{
    mu::data root(mu::data::type::object);
    // frxMaster and frxDetail are the top-level names a template uses.
    root.set("frxMaster", recordData(data.master));
    mu::data rows(mu::data::type::list);
    for (const ReportRecord& row : data.detail)
        rows.push_back(recordData(row));
    root.set("frxDetail", rows);
    // who0 to who9 come from the first ten entries of data.who.
    for (int i = 0; i < 10; ++i)
        root.set("who" + std::to_string(i), textData(data.who[size_t(i)]));

    // watermark is the number as text, so {{watermark}} prints it. watermark0 to watermark2 are
    // booleans, with exactly one true for modes 0 to 2 and none otherwise.
    root.set("watermark", std::to_string(watermarkMode));
    for (int i = 0; i < 3; ++i)
        root.set("watermark" + std::to_string(i), mu::data(watermarkMode == i));
    const char* const words[] = {"", "ОРИГИНАЛ", "КОПИЕ"};
    // A mode outside 0 to 2 gives the empty word, which textData turns into false.
    root.set("watermarkText",
             textData(QString::fromUtf8(watermarkMode >= 0 && watermarkMode <= 2 ? words[watermarkMode] : "")));
    root.set("date", utf8(FormatDate(QDate::currentDate())));

    // The lambdas' output is template text and generated digits or words, so it is not
    // escaped again; the values they read were escaped when rendered.
    const Currency currency = paperCurrency(data);
    // The currency is captured when the context is built. Empty or non-numeric section text gives
    // nothing, so a missing amount prints no words.
    root.set("slovom", mu::lambda2{[currency](const std::string& section, const mu::renderer& render) {
                 double value = 0;
                 const QString text = fromUtf8(render(section)).trimmed();
                 if (text.isEmpty() || !ParseNumber(text, &value))
                     return std::string();
                 return utf8(EscapeHtml(AmountInWordsFor(currency, value)));
             }});
    // Without a '|' the section is rendered unchanged. An empty value gives nothing, and a value
    // that is no number comes back as it is. "0000|42" gives FormatNumber("0000", 42).
    root.set("format", mu::lambda2{[](const std::string& section, const mu::renderer& render) {
                 QString pattern, value;
                 if (!splitPatternValue(section, render, &pattern, &value))
                     return render(section);
                 double number = 0;
                 if (value.isEmpty())
                     return std::string();
                 if (!ParseNumber(value, &number))
                     return utf8(value);
                 return utf8(FormatNumber(pattern, number));
             }});
    // Without a '|' the section is rendered unchanged; an unparsable date gives nothing rather
    // than the raw text.
    root.set("formatdate", mu::lambda2{[](const std::string& section, const mu::renderer& render) {
                 QString pattern, value;
                 if (!splitPatternValue(section, render, &pattern, &value))
                     return render(section);
                 const QDateTime dt = parseDateTime(value);
                 return dt.isValid() ? utf8(FormatDateTimePattern(pattern, dt)) : std::string();
             }});
    return root;
}

} // namespace

QString EscapeHtml(const QString& text)
{
    QString out;
    // An eighth more room is reserved up front for the longer entities.
    out.reserve(text.size() + text.size() / 8);
    // Covers the five characters that matter in element text and quoted attributes; every other
    // character is copied.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString DisplayValue(const QVariant& value, const QString& numberPattern)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Without a pattern, two decimals: 1200 shows as "1200.00".
        return numberPattern.isEmpty() ? FormatFloat(QStringLiteral("0.00"), value.toDouble())
                                       : FormatNumber(numberPattern, value.toDouble());
    case QMetaType::QDate:
        return FormatDate(value.toDate());
    case QMetaType::QDateTime:
        // Date-times show only their date.
        return FormatDate(value.toDateTime().date());
    case QMetaType::QTime:
        return FormatTime(value.toTime());
    case QMetaType::QByteArray:
        return QString(); // binary blobs have no text
    default:
        return value.toString();
    }
}

QString RawValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip form in the C locale, with a point and no grouping: 1200.5 gives
        // "1200.5" and 1200.0 gives "1200".
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // Seconds are kept but milliseconds dropped, e.g. 2024-01-31T09:05:00.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QByteArray:
        return QString();
    default:
        return value.toString();
    }
}

bool CheckTemplate(const QString& templateText, QString* error)
{
    // Only parses; nothing is rendered, so errors that appear only while rendering are not caught
    // here.
    mu::mustache tmpl(utf8(templateText));
    if (!tmpl.is_valid() && error)
        *error = fromUtf8(tmpl.error_message());
    return tmpl.is_valid();
}

// Checks run in this order: a NUL byte, invalid UTF-8, then an XML prolog after trimming, then
// mustache that does not parse. A leading byte order mark is removed before the XML and parse
// checks, and *text stays empty on every rejection.
bool DecodeTemplate(const QByteArray& bytes, QString* text)
{
    text->clear();
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    // Templates of the old report engine are XML; these are HTML and never start so.
    if (decoded.trimmed().startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return false;
    if (!CheckTemplate(decoded))
        return false;
    *text = decoded;
    return true;
}

QString FillTemplate(const QString& templateText, const ReportData& data, int watermarkMode, QString* error)
{
    // The template is parsed after the currency words are swapped, so error messages refer to the
    // swapped text.
    mu::mustache tmpl(utf8(withCurrencyLabels(templateText, paperCurrency(data))));
    // Every {{value}} goes through EscapeHtml instead of the library's own escaping.
    tmpl.set_custom_escape([](const std::string& s) { return utf8(EscapeHtml(fromUtf8(s))); });
    if (!tmpl.is_valid()) {
        if (error)
            *error = fromUtf8(tmpl.error_message());
        return QString();
    }
    const std::string out = tmpl.render(buildContext(data, watermarkMode));
    // Rendering can also fail, so validity is checked again; on failure nothing partial is
    // returned.
    if (!tmpl.is_valid()) {
        if (error)
            *error = fromUtf8(tmpl.error_message());
        return QString();
    }
    // Cleared on success, so a message from an earlier fill does not linger; prepare shows the
    // error page whenever m_fillError is not empty.
    if (error)
        error->clear();
    return fromUtf8(out);
}
