#pragma once

#include <QList>
#include <QString>

class QTreeWidget;
class QWidget;

// What the document commands need from the main window: the current document, the
// active tab, its lists and the reloads of the document lists. The main window
// implements it; tests implement it over real lists.
class DocumentView {
public:
    virtual ~DocumentView() = default;

    virtual int currentDocId() const = 0;
    virtual void setCurrentDocId(int id) = 0;
    // The active tab: 0 offers, 1 deliveries, 2 service.
    virtual int docType() const = 0;

    // Updates the document's row in its list in place, or appends and selects it; id -1
    // stands for the newest document of the type. Returns the id.
    virtual int refreshDocumentRow(int type, int id) = 0;
    // Makes the document current, fills the item list, selects the item (0 for none)
    // and shows the totals.
    virtual void showDocumentItems(QTreeWidget* list, int docId, int itemId) = 0;

    // The document and item lists of the active tab (lvDoc1/lvItem1 on the offers tab,
    // lvDoc2/lvItem2 on the deliveries tab); null on the service tab.
    virtual QTreeWidget* documentList() const = 0;
    virtual QTreeWidget* itemList() const = 0;
    // All four lists, whatever tab is active: the popup menus and their shortcut keys
    // are attached to them. Offers first, then deliveries.
    virtual QList<QTreeWidget*> documentLists() const = 0;
    virtual QList<QTreeWidget*> itemLists() const = 0;

    // The parent of the dialogs the commands open.
    virtual QWidget* dialogParent() const = 0;
};
