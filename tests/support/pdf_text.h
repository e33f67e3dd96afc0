#pragma once

#include <QString>

// The text pdftotext reads from a PDF, whitespace simplified; empty when it cannot.
QString PdfText(const QString& path);
