#include "pricelist/ui/pricelist_model.h"

#include <QBrush>
#include <QHash>

PriceListModel::PriceListModel(int listNn, QObject* parent) : QAbstractItemModel(parent), m_listNn(listNn)
{
    // Pictures by level: the list, its groups, their elements.
    m_icons[0] = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    m_icons[1] = QIcon::fromTheme(QStringLiteral("folder"));
    m_icons[2] = QIcon::fromTheme(QStringLiteral("package-x-generic"));
}

void PriceListModel::setRows(QList<PriceListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_nodes = QList<Node>(m_rows.size());
    m_top.clear();

    QHash<int, int> byId;
    byId.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        byId.insert(m_rows.at(i).id, i);
    for (int i = 0; i < m_rows.size(); ++i) {
        const int pid = m_rows.at(i).pid;
        // A row whose parent is missing is still shown, at the top.
        m_nodes[i].parent = pid != 0 && pid != m_rows.at(i).id ? byId.value(pid, -1) : -1;
    }

    // Levels from the top down; rows caught in a cycle of parents join the top.
    QList<bool> placed(m_rows.size(), false);
    QList<QList<int>> children(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_nodes.at(i).parent >= 0)
            children[m_nodes.at(i).parent].append(i);
    auto descend = [&](int root, int level) {
        QList<int> queue{root};
        m_nodes[root].level = level;
        placed[root] = true;
        for (qsizetype q = 0; q < queue.size(); ++q) {
            const int n = queue.at(q);
            for (int c : children.at(n)) {
                if (placed.at(c))
                    continue;
                placed[c] = true;
                m_nodes[c].parent = n;
                m_nodes[c].level = m_nodes.at(n).level + 1;
                m_nodes[c].position = int(m_nodes[n].children.size());
                m_nodes[n].children.append(c);
                queue.append(c);
            }
        }
    };
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_nodes.at(i).parent < 0) {
            m_nodes[i].position = int(m_top.size());
            m_top.append(i);
            descend(i, 0);
        }
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!placed.at(i)) {
            m_nodes[i].parent = -1;
            m_nodes[i].position = int(m_top.size());
            m_top.append(i);
            descend(i, 0);
        }
    }
    endResetModel();
}

void PriceListModel::clear()
{
    setRows({});
}

const QList<int>& PriceListModel::childrenOf(int node) const
{
    return node < 0 ? m_top : m_nodes.at(node).children;
}

const PriceListRow* PriceListModel::rowAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return &m_rows.at(int(index.internalId()));
}

int PriceListModel::level(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return m_nodes.at(int(index.internalId())).level;
}

QModelIndex PriceListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (parent.isValid() && parent.column() != 0)
        return {};
    const QList<int>& list = childrenOf(parent.isValid() ? int(parent.internalId()) : -1);
    if (row >= list.size())
        return {};
    return createIndex(row, column, quintptr(list.at(row)));
}

QModelIndex PriceListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = m_nodes.at(int(child.internalId())).parent;
    if (p < 0)
        return {};
    return createIndex(m_nodes.at(p).position, 0, quintptr(p));
}

int PriceListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent.isValid() ? int(parent.internalId()) : -1).size());
}

int PriceListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QIcon PriceListModel::iconFor(int level) const
{
    return m_icons[std::min(level, 2)];
}

QVariant PriceListModel::data(const QModelIndex& index, int role) const
{
    const PriceListRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColId:
            return row->id;
        case ColPid:
            return row->pid;
        case ColTid:
            return row->tid;
        case ColText:
            return row->text;
        case ColPrice1:
            return row->price1.text();
        case ColPrice2:
            return row->price2.text();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == ColText)
            return iconFor(level(index));
        return {};
    // An element outside every category is priced without a category markup: marked.
    case Qt::ForegroundRole:
        if (row->outsideCategories)
            return QBrush(Qt::darkRed);
        return {};
    case Qt::ToolTipRole:
        if (row->outsideCategories)
            return QStringLiteral("Групата не е в нито една категория: цена без надценка за категория");
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColPrice1 || index.column() == ColPrice2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case IdRole:
        return row->id;
    case TidRole:
        return row->tid;
    case LevelRole:
        return level(index);
    default:
        return {};
    }
}

QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColText:
            return QStringLiteral("КОМПОНЕНТ");
        case ColPrice1:
            return QStringLiteral("цена (вал)");
        case ColPrice2:
            return QStringLiteral("цена (лв)");
        default:
            return {};
        }
    }
    // The custom tree puts its price captions over the figures.
    if (role == Qt::TextAlignmentRole && m_listNn == 0 && (section == ColPrice1 || section == ColPrice2))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags PriceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
