#pragma once

#include <QString>

class QWidget;

// What the commands of the custom list need from its tree (the main window's
// cxDBTL0 over PRICELIST(0)): the focused node, a reload, and the focus moved.
class CustomListView {
public:
    virtual ~CustomListView() = default;

    // The tree itself: parent of the dialogs and holder of the commands' keys.
    virtual QWidget* treeWidget() const = 0;

    // The focused node: its level (0 top row, 1 group, 2 element; -1 when no node
    // has the focus), the PL row id, its text, its parent's text, and whether it has
    // children.
    virtual int focusedLevel() const = 0;
    virtual int focusedId() const = 0;
    virtual QString focusedText() const = 0;
    virtual QString focusedParentText() const = 0;
    virtual bool focusedHasChildren() const = 0;

    // Reopens the tree's query with its display updates suspended meanwhile.
    virtual void reload() = 0;
    // Focuses the node of that PL row, if the tree shows one.
    virtual void focusNode(int plId) = 0;
};
