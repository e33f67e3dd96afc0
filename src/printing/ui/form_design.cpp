/*
 * Shows a template's text beside a print preview that is refilled with the given data a short
 * pause after each edit, with a list of tags that a double-click inserts at the cursor. The engine
 * gets the data and picture once, in the constructor. Each refresh then hands it the editor's
 * current text, prepares it, shows the page count or fill error in the status label and asks the
 * preview to repaint, which calls paintPages. After the dialog closes, callers read the edited
 * text back with templateText.
 */
#include "printing/ui/form_design.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The tags a template can use with this paper's data, for insertion at the cursor.
QStringList tagList(const ReportData& data)
{
    // Master field tags come first, then the detail-block markers. Detail field names come from
    // the first detail row, so with no detail rows only the markers appear.
    QStringList tags;
    for (const QString& name : data.master.names)
        tags << QStringLiteral("{{frxMaster.%1}}").arg(name);
    tags << QStringLiteral("{{#frxDetail}}") << QStringLiteral("{{/frxDetail}}");
    if (!data.detail.isEmpty())
        for (const QString& name : data.detail.first().names)
            tags << QStringLiteral("{{%1}}").arg(name);
    // i % 10 makes the tenth tag who0 rather than who10, so the list runs who1 … who9, who0.
    for (int i = 1; i <= 10; ++i)
        tags << QStringLiteral("{{who%1}}").arg(i % 10);
    tags << QStringLiteral("{{#slovom}}{{frxMaster._ALL}}{{/slovom}}") << QStringLiteral("{{watermarkText}}")
         << QStringLiteral("{{#watermark1}}{{/watermark1}}") << QStringLiteral("{{#watermark2}}{{/watermark2}}")
         << QStringLiteral("{{#format}}0000000000|{{frxMaster.NINV}}{{/format}}")
         << QStringLiteral("{{#formatdate}}dd.mm.yyyy hh:nn|{{frxMaster._RAW.DOCDATE}}{{/formatdate}}")
         << QStringLiteral("{{date}}") << QStringLiteral("<img name=\"picture1\" src=\"\" height=\"60\"/>");
    return tags;
}

} // namespace

TformDesign::TformDesign(const QString& templateText, const ReportData& data, const QString& pictureFile,
                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formDesign"));
    setWindowTitle(QStringLiteral("Шаблон"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_engine.setData(data);
    m_engine.setPictureFile(pictureFile);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("boxTemplate"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    m_fields->addItems(tagList(data));
    m_fields->setToolTip(QStringLiteral("Двоен клик вмъква в шаблона"));
    connect(m_fields, &QListWidget::itemActivated, this, &TformDesign::lstFieldsActivated);

    m_printer = new QPrinter(QPrinter::HighResolution);
    // A4 portrait with no margins, printed full-page, so the paper rect that paintPages uses is
    // the whole sheet.
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    m_printer->setFullPage(true);
    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TformDesign::paintPages);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_fields);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_preview);
    splitter->setSizes({260, 520, 420});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(1200, 800);

    // Filling and laying out a page takes a moment; wait for a pause in typing.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(400);
    connect(m_delay, &QTimer::timeout, this, &TformDesign::refreshPreview);
    // The text is set before textChanged is connected, so loading it starts no timer; the first
    // preview is built directly below.
    m_editor->setPlainText(templateText);
    // Each change restarts the single-shot timer, so the refill runs only 400 ms after the last
    // keystroke.
    connect(m_editor, &QPlainTextEdit::textChanged, m_delay, qOverload<>(&QTimer::start));
    refreshPreview();
}

TformDesign::~TformDesign()
{
    // The preview paints on m_printer, which is not a child of the dialog. Deleting the preview
    // here, before the printer, keeps it from outliving the printer, as it would under the QObject
    // child cleanup that runs after this body.
    delete m_preview;
    m_preview = nullptr;
    delete m_printer;
}

QString TformDesign::templateText() const
{
    return m_editor->toPlainText();
}

void TformDesign::setTemplateText(const QString& text)
{
    m_editor->setPlainText(text);
}

void TformDesign::refreshPreview()
{
    // A direct call drops any pending timeout, so the same text is not filled twice.
    m_delay->stop();
    m_engine.setTemplateText(templateText());
    m_engine.prepare();
    m_status->setText(m_engine.fillError().isEmpty() ? QStringLiteral("Страници: %1").arg(m_engine.pageCount())
                                                     : QStringLiteral("Грешка в шаблона: ") + m_engine.fillError());
    m_preview->updatePreview();
}

void TformDesign::lstFieldsActivated(QListWidgetItem* item)
{
    // Focus returns to the editor so typing can go on after the inserted tag.
    m_editor->insertPlainText(item->text());
    m_editor->setFocus();
}

void TformDesign::paintPages(QPrinter* printer)
{
    QPainter painter(printer);
    // The sheet is measured in device pixels, and with the full-page layout it is the whole A4
    // sheet. Every page is painted into it from the top-left corner, with newPage called only
    // between pages.
    const QSizeF sheet = printer->paperRect(QPrinter::DevicePixel).size();
    for (int i = 0; i < m_engine.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        m_engine.paintPage(painter, i, QRectF(QPointF(0, 0), sheet));
    }
}
