/*
 * Reads a supplier's comma-separated price list. The bytes are split into lines and each line is
 * decoded on its own. Each line is then cleaned and classed as blank, a group title (any line
 * holding "*****") or an element made of a name and two price fields. SupplierListWalker turns the
 * lines into verdicts one at a time. It numbers the groups and refuses any text that cannot be
 * stored. The walker keeps a group counter and the state of the current group, so lines must be
 * fed in file order.
 */
#include "pricelist/supplier_csv.h"

#include "data/input_check.h"
#include "data/sqltext.h"

#include "db/cp1251.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// TXT.TEXT
constexpr int kSupplierTextLength = 192;

QString trimmed(const QString& text)
{
    return TrimBlanksAndControls(text);
}

// The text before the first comma, which is removed with it; without a comma the
// field is empty and the rest stays as it was.
QString takeField(QString& rest)
{
    // "Cable,1.20,2.40," gives "Cable", then "1.20", then "2.40". Without the final comma, the
    // second price comes back empty and the line gets no price.
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QString field = rest.left(comma);
    rest.remove(0, comma + 1);
    return field;
}

} // namespace

QString CleanSupplierLine(const QString& line)
{
    QString s;
    s.reserve(line.size());
    for (const QChar c : line) {
        // Tabs become spaces; other control characters and byte-order-mark characters are dropped
        // before trimming.
        if (c == QLatin1Char('\t'))
            s += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && c != QChar::ByteOrderMark)
            s += c;
    }
    s = trimmed(s);
    s.replace(QStringLiteral(", , ,"), QString());
    return s;
}

SupplierLine ParseSupplierLine(const QString& line)
{
    SupplierLine out;
    const QString s = CleanSupplierLine(line);
    if (s.trimmed().isEmpty())
        return out;
    // Every '*' is removed, so "***** Cables *****" gives the title "Cables"; a line made only of
    // stars gives an empty title.
    if (s.contains(QStringLiteral("*****"))) {
        out.kind = SupplierLine::Group;
        QString title = s;
        title.remove(QLatin1Char('*'));
        out.title = trimmed(title);
        return out;
    }
    out.kind = SupplierLine::Element;
    QString rest = s;
    out.name = trimmed(takeField(rest));
    out.price1 = takeField(rest);
    out.price2 = takeField(rest);
    return out;
}

std::optional<double> ParseSupplierPrice(const QString& field)
{
    const QString t = field.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits, one point and a leading sign: no exponents, "inf" or "nan".
    bool point = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 0x80)
            continue;
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool SupplierPriceInRange(double price)
{
    // Negative prices are refused along with anything above kMaxSupplierPrice.
    return price >= 0 && price <= kMaxSupplierPrice;
}

QString NumberedGroupText(int counter, const QString& title)
{
    // The counter is padded to at least two digits: 3 and "Cables" give "03:Cables", 100 gives
    // "100:Cables".
    return QStringLiteral("%1:").arg(counter, 2, 10, QLatin1Char('0')) + title;
}

std::optional<QStringList> ReadSupplierFile(const QString& path, QString* error)
{
    QFile file(path);
    // Open and read failures both return nothing, with Qt's message placed in error when it is
    // given.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return SupplierFileLines(bytes);
}

QStringList SupplierFileLines(const QByteArray& bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QStringList lines;
    qsizetype start = 0;
    // The extra pass at i == size emits the text after the last line end. CR, LF and CR LF each
    // end one line, so "a\r\nb\n" yields "a", "b" and then "", and that last empty line is removed
    // below.
    for (qsizetype i = 0; i <= data.size(); ++i) {
        if (i < data.size() && data.at(i) != '\n' && data.at(i) != '\r')
            continue;
        lines << DecodeSupplierLine(data.sliced(start, i - start));
        if (i + 1 < data.size() && data.at(i) == '\r' && data.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString DecodeSupplierLine(QByteArrayView line)
{
    // A line of bytes below 0x80 only goes straight to the Windows-1251 decoder. A stateless UTF-8
    // decoder keeps each line independent of the one before.
    const bool highBytes = std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) >= 0x80; });
    // Checked before decoding: most lines of a Windows-1251 list are not UTF-8.
    if (highBytes && line.isValidUtf8()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(line);
        if (!utf8.hasError())
            return text;
    }
    return cp1251::decode(line.data(), line.size());
}

QString SupplierStoredText(const QString& text)
{
    // Keeps SqlQuote's result without its first and last characters, so the length check below
    // applies to the text as it would be written into the statement.
    const QString quoted = SqlQuote(text);
    return quoted.mid(1, quoted.size() - 2);
}

QString SupplierTextFault(const QString& storedText)
{
    // An unstorable character is reported before excess length; an overlong text is quoted by its
    // first 40 characters.
    const QString bad = UnstorableCharacterMessage(storedText);
    if (!bad.isEmpty())
        return bad;
    if (storedText.size() > kSupplierTextLength)
        return QStringLiteral("„%1…“ е по-дълъг от %2 знака")
            .arg(storedText.left(40), QString::number(kSupplierTextLength));
    return {};
}

SupplierVerdict SupplierListWalker::next(const QString& rawLine)
{
    SupplierVerdict v;
    v.line = ParseSupplierLine(rawLine);
    switch (v.line.kind) {
    case SupplierLine::Blank:
        return v;
    case SupplierLine::Group: {
        if (v.line.title.isEmpty())
            return v; // the previous group goes on
        // The counter advances even when the title is refused, so group numbers follow the file's
        // titles.
        v.groupText = NumberedGroupText(++m_counter, v.line.title);
        v.storedText = SupplierStoredText(v.groupText);
        v.detail = SupplierTextFault(v.storedText);
        if (!v.detail.isEmpty()) {
            m_group = RefusedGroup;
            v.kind = SupplierVerdict::Skipped;
            v.reason = QStringLiteral("заглавие на група, което не може да се запише");
            return v;
        }
        m_group = StoredGroup;
        v.kind = SupplierVerdict::Group;
        return v;
    }
    case SupplierLine::Element:
        break;
    }
    // Every element under a refused title is skipped until the next storable title.
    if (m_group == RefusedGroup) {
        v.kind = SupplierVerdict::Skipped;
        v.reason = QStringLiteral("в група, която не може да се запише");
        return v;
    }
    v.storedText = SupplierStoredText(v.line.name);
    v.detail = SupplierTextFault(v.storedText);
    if (!v.detail.isEmpty()) {
        v.kind = SupplierVerdict::Skipped;
        v.reason = QStringLiteral("име, което не може да се запише");
        return v;
    }
    v.kind = SupplierVerdict::NameOnly;
    const std::optional<double> price1 = ParseSupplierPrice(v.line.price1);
    const std::optional<double> price2 = ParseSupplierPrice(v.line.price2);
    // Checks run in a fixed order, and only the first failing one sets the reason. A line that
    // passes all of them becomes an Element with both prices; a range failure also records the raw
    // fields.
    if (m_group == NoGroup)
        v.reason = QStringLiteral("преди първата група");
    else if (v.line.name.isEmpty())
        v.reason = QStringLiteral("без име");
    else if (!price1 || !price2)
        v.reason = QStringLiteral("без цена");
    else if (!SupplierPriceInRange(*price1) || !SupplierPriceInRange(*price2)) {
        v.reason = QStringLiteral("цена извън 0 … 99 999 999.99");
        v.detail = QStringLiteral("%1, %2").arg(v.line.price1.trimmed(), v.line.price2.trimmed());
    } else {
        v.kind = SupplierVerdict::Element;
        v.price1 = *price1;
        v.price2 = *price2;
    }
    return v;
}

bool HasSupplierPriceLine(const QStringList& lines)
{
    // A fresh walker starts the count from zero; the scan stops at the first line that would
    // become an element.
    SupplierListWalker walker;
    for (const QString& line : lines)
        if (walker.next(line).kind == SupplierVerdict::Element)
            return true;
    return false;
}
