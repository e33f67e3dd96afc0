#pragma once

#include "documents/notes.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class Td;

// A credit or debit note on an issued invoice of a document: the invoice, the lines and
// quantities to credit or one amount, the reason; the sums as the paper will show them.
// "Издай" issues the note and prints it; the notes already issued on the document are
// listed and can be printed again.
class TformNote : public QDialog {
    Q_OBJECT
public:
    // Prints a note: its print code and number.
    using PrintNote = std::function<void(int code, int number)>;

    TformNote(Td& td, int docId, NoteKind kind, PrintNote print = {}, QWidget* parent = nullptr);

    // The number of the note issued here; 0 while none is.
    int issuedNumber() const { return m_issued; }
    // The invoices a note can be issued on; none: the dialog has nothing to do.
    const QList<NotedInvoice>& invoices() const { return m_invoices; }
    // The notes already issued on the document.
    const QList<IssuedNote>& notes() const { return m_notes; }

public slots:
    void btnOKClick();
    void btnPrintNoteClick();

private:
    void load();
    void showInvoice();
    void showNotes();
    void updateSums();
    const NotedInvoice* currentInvoice() const;
    bool byLines() const;
    // The lines chosen; false with the reason when a box does not hold a number.
    bool chosenLines(QList<NoteLine>* lines, QString* error) const;

    Td& m_td;
    int m_docId;
    NoteKind m_kind;
    PrintNote m_print;
    int m_issued = 0;
    QList<NotedInvoice> m_invoices;
    QList<IssuedNote> m_notes;

    QComboBox* m_cbInvoice = nullptr;
    QRadioButton* m_rbLines = nullptr;
    QRadioButton* m_rbAmount = nullptr;
    QTableWidget* m_twLines = nullptr;
    QLineEdit* m_boxAmount = nullptr;
    QLineEdit* m_boxReason = nullptr;
    QLabel* m_lblRemaining = nullptr;
    QLabel* m_lblSums = nullptr;
    QTreeWidget* m_lvNotes = nullptr;
};
