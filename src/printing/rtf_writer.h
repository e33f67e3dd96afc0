#pragma once

#include <QByteArray>
#include <QPageLayout>

class QTextDocument;

// A laid-out document as RTF: paragraphs with their alignment and character formats,
// tables with the laid-out column widths, borders and shading, pictures as PNG, the page
// size and margins of the layout. A table inside a table cell becomes tab-separated lines.
QByteArray DocumentToRtf(const QTextDocument& doc, const QPageLayout& layout);
