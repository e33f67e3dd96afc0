#pragma once

#include "pricelist/pricelist_rows.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

// The rows of one price list as a tree by ID and PID (PID 0 at the top). Read only;
// an empty model stands for a closed list.
class PriceListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColId, ColPid, ColTid, ColText, ColPrice1, ColPrice2, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1, TidRole, LevelRole };

    explicit PriceListModel(int listNn, QObject* parent = nullptr);

    int listNn() const { return m_listNn; }
    void setRows(QList<PriceListRow> rows);
    void clear();
    // The sign in the caption of the home-currency price column ("лв", "€").
    void setHomeCurrencySign(const QString& sign);
    // Shows only the rows whose text holds the given text (ignoring case), with their
    // groups and, under a matching group, its elements; empty text shows every row.
    // The filter stays for later loads. A change of filter that shows other rows is a
    // layout change: indexes of rows still shown stay valid (and open), those of hidden
    // rows become invalid. One that shows the same rows changes nothing the views see;
    // the result says whether the shown rows changed.
    bool setFilter(const QString& text);
    const QString& filter() const { return m_filter; }
    // Every row of the list, shown or not.
    qsizetype totalRows() const { return m_rows.size(); }
    // The shown cells of a price column with the longest texts, at most count of them.
    QModelIndexList longestPrices(int column, int count) const;
    // The shown rows that have shown rows under them, parents before their children.
    QModelIndexList shownParents() const;
    // The row behind an index, nullptr for an invalid one.
    const PriceListRow* rowAt(const QModelIndex& index) const;
    // 0 top rows, 1 groups, 2 elements; -1 for an invalid index.
    int level(const QModelIndex& index) const;
    // The shown row with that ID (first column); invalid when absent or filtered out.
    QModelIndex indexOfId(int id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        int parent = -1;  // index into m_rows, -1 at the top
        int position = 0; // among its parent's children
        int level = 0;
        QList<int> children;
    };
    // The shown children of a node (-1: the top rows).
    struct Children {
        const int* first;
        qsizetype count;
    };
    Children childrenOf(int node) const;
    int positionOf(int node) const;
    bool isShown(int node) const { return m_filter.isEmpty() || m_shown.at(node); }
    // Which rows' own texts hold the text; with narrow, only rows that held the last
    // filter are looked at (the text holds that filter, so no other row can match).
    void matchRows(const QString& text, bool narrow);
    // The rows to show for m_matched: the matches, what lies under them and above them.
    void markShown(char* shown);
    // The shown children of every shown row, from m_shown.
    void listShownChildren();
    QIcon iconFor(int level) const;

    int m_listNn;
    QString m_homeSign = QStringLiteral("лв");
    QList<PriceListRow> m_rows;
    QList<Node> m_nodes;
    QList<int> m_top;
    QList<int> m_order; // parents before their children
    // The parent of each row in m_order, in the same order (-1 at the top), and the
    // rows with children, in m_order's order: the filter reads these instead of Node.
    QList<int> m_orderParent;
    QList<int> m_parents;
    // The texts in lower case, for the filter: row i's from m_foldedStart[i] to
    // m_foldedStart[i + 1].
    QString m_folded;
    QList<qsizetype> m_foldedStart;
    QString m_filter;
    // The visible tree while a filter is set: each shown node's shown children lie in
    // m_shownChildren from m_shownFirst on, m_shownCount of them. Every array but
    // m_shownTop holds one entry per row.
    QList<int> m_shownChildren;
    QList<int> m_shownFirst;
    QList<int> m_shownCount;
    QList<int> m_shownTop;
    QList<int> m_shownPosition;
    QList<char> m_shown;
    QList<char> m_nextShown;
    QList<char> m_matched;
    QList<char> m_underMatch;
    QHash<int, int> m_byId;
    QIcon m_icons[3];
};
