#include "pricelist/supplier_csv.h"

#include "data/sqltext.h"

#include "db/cp1251.h"

#include <QFile>

#include <cmath>

namespace {

QString trimmed(const QString& text)
{
    return TrimBlanksAndControls(text);
}

// The text before the first comma, which is removed with it; without a comma the
// field is empty and the rest stays as it was.
QString takeField(QString& rest)
{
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
    QString s = trimmed(line);
    s.replace(QStringLiteral(", , ,"), QString());
    return s;
}

SupplierLine ParseSupplierLine(const QString& line)
{
    SupplierLine out;
    const QString s = CleanSupplierLine(line);
    if (s.trimmed().isEmpty())
        return out;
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

QString NumberedGroupText(int counter, const QString& title)
{
    return QStringLiteral("%1:").arg(counter, 2, 10, QLatin1Char('0')) + title;
}

std::optional<QStringList> ReadSupplierFile(const QString& path, QString* error)
{
    QFile file(path);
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
    QStringList lines = cp1251::decode(bytes).split(QLatin1Char('\n'));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}
