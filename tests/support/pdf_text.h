#pragma once

#include <QString>
#include <QtGlobal>

// The text pdftotext reads from a PDF, whitespace simplified; empty when it cannot.
QString PdfText(const QString& path);
// pdftotext's text with the page's layout kept, so a table row stays on one line;
// "<pdftotext failed>" when it cannot read the file.
QString PdfLayoutText(const QString& path);
// A printed figure as an exact count of its smallest unit: "-12.3456" with scale 4 gives
// -123456.
qint64 ScaledFigure(const QString& text, int scale);
