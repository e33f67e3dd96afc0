/*
 * Fills the document and item popup menus and attaches them and their shortcut keys to every list
 * the DocumentView holds when the object is built. Each handler takes the current document or
 * focused item from the view. It checks the document kind (0 offers, 1 deliveries), runs the
 * document operations or opens a dialog, and then refreshes only the affected row or item list.
 * All handlers share one Td connection and one view, and most return quietly when nothing usable
 * is selected.
 */
#include "documents/ui/doc_commands.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "documents/doc_operations.h"
#include "documents/document_lists.h"
#include "documents/ui/document_view.h"
#include "documents/ui/form_item.h"
#include "documents/ui/form_note.h"
#include "documents/ui/pop_doc.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Returns the first selected row, or null for a null list or an empty selection.
QTreeWidgetItem* selectedRow(QTreeWidget* list)
{
    if (!list)
        return nullptr;
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// A focused list with no selected row means there is nothing to act on, so handlers stop. A null
// or unfocused list gives false.
bool focusedWithoutSelection(QTreeWidget* list)
{
    return list && list->hasFocus() && !selectedRow(list);
}

// The document number as the offers list shows it (the second of the row's columns).
QString numberOf(QTreeWidgetItem* row)
{
    // Returns an empty text for a null row.
    return row ? row->text(2) : QString();
}

} // namespace

DocumentCommands::DocumentCommands(Td& td, DocumentView& view, QMenu* popDoc, QMenu* popItem, PrintHandler print,
                                   QObject* parent)
    : QObject(parent)
    , m_td(td)
    , m_view(view)
    , m_print(std::move(print))
    , m_popDoc(popDoc)
    , m_popItem(popItem)
{
    // F2 and a double click both open the numbers dialog; the default action is the one the menu
    // marks as default.
    QAction* edit = addAction(popDoc, QStringLiteral("Редактирай"), QStringLiteral("mnuEditDoc1"), Qt::Key_F2,
                              &DocumentCommands::mnuEditDoc1Click);
    popDoc->setDefaultAction(edit);
    addAction(popDoc, QStringLiteral("Дублирай"), QStringLiteral("mnuCopyDoc1"), Qt::Key_F5,
              &DocumentCommands::mnuCopyDoc1Click);
    addAction(popDoc, QStringLiteral("Създай нова"), QStringLiteral("mnuDocNew1"),
              QKeySequence(Qt::CTRL | Qt::Key_Insert), &DocumentCommands::mnuDocNew1Click);
    addAction(popDoc, QStringLiteral("Изтрий избраната"), QStringLiteral("mnuDocDel1"),
              QKeySequence(Qt::CTRL | Qt::Key_Delete), &DocumentCommands::mnuDocDel1Click);
    popDoc->addSeparator();
    addAction(popDoc, QStringLiteral("Маркирай като продадена"), QStringLiteral("mnuMarkAsSold1"), {},
              &DocumentCommands::mnuMarkAsSold1Click);
    popDoc->addSeparator();
    addAction(popDoc, QStringLiteral("Преизчисли с днешния курс"), QStringLiteral("mnuRecalculate1"), {},
              &DocumentCommands::mnuRecalculate1Click);
    popDoc->addSeparator();
    addAction(popDoc, QStringLiteral("Създай като документ за доставка"), QStringLiteral("mnuSendToDeliv1"), {},
              &DocumentCommands::mnuSendToDeliv1Click);
    popDoc->addSeparator();
    addAction(popDoc, QStringLiteral("Кредитно известие"), QStringLiteral("mnuCreditNote1"), {},
              &DocumentCommands::mnuCreditNote1Click);
    addAction(popDoc, QStringLiteral("Дебитно известие"), QStringLiteral("mnuDebitNote1"), {},
              &DocumentCommands::mnuDebitNote1Click);

    QAction* properties = addAction(popItem, QStringLiteral("Редактирай"), QStringLiteral("popItemProperties1"),
                                    Qt::Key_Return, &DocumentCommands::popItemProperties1Click);
    popItem->setDefaultAction(properties);
    addAction(popItem, QStringLiteral("Изтрий"), QStringLiteral("popItemDelete1"), Qt::Key_Delete,
              &DocumentCommands::popItemDelete1Click);
    // This action has no handler and is disabled, so Insert does nothing on the item lists.
    QAction* add = addAction(popItem, QStringLiteral("Добави"), QStringLiteral("N9"), Qt::Key_Insert, nullptr);
    add->setEnabled(false);

    // The menus pop up on their lists, whose focus makes their shortcut keys work.
    auto attach = [](QTreeWidget* list, QMenu* menu) {
        // Added to the list itself so their WidgetWithChildrenShortcut keys fire while that list
        // has the focus.
        list->addActions(menu->actions());
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, menu,
                [list, menu](const QPoint& pos) { menu->popup(list->viewport()->mapToGlobal(pos)); });
    };
    // Only the lists that exist now get the menus and double-click handlers.
    for (QTreeWidget* list : view.documentLists()) {
        attach(list, popDoc);
        connect(list, &QTreeWidget::itemDoubleClicked, this, &DocumentCommands::mnuEditDoc1Click);
    }
    for (QTreeWidget* list : view.itemLists()) {
        attach(list, popItem);
        connect(list, &QTreeWidget::itemDoubleClicked, this, &DocumentCommands::popItemProperties1Click);
    }
}

// Each shortcut is bound to the widgets holding the action, so one key can act on different menus
// depending on which list is focused. A null handler leaves the action unconnected.
QAction* DocumentCommands::addAction(QMenu* menu, const QString& caption, const QString& name, const QKeySequence& key,
                                     void (DocumentCommands::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

// Returns the first list of the given ones that has the focus, or null.
QTreeWidget* DocumentCommands::focusedList(const QList<QTreeWidget*>& lists)
{
    for (QTreeWidget* list : lists)
        if (list->hasFocus())
            return list;
    return nullptr;
}

// Only a focused item list with a selection counts. Column 0 holds the item id. Otherwise the out
// parameter is set to null and 0 is returned, which every caller reads as no item.
int DocumentCommands::focusedItemId(QTreeWidget** list) const
{
    for (QTreeWidget* l : m_view.itemLists()) {
        if (l->hasFocus() && selectedRow(l)) {
            *list = l;
            return selectedRow(l)->text(0).toInt();
        }
    }
    *list = nullptr;
    return 0;
}

void DocumentCommands::showNumbersDialog()
{
    // The dialog works on the view's current document. Its mark-as-sold command runs the menu
    // handler, so the document row refreshes there too.
    TpopupDoc dialog(m_td, m_view.currentDocId(), m_print, m_view.dialogParent());
    dialog.setMarkAsSoldCommand([this] { mnuMarkAsSold1Click(); });
    dialog.exec();
}

void DocumentCommands::mnuEditDoc1Click()
{
    for (QTreeWidget* list : m_view.documentLists())
        if (focusedWithoutSelection(list))
            return;
    // Ids of 0 or below mean no document is current.
    const int docId = m_view.currentDocId();
    if (docId <= 0)
        return;
    const int type = m_view.docType();
    showNumbersDialog();
    // The row is reread with the kind read before the dialog opened.
    m_view.refreshDocumentRow(type, docId);
}

void DocumentCommands::mnuCopyDoc1Click()
{
    const QList<QTreeWidget*> lists = m_view.documentLists();
    // Index 0 is the offers list and index 1 the deliveries list; copying works from offers only.
    QTreeWidget* offers = lists.value(0);
    QTreeWidget* deliveries = lists.value(1);
    if (deliveries && deliveries->hasFocus()) {
        ui().message(OffersOnlyText());
        return;
    }
    if (focusedWithoutSelection(offers) || m_view.docType() != 0 || m_view.currentDocId() <= 0)
        return;
    const int source = m_view.currentDocId();
    // A copy that was not inserted gets no items: they would land in another document.
    const int copy = CopyDocument(m_td, source, numberOf(selectedRow(offers)));
    if (copy == 0) {
        ui().error(CopyFailedText());
        return;
    }
    // Made current before the dialog, since showNumbersDialog opens on the current id. It is
    // refreshed again afterwards to show what the dialog changed.
    m_view.setCurrentDocId(m_view.refreshDocumentRow(0, copy));
    showNumbersDialog();
    m_view.setCurrentDocId(m_view.refreshDocumentRow(0, copy));
}

void DocumentCommands::mnuDocNew1Click()
{
    const int type = m_view.docType();
    // Only offers (0) and deliveries (1) can be created.
    if (type != 0 && type != 1)
        return;
    // Without the new row the dialog would open on the previous document as if it were new.
    const int id = InsertNewDocument(m_td, type);
    if (id == 0) {
        ui().error(QStringLiteral("Новият документ не беше създаден."));
        return;
    }
    // By its own id: another workstation's newer document is not this one.
    m_view.setCurrentDocId(m_view.refreshDocumentRow(type, id));
    showNumbersDialog();
    m_view.setCurrentDocId(m_view.refreshDocumentRow(type, id));
}

void DocumentCommands::mnuDocDel1Click()
{
    const QList<QTreeWidget*> lists = m_view.documentLists();
    for (QTreeWidget* list : lists)
        if (focusedWithoutSelection(list))
            return;
    // Taken before asking: on a real display the focus comes back to the list only some
    // time after the question box has closed.
    QTreeWidget* list = focusedList(lists);
    // A null list yields no row and thus id 0, which skips the refusal check.
    const QTreeWidgetItem* selected = selectedRow(list);
    const int id = selected ? selected->text(0).toInt() : 0;
    if (const QString refusal = id ? DocumentDeletionRefusal(m_td, id) : QString(); !refusal.isEmpty()) {
        ui().message(refusal);
        return;
    }
    if (!ui().question(QStringLiteral("Сигурен ли сте, че искате да изтриете избрания документ ?")))
        return;
    // On success, only the row whose column 0 equals the id is removed; the list is not reloaded.
    if (!DeleteDocument(m_td, id) || id == 0)
        return;
    const QString caption = QString::number(id);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == caption) {
            delete list->takeTopLevelItem(i);
            break;
        }
    }
}

void DocumentCommands::mnuMarkAsSold1Click()
{
    if (m_view.docType() != 0) {
        ui().message(OffersOnlyText());
        return;
    }
    const int docId = m_view.currentDocId();
    // AskUser lets MarkAsSold put its questions to the user. Tell reports the outcome, and the row
    // is reread only when marking succeeded.
    const Outcome marked = MarkAsSold(m_td, docId, AskUser);
    Tell(marked);
    if (marked)
        m_view.refreshDocumentRow(0, docId);
}

void DocumentCommands::mnuRecalculate1Click()
{
    if (m_view.docType() != 0) {
        ui().message(OffersOnlyText());
        return;
    }
    const int docId = m_view.currentDocId();
    if (docId <= 0)
        return;
    // A sold offer keeps the sum its buyer confirmed.
    if (IsDocumentSold(m_td, docId)) {
        ui().message(SoldDocumentText());
        return;
    }
    // Without today's rate every amount would become 0.
    if (m_td.TodayUsdRate <= 0) {
        ui().message(QStringLiteral("Няма валутен курс на долара за днес."));
        return;
    }
    try {
        // How much and in what: the final price before and after, and the difference.
        if (!ui().question(RecalculationQuestion(DocumentPriceAtToday(m_td, docId))))
            return;
        RecalculateToday(m_td, docId);
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
    }
    // Reached after a recalculation or an error, but not when the user declined the question.
    m_view.showDocumentItems(m_view.itemLists().value(0), docId, 0);
}

void DocumentCommands::mnuSendToDeliv1Click()
{
    if (m_view.docType() != 0) {
        ui().message(OffersOnlyText());
        return;
    }
    QTreeWidgetItem* row = selectedRow(m_view.documentLists().value(0));
    // Needs a selected offer row as well as a current document; the row's number goes with the new
    // delivery.
    if (!row || m_view.currentDocId() <= 0)
        return;
    // The deliveries list shows the new document when its tab is next opened.
    if (CreateDeliveryFromOffer(m_td, m_view.currentDocId(), numberOf(row)) == 0)
        ui().error(CopyFailedText());
}

void DocumentCommands::mnuCreditNote1Click()
{
    showNoteDialog(true);
}

void DocumentCommands::mnuDebitNote1Click()
{
    showNoteDialog(false);
}

void DocumentCommands::showNoteDialog(bool credit)
{
    if (m_view.docType() != 0) {
        ui().message(OffersOnlyText());
        return;
    }
    const int docId = m_view.currentDocId();
    if (docId <= 0)
        return;
    // Without a note printer set, notes are issued but not printed.
    TformNote dialog(m_td, docId, credit ? NoteKind::Credit : NoteKind::Debit, m_printNote, m_view.dialogParent());
    // A dialog with neither invoices nor notes would have nothing to attach a note to, so it is
    // not shown.
    if (dialog.invoices().isEmpty() && dialog.notes().isEmpty()) {
        ui().message(QStringLiteral("Документът няма издадена фактура: известие се издава към издадена фактура."));
        return;
    }
    dialog.exec();
    // Items are reloaded only if a note was actually issued.
    if (dialog.issuedNumber() != 0)
        m_view.showDocumentItems(m_view.itemLists().value(0), docId, 0);
}

void DocumentCommands::popItemProperties1Click()
{
    QTreeWidget* list = nullptr;
    const int itemId = focusedItemId(&list);
    if (itemId == 0)
        return;
    {
        // Scoped so the editor is destroyed before the list is refreshed.
        TformItem editor(m_td, m_view.dialogParent());
        editor.EditItem(itemId);
    }
    // Reloads the same list the item came from, passing the item's id.
    m_view.showDocumentItems(list, m_view.currentDocId(), itemId);
}

void DocumentCommands::popItemDelete1Click()
{
    QTreeWidget* list = nullptr;
    const int itemId = focusedItemId(&list);
    if (itemId == 0)
        return;
    // A sold document keeps its items: the user is told and the list stays as it is.
    if (DeleteItem(m_td, m_view.currentDocId(), itemId) == ItemDeletion::Sold)
        ui().message(SoldDocumentText());
    else
        m_view.showDocumentItems(list, m_view.currentDocId(), itemId);
}
