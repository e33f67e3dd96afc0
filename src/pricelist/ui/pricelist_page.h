#pragma once

#include <QTabWidget>

class PriceListModel;
class QTreeView;
class Td;

// The left pane's page control: the custom list and the supplier list, each a tree
// over its own PRICELIST rows. Only the active tab's list is loaded.
class PriceListPage : public QTabWidget {
    Q_OBJECT
public:
    explicit PriceListPage(Td& td, QWidget* parent = nullptr);

    QWidget* tabSheet(int index) const { return m_sheets[index]; }
    QTreeView* tree(int index) const { return m_trees[index]; }
    PriceListModel* model(int index) const { return m_models[index]; }

    // Closes both lists and loads the active one; errors of the load reach the caller.
    void reload();
    void setWorkspaceColor(const QColor& color);

signals:
    // A double-click on an element (a level-2 node with a positive ID); the PL row's ID.
    void elementDoubleClicked(int plId);

private:
    void treeDoubleClicked(int index);

    Td& m_td;
    QWidget* m_sheets[2];
    QTreeView* m_trees[2];
    PriceListModel* m_models[2];
};
