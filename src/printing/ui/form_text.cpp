/*
 * Runs one print: a code and its source select a template and data, which the engine prepares and
 * the preview paints. From there the paper can be printed plain or marked as original or copy,
 * exported to RTF, PDF or JPG, or mailed as a PDF. prepareReport must run after construction and
 * before exec, because it loads the template, fills the data and proposes a marking. Every action
 * that changes the engine's mark or output ends in prepareAndShow, so the preview returns to the
 * plain version. Ctrl+Alt+Shift with a right click on the toolbar opens the template designer.
 */
#include "printing/ui/form_text.h"

#include "documents/invoice_register.h"

#include "data/interaction.h"
#include "data/process.h"
#include "data/side_files.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"
#include "printing/paper_mail.h"
#include "printing/template_store.h"
#include "printing/ui/form_design.h"
#include "printing/ui/form_whoami.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Restores the cursor however the reading ends.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

void setupPrinter(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true); // the engine keeps its own 10 mm margins
}

} // namespace

TformText::TformText(Td& td, QWidget* parent)
    : QDialog(parent)
    , m_td(td)
    , m_templateDir(SideFileFolder())
    , m_pictureFile(ExecutableSibling(QStringLiteral(".jpg")))
    , m_mailDir(SideFileFolder())
{
    setObjectName(QStringLiteral("formText"));
    setWindowTitle(QStringLiteral("Печат"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Large enough to read an A4 page fitted to the width.
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    // On a 1366×768 available area the window is min(900, 1326) by min(1000, 708), that is
    // 900×708; without a primary screen it is 900×1000.
    resize(screen.isValid() ? QSize(std::min(900, screen.width() - 40), std::min(1000, screen.height() - 60))
                            : QSize(900, 1000));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    QFont bold = m_toolBar->font();
    bold.setBold(true);
    m_toolBar->setFont(bold);
    // The toolbar and each of its buttons filter their events here, so the right click that opens
    // the designer works anywhere on the bar.
    m_toolBar->installEventFilter(this);
    addButton(QStringLiteral("btnPrint"), QStringLiteral("Отпечатай"), &TformText::btnPrintClick);
    addButton(QStringLiteral("btnOriginal"), QStringLiteral("\"ОРИГИНАЛ\""), &TformText::btnOriginalClick);
    addButton(QStringLiteral("btnCopy"), QStringLiteral("\"КОПИЕ\""), &TformText::btnCopyClick);
    m_toolBar->addSeparator();
    addButton(QStringLiteral("btnWord"), QStringLiteral("Word"), &TformText::btnWordClick);
    addButton(QStringLiteral("btnPdf"), QStringLiteral("PDF"), &TformText::btnPdfClick);
    addButton(QStringLiteral("btnJpg"), QStringLiteral("JPG"), &TformText::btnJpgClick);
    addButton(QStringLiteral("btnEmail"), QStringLiteral("Изпрати по e-mail"), &TformText::btnEmailClick);
    m_toolBar->addSeparator();
    addButton(QStringLiteral("btnExit"), QStringLiteral("Изход"), &TformText::btnExitClick);

    m_previewPrinter = new QPrinter(QPrinter::HighResolution);
    setupPrinter(*m_previewPrinter);
    m_preview = new QPrintPreviewWidget(m_previewPrinter, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TformText::paintPages);
    // Each re-fit to a new width keeps the view's centre, which scrolls the page's top,
    // the company header, out of sight; until the user scrolls, the view stays at the top.
    if (m_pageView = m_preview->findChild<QGraphicsView*>(); m_pageView) {
        // Resizes and shows can reach the view, and input reaches its viewport, so both are
        // watched. If the preview has no graphics view, the page is simply not held at the top.
        m_pageView->installEventFilter(this);
        m_pageView->viewport()->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);

    // printMarked and exportDone call these two callables, not the print dialog and desktop
    // services directly, to choose a printer and to open an exported file.
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    m_openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

TformText::~TformText()
{
    // Cleared first so that events reaching eventFilter while the preview and its view are torn
    // down, and any queued scroll, find no view to touch.
    m_pageView = nullptr;
    delete m_preview; // it paints on the printer, so it goes first
    m_preview = nullptr;
    delete m_previewPrinter;
}

QToolButton* TformText::addButton(const QString& name, const QString& text, void (TformText::*slot)())
{
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->installEventFilter(this);
    // slot is one of the parameterless click handlers. proposeMark later finds the marking buttons
    // again by object name.
    connect(button, &QToolButton::clicked, this, slot);
    m_toolBar->addWidget(button);
    return button;
}

bool TformText::prepareReport(int code, const ReportSource& source)
{
    // Stored first, because the exports, the mail and the designer's save all read this code.
    m_reportCode = code;
    try {
        {
            // The wait cursor covers only the template load. The inner braces end it before the
            // data is read, and before the error message if the load throws.
            WaitCursor wait;
            LoadTemplate(m_td, m_engine, code, m_templateDir);
        }
        // The code's kind chooses the loader. A code of no known kind gets only the company data,
        // and an fb::Error from any loader ends in a message and false.
        ReportData data;
        if (IsNoteCode(code)) {
            if (!LoadNoteData(m_td, source.noteNumber, &data)) {
                ui().error(QStringLiteral("Няма известие с номер %1.").arg(source.noteNumber));
                return false;
            }
        } else if (IsLedgerCode(code)) {
            LoadLedgerData(m_td, source.month, &data);
        } else if (IsDocumentCode(code))
            LoadPaperData(m_td, code, source.docId, &data, source.paperNumber);
        else if (IsQueryCode(code))
            LoadQueryData(m_td, source.masterQuery, &data);
        else
            data.who = LoadWhoAmI(m_td);
        m_engine.setData(data);
        // Zero here means the paper is not an issued invoice, so no print is recorded and no
        // marking is proposed.
        m_issuedNumber = IssuedPaperNumber(data);
    } catch (const fb::Error& e) {
        ui().error(e.message());
        return false;
    }
    // Reached only on success. The preview starts without a watermark.
    proposeMark();
    m_engine.setPictureFile(m_pictureFile);
    m_engine.setWatermarkMode(0);
    prepareAndShow();
    return true;
}

void TformText::prepareAndShow()
{
    m_engine.prepare();
    m_preview->updatePreview();
}

void TformText::paintPages(QPrinter* printer)
{
    QPainter painter(printer);
    const QRectF sheet = printer->paperRect(QPrinter::DevicePixel);
    for (int i = 0; i < m_engine.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        m_engine.paintPage(painter, i, QRectF(QPointF(0, 0), sheet.size()));
    }
}

// The marked prints prepare the report anew before and after printing, so the preview
// always shows the plain version.
void TformText::printMarked(int mode)
{
    // Mode 0 is plain, 1 original and 2 copy, as the three print buttons pass them. The report is
    // filled with that mark before the printer is chosen.
    m_engine.setWatermarkMode(mode);
    m_engine.prepare();
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    printer.setDocName(QStringLiteral("qub"));
    // If the printer dialog is cancelled, nothing is printed or recorded, but the plain version is
    // still restored below.
    if (m_choosePrinter(printer)) {
        paintPages(&printer);
        // Every print of an issued invoice is on record.
        if (m_issuedNumber != 0) {
            try {
                // By this point the paper has already been printed, so a failure to record it is
                // only reported.
                RecordInvoicePrint(m_td, m_issuedNumber, m_reportCode, mode);
            } catch (const fb::Error& e) {
                ui().error(QStringLiteral("Отпечатването не е записано в дневника на фактурите: ") + e.message());
            }
            // Asked again after recording, so the next proposal takes this print into account.
            proposeMark();
        }
    }
    m_engine.setWatermarkMode(0);
    prepareAndShow();
}

// The first print of an issued invoice is its original, every later one a copy; the
// button of the proposed marking is the one Enter presses, the user may take another.
void TformText::proposeMark()
{
    // Zero, kept for papers that are not issued invoices, underlines neither button and moves no
    // focus.
    m_proposedMark = 0;
    if (m_issuedNumber != 0) {
        try {
            m_proposedMark = ProposedInvoiceMark(m_td, m_issuedNumber);
        } catch (const fb::Error&) {
            m_proposedMark = 1; // unknown: the user chooses
        }
    }
    // Mark 1 maps to btnOriginal and mark 2 to btnCopy. findChild must find both buttons, which
    // the constructor creates.
    const char* const names[] = {"btnOriginal", "btnCopy"};
    for (int mark = 1; mark <= 2; ++mark) {
        auto* button = m_toolBar->findChild<QToolButton*>(QString::fromLatin1(names[mark - 1]));
        QFont font = button->font();
        font.setUnderline(m_proposedMark == mark);
        button->setFont(font);
        button->setToolTip(m_proposedMark == mark ? QStringLiteral("Предложено за този печат") : QString());
        if (m_proposedMark == mark)
            button->setFocus();
    }
}

void TformText::btnPrintClick()
{
    printMarked(0);
}

void TformText::btnOriginalClick()
{
    printMarked(1);
}

void TformText::btnCopyClick()
{
    printMarked(2);
}

void TformText::exportDone(bool ok, const QString& error, const QStringList& files, bool open)
{
    // Without a viewer showing the file, the user is told where it went.
    if (!ok)
        ui().error(error);
    else if (!open || files.isEmpty() || !m_openFile(files.first()))
        ui().message(QStringLiteral("Файлът е записан в ") +
                     QDir::toNativeSeparators(files.join(QStringLiteral("\r"))));
    // Runs after success and failure alike, rebuilding the plain preview.
    prepareAndShow();
}

QString TformText::askExportPath(const QString& title, const QString& filter, const QString& extension)
{
    // Named after the paper, where the user keeps his files: the folder he last saved a
    // paper in, else his documents folder.
    const QString folder = RememberedFolder(QStringLiteral("export"), DocumentsFolder());
    const QString proposed =
        QDir(folder).filePath(PaperFileStem(m_reportCode, m_engine.data()) + QLatin1Char('.') + extension);
    // An empty path means the user cancelled. The folder is remembered only when a path is chosen.
    const QString path = ui().saveFileName(title, filter, proposed);
    if (!path.isEmpty())
        RememberFolder(QStringLiteral("export"), QFileInfo(path).absolutePath());
    return path;
}

void TformText::btnWordClick()
{
    const QString path = askExportPath(QStringLiteral("Word"), QStringLiteral("RTF (*.rtf)"), QStringLiteral("rtf"));
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = m_engine.exportRtf(path, &error);
    exportDone(ok, error, {path}, true);
}

void TformText::btnPdfClick()
{
    const QString path = askExportPath(QStringLiteral("PDF"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = m_engine.exportPdf(path, &error);
    exportDone(ok, error, {path}, true);
}

void TformText::btnJpgClick()
{
    const QString path = askExportPath(QStringLiteral("JPG"), QStringLiteral("JPEG (*.jpg)"), QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    QString error;
    const QStringList pages = m_engine.exportJpeg(path, &error);
    // The export returns the page files it wrote, so an empty list counts as failure. Because open
    // is false, the message always names every page file, separated by carriage returns.
    exportDone(!pages.isEmpty(), error, pages, false);
}

// The paper goes as a PDF kept in the data folder, so that the mail program can still
// read it after this window has closed; the desktop's mail program is opened the
// freedesktop way, with the customer's address where the paper has one.
void TformText::btnEmailClick()
{
    const PaperMail mail = MailForPaper(m_reportCode, m_engine.data());
    // Creates the data folder when it is missing; the PDF is written there under the name
    // MailForPaper gives.
    QDir().mkpath(m_mailDir);
    const QString path = QDir(m_mailDir).filePath(mail.fileName);
    QString error;
    if (!m_engine.exportPdf(path, &error)) {
        ui().error(error);
    } else {
        // A paper holds the customer's data: for the owner only.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // startDetached leaves the mail program running on its own. If it cannot start, the
        // message says where the PDF was kept.
        if (!QProcess::startDetached(QStringLiteral("xdg-email"), XdgEmailArguments(mail, path)))
            ui().error(QStringLiteral("Не мога да отворя програмата за поща (xdg-email от пакета xdg-utils).\r\n"
                                      "Документът е записан в ") +
                       QDir::toNativeSeparators(path));
    }
    prepareAndShow();
}

void TformText::btnExitClick()
{
    accept();
}

void TformText::openDesigner()
{
    // The designer is modal and gets the current template, data and picture. Whatever text it
    // holds when closed replaces the engine's template.
    TformDesign designer(m_engine.templateText(), m_engine.data(), m_pictureFile, this);
    designer.exec();
    // The edited template stays in use; only the answer decides whether it is kept in the file.
    m_engine.setTemplateText(designer.templateText());
    if (ui().question(QStringLiteral("Save report ?")))
        SaveTemplate(m_engine, m_reportCode, m_templateDir);
    prepareAndShow();
}

bool TformText::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel, key or mouse input on the page view counts as the user's own scrolling and stops the
    // keep-at-top for the rest of this window's life.
    if (m_pageView && (watched == m_pageView || watched == m_pageView->viewport())) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            if (!m_userScrolled)
                QTimer::singleShot(0, this, [this] {
                    if (m_pageView && !m_userScrolled)
                        m_pageView->verticalScrollBar()->setValue(m_pageView->verticalScrollBar()->minimum());
                });
            break;
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            m_userScrolled = true;
            break;
        default:
            break;
        }
        // The event is always passed on, so the preview still scrolls and zooms as usual.
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // Ctrl, Alt and Shift must all be held, and further modifiers do not matter. The press is
        // swallowed so the button under the cursor does not act on it.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all) {
            openDesigner();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

bool runReport(Td& td, int code, const ReportSource& source, QWidget* parent)
{
    // A shop that has not given its company data yet is asked before its first paper.
    if (td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("01")).trimmed().isEmpty()) {
        ui().message(QStringLiteral("Данните за фирмата още не са въведени; те се печатат на всеки документ."));
        // The company-data dialog runs whatever its answer, and the paper is prepared after it
        // either way.
        TformWhoAmI whoAmI(td, parent);
        whoAmI.exec();
    }
    TformText form(td, parent);
    // A failed prepare has already shown its message, so the window is never shown.
    if (!form.prepareReport(code, source))
        return false;
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
    return true;
}

} // namespace

bool RunReport(Td& td, int code, int docId, QWidget* parent)
{
    // Only the document id is given; the other source fields stay empty or zero.
    return runReport(td, code, {docId, {}, 0, {}}, parent);
}

bool RunReport(Td& td, int code, const QString& masterQuery, QWidget* parent)
{
    // Only the master query is given; the other source fields stay empty or zero.
    return runReport(td, code, {0, masterQuery, 0, {}}, parent);
}

bool RunReport(Td& td, int code, const ReportSource& source, QWidget* parent)
{
    return runReport(td, code, source, parent);
}
