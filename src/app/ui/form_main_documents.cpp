// The document lists of the main window: loading, selection, totals and new items.
#include "app/ui/form_main.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "data/ui/listview.h"
#include "data/ui/wait_cursor.h"
#include "documents/doc_operations.h"
#include "documents/document_lists.h"
#include "documents/notes.h"
#include "documents/ui/document_page.h"
#include "service/ui/service_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

void reportError(const std::exception& e)
{
    if (const auto* fbError = dynamic_cast<const fb::Error*>(&e))
        ui().error(fbError->message());
    else
        ui().error(ErrorText(e));
}

void selectRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    SelectListRow(list, row);
}

} // namespace

// Only document types 0 and 1 have a page with lists, and m_pages is indexed by that type. Any
// other type, such as 2 for the service page, yields null, which callers check for.
QTreeWidget* TmainForm::itemList() const
{
    const int type = docType();
    return type == 0 || type == 1 ? m_pages[type]->lvItem : nullptr;
}

QTreeWidget* TmainForm::documentList() const
{
    const int type = docType();
    return type == 0 || type == 1 ? m_pages[type]->lvDoc : nullptr;
}

// Pairs each document list with the item list of the same page by comparing pointers. A list that
// is neither lvDoc1 nor lvDoc2 maps to null, and ShowDocumentItems accepts null.
QTreeWidget* TmainForm::itemListFor(QTreeWidget* docList) const
{
    return docList == lvDoc1 ? lvItem1 : docList == lvDoc2 ? lvItem2 : nullptr;
}

// The current document is forgotten and status panels 3 to 5 are blanked first, so totals from the
// page just left never show beside another page's lists. A document page then reloads with its own
// filter text and date range, while type 2 reloads the service page instead.
void TmainForm::PageDocTypeChange()
{
    CurrentDocId = 0;
    for (int panel = 3; panel <= 5; ++panel)
        setPanel(panel, QString());
    const int type = docType();
    if (type == 0 || type == 1) {
        const DocumentPage* page = m_pages[type];
        LoadDocumentList(type, page->filter->text(), page->dateFrom->date(), page->dateTo->date());
    }
    if (type == 2)
        servicePage->reload();
}

void TmainForm::btnClearFilterClick(DocumentPage* page)
{
    // The reset runs before the reload, so the reload reads the cleared text and dates back from
    // the page's own controls.
    page->resetFilter();
    LoadDocumentList(docType(), page->filter->text(), page->dateFrom->date(), page->dateTo->date());
}

void TmainForm::btnApplyFilterClick(DocumentPage* page)
{
    // A date that does not read as one would silently drop its bound.
    for (DateBox* box : {page->dateFrom, page->dateTo}) {
        // Each box is checked in order and the first invalid one takes the focus. The reload is
        // then skipped, so the list on screen stays as it was.
        if (!box->hasValidText()) {
            ui().error(QStringLiteral("Невалидна дата: ") + box->text());
            box->setFocus();
            return;
        }
    }
    LoadDocumentList(docType(), page->filter->text(), page->dateFrom->date(), page->dateTo->date());
}

void TmainForm::LoadDocumentList(int type, const QString& text, const QDate& lo, const QDate& hi)
{
    // Nothing happens before the window is ready, or for a type without a document list.
    if (!isReady())
        return;
    QTreeWidget* list = type == 0 ? lvDoc1 : type == 1 ? lvDoc2 : nullptr;
    if (!list)
        return;
    try {
        // The WaitCursor lives only inside the try block, so it is destroyed during unwinding and
        // the normal cursor is back before any error box appears.
        WaitCursor wait;
        FillListView(m_td, list, DocumentListSql(type, text, lo, hi));
    } catch (const std::exception& e) {
        reportError(e);
        return;
    }
    const int count = list->topLevelItemCount();
    // With rows, the last one is selected and the list gets the focus. With no rows, the item list
    // is cleared and the totals panels are blanked.
    if (count > 0) {
        selectRow(list, list->topLevelItem(count - 1));
        list->setFocus();
    } else {
        // No document is listed, so none stays current.
        ShowDocumentItems(itemListFor(list), 0, 0);
        for (int panel = 3; panel <= 5; ++panel)
            setPanel(panel, QString());
    }
}

void TmainForm::lvDoc2SelectItem(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // The id comes from column 0 of the first selected row. toInt gives 0 for text that is not a
    // number, and ShowDocumentItems then only clears the items.
    CurrentDocId = selected.first()->text(0).toInt();
    ShowDocumentItems(itemListFor(list), CurrentDocId, 0);
}

// Rebuilds one document's row from the database and returns the id it worked on. An id of -1 means
// the newest document of the type, and that resolved id is returned even when there is no list or
// the row cannot be read. Before the window is ready it returns 0.
int TmainForm::RefreshDocumentRow(int type, int id)
{
    if (!isReady())
        return 0;
    QTreeWidget* list = type == 0 ? lvDoc1 : type == 1 ? lvDoc2 : nullptr;
    if (id == -1)
        id = NewestDocumentId(m_td, type);
    if (!list)
        return id;
    WaitCursor wait;
    QStringList values;
    try {
        values = DocumentRowTexts(m_td, type, id);
    } catch (const std::exception& e) {
        reportError(e);
        return id;
    }
    // A document that does not exist (any more) gets no empty row.
    if (values.isEmpty() || values.first().isEmpty())
        return id;
    // The selected row is updated in place only when its column 0 already shows this id. Otherwise
    // a new row is appended, selected and focused. Example: with the row for 15 selected, id 15
    // updates it, while id 16 appends a new row.
    QTreeWidgetItem* row = list->selectedItems().value(0);
    const bool inPlace = row && row->text(0) == QString::number(id);
    if (!inPlace)
        row = new QTreeWidgetItem;
    // The first value goes into column 0, and value i goes into column i+1. So the first value
    // appears twice, in columns 0 and 1.
    row->setText(0, values.first());
    for (int i = 0; i < values.size(); ++i)
        row->setText(i + 1, values.at(i));
    AlignListRow(list, row);
    if (inPlace)
        return id;
    list->addTopLevelItem(row);
    selectRow(list, list->topLevelItem(list->topLevelItemCount() - 1));
    list->setFocus();
    return id;
}

// Makes docId current even when the list is null, then clears and refills the item list. A docId
// of 0 or a null list stops after the clear and leaves the totals panels untouched. The items
// query depends on the document's type and on whether it has credit notes.
void TmainForm::ShowDocumentItems(QTreeWidget* list, int docId, int itemId)
{
    CurrentDocId = docId;
    if (list)
        list->clear();
    if (docId == 0 || !list)
        return;
    try {
        WaitCursor wait;
        FillListView(m_td, list, DocumentItemsSql(DocumentType(m_td, docId), docId, HasCreditNotes(m_td, docId)));
    } catch (const std::exception& e) {
        reportError(e);
        return;
    }
    // When itemId is nonzero, the row whose column 0 equals it is selected. If no row matches,
    // nothing is selected.
    if (itemId != 0) {
        const QString caption = QString::number(itemId);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == caption) {
                selectRow(list, list->topLevelItem(i));
                break;
            }
        }
    }
    setPanel(4, QString());
    setPanel(3, QString());
    // Net goes to panel 4, gross to panel 5 and change to panel 3.
    const StatusBarTotals totals = ComputeDocumentTotals(m_td, docId);
    setPanel(4, totals.net);
    setPanel(5, totals.gross);
    setPanel(3, totals.change);
}

// Does nothing when no document is current. A document marked sold gets a message and is left
// unchanged. Otherwise the new item's id from AddElementItem is selected once the current page's
// item list reloads.
void TmainForm::AddElementToDocument(int plId)
{
    if (CurrentDocId == 0)
        return;
    int itemId = 0;
    try {
        if (IsDocumentSold(m_td, CurrentDocId)) {
            ui().message(QStringLiteral("Тази система е отбелязана като продадена, не можете да правите промени"));
            return;
        }
        itemId = AddElementItem(m_td, CurrentDocId, plId);
    } catch (const std::exception& e) {
        reportError(e);
        return;
    }
    ShowDocumentItems(itemList(), CurrentDocId, itemId);
}
