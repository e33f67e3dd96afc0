#pragma once

#include "printing/report_engine.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QPrinter;
class Td;
class QPrintPreviewWidget;
class QToolBar;
class QGraphicsView;
class QToolButton;

// What a paper is printed from.
struct ReportSource {
    int docId = 0;       // print codes ±100 … ±199: the DOC row
    QString masterQuery; // codes 31 … 39: the query whose first row is the master record
    int noteNumber = 0;  // codes 107 and 108: the note's number
    QDate month;         // code 109: a day of the ledger's month
    int paperNumber = 0; // an invoice paper of that issued number (a cancelled one), not the document's
};

// The report window "Печат": the filled template of one print code in a preview fitted to
// the page width, printed plainly or marked ОРИГИНАЛ or КОПИЕ, exported to RTF, PDF and
// JPEG, or sent by e-mail as PDF. Ctrl+Alt+Shift with the right mouse button on the toolbar opens the template
// designer.
class TformText : public QDialog {
    Q_OBJECT
public:
    explicit TformText(Td& td, QWidget* parent = nullptr);
    ~TformText() override;

    // Loads the template and the data of code; false, with the database's error shown,
    // when the data cannot be read.
    bool prepareReport(int code, const ReportSource& source);

    int reportCode() const { return m_reportCode; }
    // 1 while the ОРИГИНАЛ print runs, 2 during КОПИЕ, 0 otherwise.
    int watermarkMode() const { return m_engine.watermarkMode(); }
    const ReportEngine& engine() const { return m_engine; }
    // The marking proposed for the next print of an issued invoice paper (1 ОРИГИНАЛ, 2
    // КОПИЕ), 0 for other papers.
    int proposedMark() const { return m_proposedMark; }
    QPrintPreviewWidget* preview() const { return m_preview; }

    // The folder of the template files and the picture file; beside the program by default.
    void setTemplateDir(const QString& dir) { m_templateDir = dir; }
    void setPictureFile(const QString& path) { m_pictureFile = path; }
    // Chooses the printer (the print dialog by default); false cancels the print.
    void setPrinterChooser(std::function<bool(QPrinter&)> chooser) { m_choosePrinter = std::move(chooser); }
    // Opens an exported file (the desktop's application for it by default); false when
    // nothing could open it.
    void setFileOpener(std::function<bool(const QString&)> opener) { m_openFile = std::move(opener); }
    // Where a paper sent by e-mail is saved as PDF; the program's data folder by default.
    void setMailDir(const QString& dir) { m_mailDir = dir; }

public slots:
    void btnPrintClick();
    void btnOriginalClick();
    void btnCopyClick();
    void btnWordClick();
    void btnPdfClick();
    void btnJpgClick();
    void btnEmailClick();
    void btnExitClick();
    void openDesigner();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& text, void (TformText::*slot)());
    void prepareAndShow();
    void printMarked(int mode);
    void proposeMark();
    void paintPages(QPrinter* printer);
    // The save dialog of an export; empty when cancelled.
    QString askExportPath(const QString& title, const QString& filter, const QString& extension);
    void exportDone(bool ok, const QString& error, const QStringList& files, bool open);

    Td& m_td;
    QGraphicsView* m_pageView = nullptr; // the preview's own scrolling view
    bool m_userScrolled = false;

    ReportEngine m_engine;
    int m_reportCode = 0;
    int m_issuedNumber = 0;
    int m_proposedMark = 0;
    QString m_templateDir;
    QString m_pictureFile;
    QString m_mailDir;
    QToolBar* m_toolBar = nullptr;
    QPrinter* m_previewPrinter = nullptr;
    QPrintPreviewWidget* m_preview = nullptr;
    std::function<bool(QPrinter&)> m_choosePrinter;
    std::function<bool(const QString&)> m_openFile;
};

// Shows the report window for a print code and returns when the user closes it; false when
// the paper's data could not be read (the error was shown, the window was not).
bool RunReport(Td& td, int code, int docId, QWidget* parent = nullptr);
bool RunReport(Td& td, int code, const QString& masterQuery, QWidget* parent = nullptr);
bool RunReport(Td& td, int code, const ReportSource& source, QWidget* parent = nullptr);
