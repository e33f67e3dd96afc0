#include "pricelist/ui/pricelist_model.h"

#include <QBrush>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

PriceListModel::PriceListModel(int listNn, QObject* parent) : QAbstractItemModel(parent), m_listNn(listNn)
{
    // Pictures by level: the list, its groups, their elements.
    m_icons[0] = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    m_icons[1] = QIcon::fromTheme(QStringLiteral("folder"));
    m_icons[2] = QIcon::fromTheme(QStringLiteral("package-x-generic"));
}

void PriceListModel::setHomeCurrencySign(const QString& sign)
{
    if (sign == m_homeSign)
        return;
    m_homeSign = sign;
    emit headerDataChanged(Qt::Horizontal, ColPrice2, ColPrice2);
}

void PriceListModel::setRows(QList<PriceListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_nodes = QList<Node>(m_rows.size());
    m_top.clear();

    QHash<int, int>& byId = m_byId;
    byId.clear();
    byId.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        byId.insert(m_rows.at(i).id, i);
    for (int i = 0; i < m_rows.size(); ++i) {
        const int pid = m_rows.at(i).pid;
        // A row whose parent is missing is still shown, at the top.
        m_nodes[i].parent = pid != 0 && pid != m_rows.at(i).id ? byId.value(pid, -1) : -1;
    }

    // Levels from the top down; rows caught in a cycle of parents join the top.
    m_order.clear();
    m_order.reserve(m_rows.size());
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
            m_order.append(n);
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
    m_orderParent.resize(m_order.size());
    m_parents.clear();
    for (qsizetype k = 0; k < m_order.size(); ++k) {
        const Node& node = m_nodes.at(m_order.at(k));
        m_orderParent[k] = node.parent;
        if (!node.children.isEmpty())
            m_parents.append(m_order.at(k));
    }
    // All texts in lower case in one buffer: one allocation instead of one per row. Case
    // is folded a character at a time, which for the characters a stored text can hold
    // (WIN1251) is what QString::toLower does.
    qsizetype length = 0;
    for (const PriceListRow& row : std::as_const(m_rows))
        length += row.text.size();
    m_folded.resize(length);
    m_foldedStart.resize(m_rows.size() + 1);
    QChar* folded = m_folded.data();
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_foldedStart[i] = at;
        for (const QChar c : m_rows.at(i).text)
            folded[at++] = c.toLower();
    }
    m_foldedStart[m_rows.size()] = at;
    // One entry per row in each working array of the filter, written through now; a
    // later load of no more rows reuses the same memory.
    const qsizetype n = m_rows.size();
    for (QList<char>* a : {&m_shown, &m_nextShown, &m_matched, &m_underMatch})
        a->fill(0, n);
    for (QList<int>* a : {&m_shownChildren, &m_shownFirst, &m_shownCount, &m_shownPosition})
        a->fill(0, n);
    if (!m_filter.isEmpty()) {
        matchRows(m_filter, false);
        markShown(m_shown.data());
        listShownChildren();
    }
    endResetModel();
}

bool PriceListModel::setFilter(const QString& text)
{
    const QString folded = text.trimmed().toLower();
    if (folded == m_filter)
        return false;
    // Typing on within the same rows (most keystrokes of a word) changes nothing the view
    // shows, so the view neither lays its rows out again nor repaints them. Setting or
    // clearing the filter always is a change: the page opens or closes groups with it.
    if (!folded.isEmpty()) {
        matchRows(folded, !m_filter.isEmpty() && folded.contains(m_filter));
        markShown(m_nextShown.data());
        if (!m_filter.isEmpty() && m_shown == m_nextShown) {
            m_filter = folded;
            return false;
        }
    }
    // Only the shown rows change: the view keeps what stays (open groups, the current
    // row, the selection) instead of starting again as after a reset.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    m_filter = folded;
    m_shown.swap(m_nextShown);
    m_shownTop.clear();
    if (!m_filter.isEmpty())
        listShownChildren();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const int node = int(i.internalId());
        after << (isShown(node) ? createIndex(positionOf(node), i.column(), i.internalId()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}

void PriceListModel::matchRows(const QString& text, bool narrow)
{
    // Boyer-Moore-Horspool with one skip table for all rows, keyed by the low byte of a
    // character (characters sharing it take the smallest skip of them). The working
    // arrays were sized at the load and are only overwritten here: a keystroke allocates
    // nothing, so the first one after a load does not wait for fresh memory.
    const qsizetype m = text.size();
    const auto* needle = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype skip[256];
    std::fill(std::begin(skip), std::end(skip), m);
    for (qsizetype k = 0; k + 1 < m; ++k)
        skip[needle[k] & 0xff] = m - 1 - k;
    const char16_t last = needle[m - 1];
    const auto* folded = reinterpret_cast<const char16_t*>(m_folded.utf16());
    const qsizetype* start = m_foldedStart.constData();
    char* matched = m_matched.data();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (narrow && !matched[i])
            continue;
        const char16_t* row = folded + start[i];
        const qsizetype length = start[i + 1] - start[i];
        bool found = false;
        for (qsizetype at = m - 1; at < length; at += skip[row[at] & 0xff]) {
            if (row[at] == last && std::equal(needle, needle + m - 1, row + at - (m - 1))) {
                found = true;
                break;
            }
        }
        matched[i] = found;
    }
}

void PriceListModel::markShown(char* shown)
{
    // A row shows when it matches, lies under a matching row, or holds one below it.
    // Parents come before their children in m_order, so one pass down and one up do.
    const char* matched = m_matched.constData();
    char* underMatch = m_underMatch.data();
    const int* order = m_order.constData();
    const int* parent = m_orderParent.constData();
    const qsizetype n = m_order.size();
    for (qsizetype k = 0; k < n; ++k) {
        const int i = order[k];
        const int p = parent[k];
        underMatch[i] = p >= 0 && (underMatch[p] || shown[p]);
        shown[i] = underMatch[i] || matched[i];
    }
    for (qsizetype k = n - 1; k >= 0; --k) {
        if (const int p = parent[k]; p >= 0 && shown[order[k]])
            shown[p] = 1;
    }
}

void PriceListModel::listShownChildren()
{
    const char* shown = m_shown.constData();
    m_shownTop.clear();
    for (int i : std::as_const(m_top)) {
        if (shown[i]) {
            m_shownPosition[i] = int(m_shownTop.size());
            m_shownTop.append(i);
        }
    }
    // Rows without children keep the empty list they were given at the load.
    int* shownChildren = m_shownChildren.data();
    int used = 0;
    for (int i : std::as_const(m_parents)) {
        if (!shown[i])
            continue;
        m_shownFirst[i] = used;
        for (int c : m_nodes.at(i).children) {
            if (shown[c]) {
                m_shownPosition[c] = used - m_shownFirst.at(i);
                shownChildren[used++] = c;
            }
        }
        m_shownCount[i] = used - m_shownFirst.at(i);
    }
}

QModelIndexList PriceListModel::longestPrices(int column, int count) const
{
    // For one number format and sign a longer text means a larger price, so the longest
    // texts are among the few largest prices of each format and sign: only those texts
    // are made, not one per row.
    struct Kind {
        const QString* pattern;
        bool negative;
        std::vector<std::pair<double, int>> largest; // (size, row), a heap, smallest first
    };
    std::vector<Kind> kinds;
    const auto smallestFirst = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (!isShown(i))
            continue;
        const PriceCell& cell = column == ColPrice1 ? m_rows.at(i).price1 : m_rows.at(i).price2;
        const bool negative = cell.value < 0;
        auto kind = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const Kind& k) { return k.pattern == cell.pattern && k.negative == negative; });
        if (kind == kinds.end())
            kind = kinds.insert(kinds.end(), Kind{cell.pattern, negative, {}});
        std::vector<std::pair<double, int>>& largest = kind->largest;
        const double size = std::fabs(cell.value);
        if (int(largest.size()) < count) {
            largest.emplace_back(size, i);
            std::push_heap(largest.begin(), largest.end(), smallestFirst);
        } else if (size > largest.front().first) {
            std::pop_heap(largest.begin(), largest.end(), smallestFirst);
            largest.back() = {size, i};
            std::push_heap(largest.begin(), largest.end(), smallestFirst);
        }
    }
    std::vector<int> candidates;
    for (const Kind& kind : kinds)
        for (const auto& [size, i] : kind.largest)
            candidates.push_back(i);
    std::sort(candidates.begin(), candidates.end());
    // In row order, a later text of the same length does not displace an earlier one.
    std::vector<std::pair<qsizetype, int>> longest;
    for (int i : candidates) {
        const PriceCell& cell = column == ColPrice1 ? m_rows.at(i).price1 : m_rows.at(i).price2;
        const qsizetype length = cell.text().size();
        if (int(longest.size()) < count) {
            longest.emplace_back(length, i);
            continue;
        }
        auto shortest = std::min_element(longest.begin(), longest.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (length > shortest->first)
            *shortest = {length, i};
    }
    QModelIndexList cells;
    for (const auto& [length, i] : longest)
        cells << createIndex(positionOf(i), column, quintptr(i));
    return cells;
}

QModelIndexList PriceListModel::shownParents() const
{
    QModelIndexList parents;
    for (int i : m_parents) {
        if (isShown(i) && childrenOf(i).count > 0)
            parents << createIndex(positionOf(i), 0, quintptr(i));
    }
    return parents;
}

void PriceListModel::clear()
{
    setRows({});
}

PriceListModel::Children PriceListModel::childrenOf(int node) const
{
    if (!m_filter.isEmpty()) {
        if (node < 0)
            return {m_shownTop.constData(), m_shownTop.size()};
        return {m_shownChildren.constData() + m_shownFirst.at(node), m_shownCount.at(node)};
    }
    const QList<int>& all = node < 0 ? m_top : m_nodes.at(node).children;
    return {all.constData(), all.size()};
}

int PriceListModel::positionOf(int node) const
{
    return m_filter.isEmpty() ? m_nodes.at(node).position : m_shownPosition.at(node);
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

QModelIndex PriceListModel::indexOfId(int id) const
{
    const int node = m_byId.value(id, -1);
    if (node < 0 || !isShown(node))
        return {};
    return createIndex(positionOf(node), 0, quintptr(node));
}

QModelIndex PriceListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (parent.isValid() && parent.column() != 0)
        return {};
    const Children list = childrenOf(parent.isValid() ? int(parent.internalId()) : -1);
    if (row >= list.count)
        return {};
    return createIndex(row, column, quintptr(list.first[row]));
}

QModelIndex PriceListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = m_nodes.at(int(child.internalId())).parent;
    if (p < 0)
        return {};
    return createIndex(positionOf(p), 0, quintptr(p));
}

int PriceListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent.isValid() ? int(parent.internalId()) : -1).count);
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
            return QStringLiteral("цена (%1)").arg(m_homeSign);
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
    // Saves the view asking every element whether it has children as it lays them out.
    if (m_nodes.at(int(index.internalId())).children.isEmpty())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
