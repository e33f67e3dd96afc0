/*
 * Reads a PDF's text by running pdftotext with UTF-8 output to standard output, and turns printed
 * decimal figures into exact scaled integers.
 */
#include "pdf_text.h"

#include <QProcess>
#include <QStringList>

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Collapsing every run of whitespace lets phrases broken across lines still match.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

QString PdfLayoutText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

qint64 ScaledFigure(const QString& text, int scale)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringList parts = text.mid(negative ? 1 : 0).split(QLatin1Char('.'));
    qint64 unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    // "12.3" at scale 4 gives 12 * 10000 + 3000 = 123000, and a figure without a point gets an
    // empty fraction padded to zeros.
    const qint64 value =
        parts.value(0).toLongLong() * unit + parts.value(1).leftJustified(scale, QLatin1Char('0')).toLongLong();
    return negative ? -value : value;
}
