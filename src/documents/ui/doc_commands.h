#pragma once

#include <QObject>

#include <functional>

class DocumentView;
class QAction;
class QMenu;
class QPoint;
class QTreeWidget;
class Td;
class TpopupDoc;

// The commands of the document lists (popDoc) and item lists (popItem): edit, copy,
// create and delete documents, mark an offer sold, reprice it at today's rate, make a
// delivery from it, edit and delete items. Fills both menus, attaches them and their
// shortcut keys to the view's lists and handles double clicks on the rows.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    // Prints a paper from the numbers dialog: the dialog and the print code.
    using PrintHandler = std::function<void(TpopupDoc& dialog, int code)>;

    DocumentCommands(Td& td, DocumentView& view, QMenu* popDoc, QMenu* popItem, PrintHandler print = {},
                     QObject* parent = nullptr);
    // Prints a credit or debit note: its print code and number. Without one, notes are
    // issued but not printed.
    using NotePrintHandler = std::function<void(int code, int number)>;
    void setNotePrinter(NotePrintHandler print) { m_printNote = std::move(print); }

public slots:
    void mnuEditDoc1Click();
    void mnuCopyDoc1Click();
    void mnuDocNew1Click();
    void mnuDocDel1Click();
    void mnuMarkAsSold1Click();
    void mnuRecalculate1Click();
    void mnuSendToDeliv1Click();
    void mnuCreditNote1Click();
    void mnuDebitNote1Click();
    void popItemProperties1Click();
    void popItemDelete1Click();

private:
    QAction* addAction(QMenu* menu, const QString& caption, const QString& name, const QKeySequence& key,
                       void (DocumentCommands::*handler)());
    void showNumbersDialog();
    void showNoteDialog(bool credit);
    // The selected row of a list if it has the focus, else null.
    static QTreeWidget* focusedList(const QList<QTreeWidget*>& lists);
    int focusedItemId(QTreeWidget** list) const;

    Td& m_td;
    DocumentView& m_view;
    PrintHandler m_print;
    NotePrintHandler m_printNote;
    QMenu* m_popDoc;
    QMenu* m_popItem;
};
