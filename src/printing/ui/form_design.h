#pragma once

#include "printing/report_engine.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPrinter;
class QPrintPreviewWidget;
class QTimer;

// The template designer: the template's text beside a live preview filled with the
// paper's data, and the names a template can use. Takes a template, gives the edited one.
class TformDesign : public QDialog {
    Q_OBJECT
public:
    TformDesign(const QString& templateText, const ReportData& data, const QString& pictureFile,
                QWidget* parent = nullptr);
    ~TformDesign() override;

    QString templateText() const;
    void setTemplateText(const QString& text);
    const ReportEngine& engine() const { return m_engine; }

public slots:
    // Fills the edited template and shows it (also called a moment after each edit).
    void refreshPreview();

private:
    void lstFieldsActivated(QListWidgetItem* item);
    void paintPages(QPrinter* printer);

    ReportEngine m_engine;
    QPlainTextEdit* m_editor = nullptr;
    QListWidget* m_fields = nullptr;
    QLabel* m_status = nullptr;
    QPrinter* m_printer = nullptr;
    QPrintPreviewWidget* m_preview = nullptr;
    QTimer* m_delay = nullptr;
};
