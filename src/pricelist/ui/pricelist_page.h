#pragma once

#include <QSet>
#include <QTabWidget>

class PriceListModel;
class QLineEdit;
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
    // The box over each tree that filters it as the user types.
    QLineEdit* searchBox(int index) const { return m_search[index]; }

    // What the user opened and focused in each tree, by ID; a window built anew after a
    // backup or restore takes it over before its first load.
    struct View {
        QSet<int> expanded[2];
        int currentId[2] = {0, 0};
        bool seen[2] = {false, false};
    };
    View view() const;
    void setView(const View& view);

    // Closes both lists and loads the active one; errors of the load reach the caller.
    // The tree's open groups, its focused node and its filter are kept.
    void reload();
    void setWorkspaceColor(const QColor& color);
    // The narrowest the page may be with every price of its trees whole.
    int neededWidth() const;

signals:
    // A double-click on an element (a level-2 node with a positive ID); the PL row's ID.
    void elementDoubleClicked(int plId);

private:
    void treeDoubleClicked(int index);
    void searchChanged(int index);
    // Opens the remembered groups (every shown group while filtering) and focuses the
    // remembered node, else the first one.
    void restoreView(int index);
    // Makes the tree's own table of rows in sight big enough for the whole list.
    void growRowTable(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Td& m_td;
    QWidget* m_sheets[2];
    QTreeView* m_trees[2];
    PriceListModel* m_models[2];
    QLineEdit* m_search[2];
    // What the user opened and focused, by ID, so that loads and tab changes keep it.
    QSet<int> m_expanded[2];
    int m_currentId[2] = {0, 0};
    bool m_seen[2] = {false, false};
    bool m_restoring = false;
    qsizetype m_grownRows[2] = {0, 0};
};
