/*
 * Converts a laid-out QTextDocument to RTF. RtfWriter walks the root frame once, appending
 * paragraphs and tables to a body while collecting the fonts and colours they use. Only then does
 * write build the header, with the font and colour tables and the page size and margins, because
 * the indices in the body refer to those lists. Character and paragraph formats map to RTF control
 * words, images are embedded as PNG hex, and table column positions come from the document's
 * computed layout. Tables nested inside cells become tab-separated lines.
 */
#include "printing/rtf_writer.h"

#include "db/cp1251.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPaintDevice>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>
#include <limits>

namespace {

// Lengths in the formats are CSS pixels (1/96 inch); in the layout, device units.
constexpr double kTwipsPerPx = 1440.0 / 96.0;

class RtfWriter {
public:
    RtfWriter(const QTextDocument& doc, const QPageLayout& layout) : m_doc(doc), m_layout(layout)
    {
        const QPaintDevice* device = doc.documentLayout()->paintDevice();
        // Twips per layout unit from the paint device's resolution: 1440 / 1200 = 1.2 at the
        // engine's layout resolution, and 15 when there is no device.
        m_twipsPerUnit = 1440.0 / (device ? device->logicalDpiX() : 96);
    }

    QByteArray write()
    {
        // The body must be written first: header() lists only the fonts and colours that the body
        // added along the way.
        frame(m_doc.rootFrame());
        return header() + m_body + "}\n";
    }

private:
    QByteArray header()
    {
        // Paper and margins in points, times 20 for twips: A4's 595.28 pt width gives 11906.
        const QSizeF paper = m_layout.fullRect(QPageLayout::Point).size();
        const QMarginsF margins = m_layout.margins(QPageLayout::Point);
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + plain(m_fonts.at(i)) + ";}";
        // The bare ';' is colour entry 0, the automatic colour, which is why colorIndex counts
        // from 1.
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        out += "}\n";
        out += "\\paperw" + twipsFromPt(paper.width()) + "\\paperh" + twipsFromPt(paper.height()) + "\\margl" +
               twipsFromPt(margins.left()) + "\\margr" + twipsFromPt(margins.right()) + "\\margt" +
               twipsFromPt(margins.top()) + "\\margb" + twipsFromPt(margins.bottom()) + "\\viewkind1\n";
        return out;
    }

    static QByteArray twipsFromPt(double pt) { return QByteArray::number(qRound(pt * 20)); }
    static QByteArray twipsFromPx(double px) { return QByteArray::number(qRound(px * kTwipsPerPx)); }
    // Converts layout device units (not CSS pixels) to twips, for positions taken from the
    // computed layout.
    QByteArray twipsFromUnits(double units) const { return QByteArray::number(qRound(units * m_twipsPerUnit)); }

    // Font names and the like: ASCII as is, the rest escaped.
    static QByteArray plain(const QString& text) { return escape(text); }

    static QByteArray escape(const QString& text)
    {
        QByteArray out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == '\n') {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u == QChar::ParagraphSeparator || u == QChar::ObjectReplacementCharacter) {
                // Paragraph breaks are written by the callers, so these characters add nothing
                // here.
                continue;
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else {
                // Unicode for current readers, the code-page byte for older ones.
                out += "\\u" + QByteArray::number(qint16(u));
                const std::optional<QByteArray> fallback = cp1251::tryEncode(QString(c));
                // The character's single CP1251 byte as a two-digit hex escape, or '?' when it has
                // no such byte.
                if (fallback && fallback->size() == 1)
                    out += "\\'" + QByteArray::number(uchar(fallback->at(0)), 16).rightJustified(2, '0');
                else
                    out += '?';
            }
        }
        return out;
    }

    // Appends a family the first time it is seen. The list only grows, so an index handed out
    // earlier stays valid for the header.
    int fontIndex(const QString& family)
    {
        qsizetype i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts << family;
            i = m_fonts.size() - 1;
        }
        return int(i);
    }

    // Colour table entries start at 1; 0 is the reader's automatic colour.
    int colorIndex(const QColor& color)
    {
        // rgb() is always opaque, so colours differing only in alpha share one entry.
        const QColor rgb = color.toRgb();
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            if (m_colors.at(i).rgb() == rgb.rgb())
                return int(i + 1);
        m_colors << rgb;
        return int(m_colors.size());
    }

    // Tables become RTF rows, other child frames are recursed into, and their content joins the
    // same flow; each block becomes one paragraph ended by \par.
    void frame(const QTextFrame* f)
    {
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* table = qobject_cast<const QTextTable*>(child))
                    this->table(table);
                else
                    frame(child);
            } else if (it.currentBlock().isValid()) {
                m_body += paragraph(it.currentBlock(), false) + "\\par\n";
            }
        }
    }

    QByteArray paragraphFormat(const QTextBlock& block, bool inTable)
    {
        const QTextBlockFormat bf = block.blockFormat();
        QByteArray out;
        // A break before the block is written only outside tables.
        if (!inTable && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            out += "\\page\n";
        // \pard\plain resets paragraph and character formatting, so nothing carries over from the
        // previous paragraph.
        out += "\\pard\\plain";
        if (inTable)
            out += "\\intbl";
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        // Centre is tested first, then right, then justify; left, the RTF default, writes nothing.
        if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        if (bf.topMargin() > 0)
            out += "\\sb" + twipsFromPx(bf.topMargin());
        if (bf.bottomMargin() > 0)
            out += "\\sa" + twipsFromPx(bf.bottomMargin());
        if (bf.leftMargin() > 0)
            out += "\\li" + twipsFromPx(bf.leftMargin());
        if (bf.rightMargin() > 0)
            out += "\\ri" + twipsFromPx(bf.rightMargin());
        if (bf.textIndent() != 0)
            out += "\\fi" + twipsFromPx(bf.textIndent());
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        // The trailing space ends the last control word, so the text that follows is not read as
        // part of it.
        return out + ' ';
    }

    QByteArray paragraph(const QTextBlock& block, bool inTable)
    {
        QByteArray out = paragraphFormat(block, inTable);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat cf = fragment.charFormat();
            if (cf.isImageFormat()) {
                out += picture(cf.toImageFormat());
                continue;
            }
            out += run(cf, fragment.text());
        }
        return out;
    }

    QByteArray run(const QTextCharFormat& cf, const QString& text)
    {
        // Properties the fragment leaves unset are taken from the document's default font.
        const QFont font = cf.font().resolve(m_doc.defaultFont());
        double pt = font.pointSizeF();
        // Fonts sized in pixels are converted at 96 dpi: 16 px gives 12 pt, written as \fs24 in
        // half-points.
        if (pt <= 0)
            pt = font.pixelSize() * 72.0 / 96.0;
        QByteArray out =
            "{\\f" + QByteArray::number(fontIndex(font.family())) + "\\fs" + QByteArray::number(qRound(pt * 2));
        // DemiBold and heavier weights all count as bold.
        if (font.weight() >= QFont::DemiBold)
            out += "\\b";
        if (font.italic())
            out += "\\i";
        if (font.underline())
            out += "\\ul";
        if (font.strikeOut())
            out += "\\strike";
        // Black or brushless foregrounds write no \cf and keep the reader's automatic colour.
        if (cf.foreground().style() != Qt::NoBrush && cf.foreground().color() != Qt::black)
            out += "\\cf" + QByteArray::number(colorIndex(cf.foreground().color()));
        // Each run is its own group, so its formatting ends at the closing brace.
        return out + ' ' + escape(text) + '}';
    }

    QByteArray picture(const QTextImageFormat& format)
    {
        // The image is looked up by the format's name among the document's resources; anything
        // that does not give an image writes nothing.
        const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.typeId() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.typeId() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.typeId() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return {};
        double w = format.width(), h = format.height();
        // A missing size follows the image's aspect ratio: a 200 x 100 image with width 50 gets
        // height 25. With neither size set, the pixel size is used as CSS pixels.
        if (w <= 0 && h <= 0) {
            w = image.width();
            h = image.height();
        } else if (w <= 0) {
            w = h * image.width() / image.height();
        } else if (h <= 0) {
            h = w * image.height() / image.width();
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is re-encoded as PNG regardless of its source format, since \pngblip is
        // declared.
        image.save(&buffer, "PNG");
        QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                         QByteArray::number(image.height()) + "\\picwgoal" + twipsFromPx(w) + "\\pichgoal" +
                         twipsFromPx(h) + '\n';
        const QByteArray hex = png.toHex();
        // The hex is split into lines of 128 characters.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + '\n';
        return out + '}';
    }

    // Left edges of the columns and the table's right edge, in layout units.
    QList<double> columnEdges(const QTextTable* t) const
    {
        const QAbstractTextDocumentLayout* layout = m_doc.documentLayout();
        // Positions come from the layout already computed, in device units; twipsFromUnits
        // converts them later.
        const QRectF rect = layout->frameBoundingRect(const_cast<QTextTable*>(t));
        const QPaintDevice* device = layout->paintDevice();
        const double unitsPerPx = (device ? device->logicalDpiX() : 96) / 96.0;
        const QTextTableFormat tf = t->format();
        // Cell text starts padding plus border inside the cell's edge. At 1200 dpi a pixel is 12.5
        // units, so padding 2 and border 1 give an inset of 37.5.
        const double inset = (tf.cellPadding() + tf.border()) * unitsPerPx;
        const int cols = t->columns();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QList<double> edges(cols + 1, nan);
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt gives the spanning cell for covered positions; only a cell's own origin
                // counts.
                if (cell.row() != r || cell.column() != c)
                    continue;
                const double x = layout->blockBoundingRect(cell.firstCursorPosition().block()).left() - inset;
                // The leftmost start across all rows wins, since one row may be shifted by other
                // content.
                if (std::isnan(edges[c]) || x < edges[c])
                    edges[c] = x;
            }
        }
        // The outer edges come from the table frame itself, replacing any cell-derived value in
        // column 0.
        edges[0] = rect.left();
        edges[cols] = rect.right();
        // Columns that only ever continue a span: share the width evenly.
        for (int c = 1; c < cols; ++c) {
            if (!std::isnan(edges[c]))
                continue;
            int next = c + 1;
            while (std::isnan(edges[next]))
                ++next;
            edges[c] = edges[c - 1] + (edges[next] - edges[c - 1]) / (next - c + 1);
        }
        return edges;
    }

    QByteArray cellDefinition(const QTextTable* t, const QTextTableCell& cell, bool continuation, double right)
    {
        const QTextTableFormat tf = t->format();
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        QByteArray out;
        // \clvmgf starts a vertical merge on the top cell of a row span; \clvmrg marks the covered
        // cells below it.
        if (!continuation && cell.rowSpan() > 1)
            out += "\\clvmgf";
        if (continuation)
            out += "\\clvmrg";
        if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
            out += "\\clvertalc";
        else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
            out += "\\clvertalb";
        const bool tableBorder = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
        struct Side {
            const char* word;
            QTextFormat::Property width;
            QTextFormat::Property style;
        };
        const Side sides[] = {
            {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle},
            {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle},
            {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle},
            {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle}};
        for (const Side& side : sides) {
            // The cell's own border width applies, or else the table's when the table draws a
            // border; a side whose style is set to none is skipped.
            double width = cf.hasProperty(side.width) ? cf.doubleProperty(side.width) : (tableBorder ? tf.border() : 0);
            const bool none =
                cf.hasProperty(side.style) && cf.intProperty(side.style) == QTextFrameFormat::BorderStyle_None;
            if (width > 0 && !none)
                out += QByteArray(side.word) + "\\brdrs\\brdrw" +
                       QByteArray::number(std::clamp(qRound(width * kTwipsPerPx), 5, 75));
        }
        if (cf.background().style() != Qt::NoBrush)
            out += "\\clcbpat" + QByteArray::number(colorIndex(cf.background().color()));
        // \cellx is the cell's right edge: the left edge of the column after its span, or the
        // table's right edge.
        return out + "\\cellx" + twipsFromUnits(right);
    }

    QByteArray cellContent(const QTextTableCell& cell)
    {
        QList<QByteArray> paragraphs;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            // Only nested tables are kept from child frames, flattened into lines; other frames
            // inside a cell are left out.
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* nested = qobject_cast<const QTextTable*>(child))
                    paragraphs << flattened(nested);
            } else if (it.currentBlock().isValid()) {
                paragraphs << paragraph(it.currentBlock(), true);
            }
        }
        if (paragraphs.isEmpty())
            paragraphs << "\\pard\\plain\\intbl ";
        return paragraphs.join("\\par\n") + "\\cell\n";
    }

    // A table inside a cell: one line per row, the cells separated by tabs.
    QList<QByteArray> flattened(const QTextTable* t)
    {
        QList<QByteArray> lines;
        for (int r = 0; r < t->rows(); ++r) {
            QByteArray line = "\\pard\\plain\\intbl ";
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                if (c > 0)
                    line += "\\tab ";
                bool first = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    // Within a nested cell, blocks are joined with spaces and images are left out,
                    // so each row stays on one line.
                    if (it.currentFrame() || !block.isValid())
                        continue;
                    if (!first)
                        line += ' ';
                    first = false;
                    for (auto f = block.begin(); !f.atEnd(); ++f)
                        if (f.fragment().isValid() && !f.fragment().charFormat().isImageFormat())
                            line += run(f.fragment().charFormat(), f.fragment().text());
                }
            }
            lines << line;
        }
        return lines;
    }

    void table(const QTextTable* t)
    {
        const QList<double> edges = columnEdges(t);
        const QTextTableFormat tf = t->format();
        const int cols = t->columns();
        for (int r = 0; r < t->rows(); ++r) {
            // \trgaph uses the cell padding, at least 2 px: 2 px gives 30 twips.
            QByteArray row = "\\trowd\\trgaph" + twipsFromPx(std::max(2.0, tf.cellPadding())) + "\\trleft" +
                             twipsFromUnits(edges[0]);
            // Rows within the header count are marked to repeat at the top of each page.
            if (r < tf.headerRowCount())
                row += "\\trhdr";
            if (tf.alignment() & Qt::AlignHCenter)
                row += "\\trqc";
            QByteArray contents;
            // The loop steps by column span, so a spanned cell is written once. A position covered
            // from a row above gives a merge continuation with an empty paragraph.
            for (int c = 0; c < cols;) {
                const QTextTableCell cell = t->cellAt(r, c);
                const int end = cell.column() + cell.columnSpan();
                const bool continuation = cell.row() != r;
                // The span's end is capped at the column count, so the index stays inside edges.
                row += cellDefinition(t, cell, continuation, edges[std::min(end, cols)]);
                contents += continuation ? QByteArray("\\pard\\plain\\intbl \\cell\n") : cellContent(cell);
                c = end;
            }
            m_body += row + '\n' + contents + "\\row\n";
        }
        // A paragraph after the table keeps the next table from joining it.
        m_body += "\\pard\\plain\\par\n";
    }

    const QTextDocument& m_doc;
    QPageLayout m_layout;
    double m_twipsPerUnit = 15;
    QByteArray m_body;
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

QByteArray DocumentToRtf(const QTextDocument& doc, const QPageLayout& layout)
{
    return RtfWriter(doc, layout).write();
}
