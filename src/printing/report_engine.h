#pragma once

// The report engine: a template (printing/report_template.h) filled with a paper's data,
// laid out by QTextDocument on A4 portrait with 10 mm margins, and painted page by page to
// the preview, a printer, PDF and JPEG, or written as RTF. The layout is made once, at a
// fixed resolution, so every output breaks the pages in the same places.

#include "printing/report_data.h"

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QTextDocument;

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // The template. An empty one is an empty A4 page.
    const QString& templateText() const { return m_template; }
    void setTemplateText(const QString& text) { m_template = text; }
    // Stored bytes in the engine's format; bytes it cannot read clear the template and give false.
    bool loadTemplate(const QByteArray& bytes);
    // False when the file cannot be opened or read; the template is then empty.
    bool loadTemplateFile(const QString& path);
    bool saveTemplateFile(const QString& path) const;
    void clear() { m_template.clear(); }

    ReportData& data() { return m_data; }
    const ReportData& data() const { return m_data; }
    void setData(const ReportData& data) { m_data = data; }
    // 0 plain, 1 ОРИГИНАЛ, 2 КОПИЕ: what the template's watermark gives.
    int watermarkMode() const { return m_watermarkMode; }
    void setWatermarkMode(int mode) { m_watermarkMode = mode; }
    // The picture for the images named picture1 and picture11; a missing file leaves them.
    void setPictureFile(const QString& path) { m_pictureFile = path; }

    // Fills the template and lays out the pages.
    void prepare();
    const QString& filledHtml() const { return m_filled; }
    // Why the template could not be filled; the page then shows it.
    const QString& fillError() const { return m_fillError; }
    int pageCount() const;
    const QTextDocument& document() const { return *m_doc; }

    // Paints one page (from 0) so that the whole A4 sheet fills pageRect on the painter's device.
    void paintPage(QPainter& painter, int page, const QRectF& pageRect) const;

    // PDF with real text and embedded fonts.
    bool exportPdf(const QString& path, QString* error = nullptr) const;
    // One JPEG image per page: the path itself for one page, "name_1.jpg", "name_2.jpg" …
    // for more. Gives the files written; empty on failure.
    QStringList exportJpeg(const QString& path, QString* error = nullptr) const;
    // RTF that word processors open with the text and tables in place.
    bool exportRtf(const QString& path, QString* error = nullptr) const;

    // A4 portrait, all margins 10 mm.
    static QPageLayout pageLayout();
    static constexpr int kJpegDpi = 150;

private:
    QString applyPictures(const QString& html, bool* usesPicture) const;
    QSizeF contentSize() const;

    QString m_template;
    ReportData m_data;
    int m_watermarkMode = 0;
    QString m_pictureFile;
    QString m_filled;
    QString m_fillError;
    QImage m_layoutDevice; // fixes the resolution the pages are laid out at
    std::unique_ptr<QTextDocument> m_doc;
};
