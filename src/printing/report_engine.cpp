/*
 * Turns a template and a paper's data into a laid-out QTextDocument, then paints it or writes it
 * out. prepare fills the template, adds an error note or a cancellation banner, and points picture
 * images at a registered resource. It then builds the document against a 1200 dpi image, so page
 * breaks fall in the same places for every output. The constructor runs prepare once, and prepare
 * must run again after the template, data, watermark mode or picture file change, because those
 * setters only store values. paintPage maps one laid-out page onto any rectangle scaled to the
 * full A4 sheet; the PDF and JPEG exports call it per page, while the RTF export converts the
 * document itself.
 */
#include "printing/report_engine.h"

#include "printing/report_template.h"
#include "printing/rtf_writer.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace {

// Pages are laid out at the resolution of a fine printer; fonts then keep their design widths.
constexpr int kLayoutDpi = 1200;
// Used on all four sides, both by pageLayout and by the offset paintPage applies inside the full
// sheet, so the two always agree.
constexpr double kMarginMm = 10.0;
// The URL under which prepare registers the picture; applyPictures rewrites matching img sources
// to this same name, so the two must stay identical.
const QString kPictureResource = QStringLiteral("qub-picture");

// Millimetres to layout device units at kLayoutDpi: 10 mm gives 10 / 25.4 * 1200 ≈ 472.4 units.
double mmToUnits(double mm)
{
    return mm / 25.4 * kLayoutDpi;
}

// The message the RTF export puts in *error, with the path shown in the platform's separators.
QString errorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Файлът %1 не може да бъде записан: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

// The 1x1 image is only the layout's paint device: its dots per metre set the resolution, and its
// size does not matter.
ReportEngine::ReportEngine() : m_layoutDevice(1, 1, QImage::Format_RGB32)
{
    // 1200 / 0.0254 ≈ 47244.09, rounded to 47244 dots per metre, so the image reports about 1200
    // dpi.
    const int dpm = qRound(kLayoutDpi / 0.0254);
    m_layoutDevice.setDotsPerMeterX(dpm);
    m_layoutDevice.setDotsPerMeterY(dpm);
    // Builds a document at once, so pageCount, document and paintPage never dereference a null
    // m_doc.
    prepare();
}

ReportEngine::~ReportEngine() = default;

QPageLayout ReportEngine::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

// The A4 area inside the margins, 190 x 277 mm, in layout units: about 8976 x 13087. Its height is
// the step between pages in paintPage.
QSizeF ReportEngine::contentSize() const
{
    const QRectF paint = pageLayout().paintRect(QPageLayout::Millimeter);
    return QSizeF(mmToUnits(paint.width()), mmToUnits(paint.height()));
}

// The template is replaced even on failure; DecodeTemplate clears the text first, so bytes it
// rejects leave the template empty.
bool ReportEngine::loadTemplate(const QByteArray& bytes)
{
    QString text;
    const bool ok = DecodeTemplate(bytes, &text);
    m_template = text;
    return ok;
}

bool ReportEngine::loadTemplateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_template.clear();
        return false;
    }
    return loadTemplate(file.readAll());
}

bool ReportEngine::saveTemplateFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Written as UTF-8, the encoding DecodeTemplate requires when the file is loaded back.
    file.write(m_template.toUtf8());
    return file.commit();
}

// Copies the HTML unchanged between img tags. Tags named or id'd picture1 or picture11 get their
// src pointed at kPictureResource, but only when the picture file exists. Any img whose source
// then is missing or blank is dropped.
QString ReportEngine::applyPictures(const QString& html, bool* usesPicture) const
{
    *usesPicture = false;
    const bool havePicture = !m_pictureFile.isEmpty() && QFileInfo::exists(m_pictureFile);
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // A quote, space, slash or '>' must follow the name. So picture1 and picture11 match, but
    // picture12 does not.
    static const QRegularExpression named(QStringLiteral("\\b(?:name|id)\\s*=\\s*[\"']?picture11?[\"'\\s/>]"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Captures a double-quoted, single-quoted or bare value; a bare value ends at whitespace or
    // '>'.
    static const QRegularExpression src(QStringLiteral("\\bsrc\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = img.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString tag = m.captured();
        if (havePicture && named.match(tag).hasMatch()) {
            const QString newSrc = QStringLiteral("src=\"%1\"").arg(kPictureResource);
            const QRegularExpressionMatch s = src.match(tag);
            // An existing src is replaced in place; without one, the new attribute goes right
            // after the four characters of "<img".
            if (s.hasMatch())
                tag.replace(s.capturedStart(), s.capturedLength(), newSrc);
            else
                tag.insert(4, QLatin1Char(' ') + newSrc);
            *usesPicture = true;
        }
        // An image without a source would show the toolkit's broken-image icon.
        const QRegularExpressionMatch s = src.match(tag);
        // The src is read again after any rewrite, so a replaced picture tag is kept.
        QString value = s.hasMatch() ? s.captured(1) : QString();
        // Quotes are stripped so that src="" and src='  ' both count as empty.
        if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (value.trimmed().isEmpty())
            tag.clear();
        // Text from the previous match's end up to this tag is copied as is, then the possibly
        // rewritten or cleared tag.
        out += html.mid(last, m.capturedStart() - last) + tag;
        last = m.capturedEnd();
    }
    out += html.mid(last);
    return out;
}

void ReportEngine::prepare()
{
    m_filled = FillTemplate(m_template, m_data, m_watermarkMode, &m_fillError);
    QString html = m_filled;
    // When filling failed, the page holds only the red message, so the reason shows in the preview
    // instead of a blank page.
    if (!m_fillError.isEmpty())
        html = QStringLiteral("<p style=\"color:#b00000\">%1</p>")
                   .arg(EscapeHtml(QStringLiteral("Грешка в шаблона: ") + m_fillError));
    // A cancelled paper says so at its head too, where a text export keeps it.
    const QString cancelled = m_data.master.value(QStringLiteral("_CANCELLED")).toString();
    if (!cancelled.isEmpty()) {
        const QString banner = QStringLiteral("<p align=\"center\" style=\"font-size: 28pt; font-weight: bold; "
                                              "color: #c00000;\">%1</p>")
                                   .arg(EscapeHtml(cancelled));
        // The banner goes right after the '>' of the body tag when there is one, otherwise at the
        // very start; for "<html><body class=x>" it lands after "x>".
        const qsizetype body = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
        const qsizetype at = body < 0 ? 0 : html.indexOf(QLatin1Char('>'), body) + 1;
        html.insert(at, banner);
    }
    bool usesPicture = false;
    html = applyPictures(html, &usesPicture);

    // A fresh document each time, so resources and formats from an earlier prepare do not carry
    // over.
    m_doc = std::make_unique<QTextDocument>();
    // The paint device is set before setHtml, so fonts and lengths are measured at 1200 dpi rather
    // than at the screen's resolution.
    m_doc->documentLayout()->setPaintDevice(&m_layoutDevice);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    m_doc->setDefaultFont(font);
    // No document margin: the sheet margins are added by paintPage and by the page layout, not by
    // the document.
    m_doc->setDocumentMargin(0);
    // The page size is the content area, so page N of the layout starts at N times contentSize's
    // height.
    m_doc->setPageSize(contentSize());
    // Registered before setHtml, so the img tags that applyPictures rewrote resolve to this image.
    if (usesPicture)
        m_doc->addResource(QTextDocument::ImageResource, QUrl(kPictureResource), QImage(m_pictureFile));
    m_doc->setHtml(html);
    m_doc->pageCount(); // lays it out now, not at the first paint
}

int ReportEngine::pageCount() const
{
    return m_doc->pageCount();
}

void ReportEngine::paintPage(QPainter& painter, int page, const QRectF& pageRect) const
{
    const QSizeF content = contentSize();
    const double pageWidth = mmToUnits(pageLayout().fullRect(QPageLayout::Millimeter).width());
    // Maps A4's full width, about 9921 units, onto pageRect; a 1240-pixel JPEG sheet gives a scale
    // of about 0.125.
    const double scale = pageRect.width() / pageWidth;
    const double margin = mmToUnits(kMarginMm);
    painter.save();
    painter.translate(pageRect.topLeft());
    painter.scale(scale, scale);
    // After the margin offset, clip to one page's content. Then shift up by the heights of the
    // earlier pages, so page N's content lands at the top of the clip.
    painter.translate(margin, margin);
    painter.setClipRect(QRectF(QPointF(0, 0), content));
    painter.translate(0, -page * content.height());
    QAbstractTextDocumentLayout::PaintContext context;
    // The context clip is in document coordinates, so only blocks that reach this page are drawn.
    context.clip = QRectF(QPointF(0, page * content.height()), content);
    // Text without its own colour is drawn black, whatever the system palette says.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
    // A cancelled paper says so across the whole sheet.
    const QString cancelled = m_data.master.value(QStringLiteral("_CANCELLED")).toString();
    if (!cancelled.isEmpty()) {
        painter.save();
        painter.translate(pageRect.center());
        painter.rotate(-35);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // The font is one ninth of the sheet's width in pixels, and at least 1.
        font.setPixelSize(qMax(1, int(pageRect.width() / 9)));
        painter.setFont(font);
        painter.setPen(QColor(200, 0, 0, 150));
        // A box twice the sheet's width and half its height, centred on the rotated origin, so
        // long words are not cut off at the rectangle's edges.
        const QRectF box(-pageRect.width(), -pageRect.height() / 4, 2 * pageRect.width(), pageRect.height() / 2);
        painter.drawText(box, Qt::AlignCenter, cancelled);
        painter.restore();
    }
}

bool ReportEngine::exportPdf(const QString& path, QString* error) const
{
    QPdfWriter writer(path);
    // At 1200 dpi with no margins, the sheet rect below is the whole A4 page in the layout's own
    // units, so paintPage's scale comes out as about 1.
    writer.setResolution(kLayoutDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setCreator(QStringLiteral("QUB"));
    writer.setTitle(QFileInfo(path).completeBaseName());
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = errorText(path, QStringLiteral("няма достъп"));
        return false;
    }
    const QRectF sheet(0, 0, writer.width(), writer.height());
    for (int i = 0; i < pageCount(); ++i) {
        // Every page but the first needs a new page before it; the writer starts with one already
        // open.
        if (i > 0)
            writer.newPage();
        paintPage(painter, i, sheet);
    }
    return painter.end();
}

QStringList ReportEngine::exportJpeg(const QString& path, QString* error) const
{
    const QSizeF mm = pageLayout().fullRect(QPageLayout::Millimeter).size();
    // A4 at 150 dpi: 1240 x 1754 pixels.
    const QSize size(qRound(mm.width() / 25.4 * kJpegDpi), qRound(mm.height() / 25.4 * kJpegDpi));
    const QFileInfo info(path);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    // A path without a suffix still gets ".jpg" for the numbered page files.
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("jpg") : info.suffix();
    QStringList written;
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kJpegDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kJpegDpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            paintPage(painter, i, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // One page keeps the given path as it is. With more pages, "out.jpg" becomes out_1.jpg,
        // out_2.jpg and so on.
        const QString name = pages == 1 ? path : QStringLiteral("%1_%2.%3").arg(base, QString::number(i + 1), suffix);
        // Stops at the first file that fails; pages already written stay on disk, but the returned
        // list is empty.
        if (!image.save(name, "JPG", 90)) {
            if (error)
                *error = errorText(name, QStringLiteral("няма достъп"));
            return {};
        }
        written << name;
    }
    return written;
}

bool ReportEngine::exportRtf(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = errorText(path, file.errorString());
        return false;
    }
    // The RTF is built from the laid-out document, not from the filled HTML, so tables keep the
    // column edges the layout gave them.
    file.write(DocumentToRtf(*m_doc, pageLayout()));
    if (!file.commit()) {
        if (error)
            *error = errorText(path, file.errorString());
        return false;
    }
    return true;
}
