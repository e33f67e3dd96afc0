#include "pricelist/ui/pricelist_page.h"

#include "data/currency.h"
#include "data/ui/layout_memory.h"
#include "data/ui/wait_cursor.h"
#include "pricelist/ui/pricelist_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// Vertical grid lines between the columns.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The narrowest the name column of a tree gets at the pane's minimum width.
constexpr int kNarrowestName = 110;

// A tree whose price columns are as wide as their widest price, so that no price is ever
// cut; the name column takes the rest (a cut name shows whole in its tooltip).
class PriceTreeView : public QTreeView {
public:
    PriceTreeView(const QList<int>& designWidths, QWidget* parent) : QTreeView(parent), m_designWidths(designWidths) {}

    // Enter on a node does what a double click does.
    std::function<void()> onEnter;

    // A model reset forgets hidden columns; the key columns are never shown.
    void hideKeys()
    {
        for (int c = PriceListModel::ColId; c <= PriceListModel::ColTid; ++c)
            setColumnHidden(c, true);
    }

    // After a load: each price column's width from its longest texts and its caption.
    void measurePrices()
    {
        const auto* prices = qobject_cast<const PriceListModel*>(model());
        if (!prices)
            return;
        constexpr int kMeasured = 6;
        for (int i = 1; i < m_designWidths.size(); ++i) {
            const int column = PriceListModel::ColText + i;
            int width =
                header()->fontMetrics().horizontalAdvance(model()->headerData(column, Qt::Horizontal).toString()) + 16;
            for (const QModelIndex& cell : prices->longestPrices(column, kMeasured))
                width = std::max(width, sizeHintForIndex(cell).width() + 2);
            m_priceWidths[i - 1] = std::max(width, m_designWidths.at(i));
        }
        shareWidth();
    }

    int priceWidth() const { return m_priceWidths[0] + m_priceWidths[1]; }
    // The narrowest the tree may be with every price whole and some of the names in sight.
    int neededWidth() const
    {
        return priceWidth() + kNarrowestName + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    }

    void shareWidth()
    {
        if (!model())
            return;
        header()->resizeSection(PriceListModel::ColPrice1, m_priceWidths[0]);
        header()->resizeSection(PriceListModel::ColPrice2, m_priceWidths[1]);
        header()->resizeSection(PriceListModel::ColText, std::max(viewport()->width() - priceWidth(), 20));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeView::resizeEvent(event);
        shareWidth();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter &&
            event->modifiers() == Qt::NoModifier) {
            onEnter();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

private:
    QList<int> m_designWidths;
    int m_priceWidths[2] = {60, 60};
};

} // namespace

PriceListPage::PriceListPage(Td& td, QWidget* parent) : QTabWidget(parent), m_td(td)
{
    setObjectName(QStringLiteral("PagePriceList"));
    setDocumentMode(true);
    tabBar()->setFocusPolicy(Qt::NoFocus);

    const char* const sheetNames[2] = {"tabSheetCustom", "tabSheetMost"};
    const char* const treeNames[2] = {"cxDBTL0", "cxDBTL1"};
    const QString captions[2] = {QStringLiteral("ПОТРЕБИТЕЛСКА"), QStringLiteral("МОСТ")};
    const QList<int> widths[2] = {{162, 54, 47}, {162, 51, 50}};
    for (int i = 0; i < 2; ++i) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(sheetNames[i]));
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);

        auto* search = new QLineEdit(sheet);
        search->setObjectName(QStringLiteral("boxSearch%1").arg(i));
        search->setPlaceholderText(QStringLiteral("Търси компонент ..."));
        search->setClearButtonEnabled(true);
        search->installEventFilter(this);
        layout->addWidget(search);
        m_search[i] = search;

        auto* model = new PriceListModel(i, this);
        auto* tree = new PriceTreeView(widths[i], sheet);
        tree->setObjectName(QLatin1String(treeNames[i]));
        tree->setModel(model);
        tree->setItemDelegate(new GridDelegate(tree));
        tree->setTreePosition(PriceListModel::ColText);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setSortingEnabled(false);
        tree->setAllColumnsShowFocus(true);
        tree->setFrameShape(QFrame::NoFrame);
        tree->header()->setSectionsMovable(false);
        tree->header()->setSectionResizeMode(QHeaderView::Fixed);
        tree->header()->setStretchLastSection(false);
        tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Hidden after the resize mode is set: setting it afterwards spoils hidden sections.
        tree->hideKeys();
        ShowElidedTextTips(tree);
        connect(model, &QAbstractItemModel::modelReset, tree, [tree] { tree->measurePrices(); });
        connect(tree, &QTreeView::doubleClicked, this, [this, i] { treeDoubleClicked(i); });
        tree->onEnter = [this, i] { treeDoubleClicked(i); };
        connect(search, &QLineEdit::textChanged, this, [this, i] { searchChanged(i); });
        // Only what the user opens with no filter set counts as his choice.
        connect(tree, &QTreeView::expanded, this, [this, i](const QModelIndex& node) {
            if (!m_restoring && m_models[i]->filter().isEmpty())
                m_expanded[i].insert(node.siblingAtColumn(PriceListModel::ColId).data().toInt());
        });
        connect(tree, &QTreeView::collapsed, this, [this, i](const QModelIndex& node) {
            if (!m_restoring && m_models[i]->filter().isEmpty())
                m_expanded[i].remove(node.siblingAtColumn(PriceListModel::ColId).data().toInt());
        });
        layout->addWidget(tree);

        m_sheets[i] = sheet;
        m_trees[i] = tree;
        m_models[i] = model;
        addTab(sheet, captions[i]);
    }
    setCurrentIndex(0);
}

PriceListPage::View PriceListPage::view() const
{
    View v;
    for (int i = 0; i < 2; ++i) {
        v.expanded[i] = m_expanded[i];
        v.seen[i] = m_seen[i];
        v.currentId[i] = m_models[i]->rowCount() > 0
                             ? m_trees[i]->currentIndex().siblingAtColumn(PriceListModel::ColId).data().toInt()
                             : m_currentId[i];
    }
    return v;
}

void PriceListPage::setView(const View& view)
{
    for (int i = 0; i < 2; ++i) {
        m_expanded[i] = view.expanded[i];
        m_currentId[i] = view.currentId[i];
        m_seen[i] = view.seen[i];
    }
}

void PriceListPage::reload()
{
    WaitCursor wait;
    for (int i = 0; i < 2; ++i) {
        if (m_models[i]->rowCount() > 0)
            m_currentId[i] = m_trees[i]->currentIndex().siblingAtColumn(PriceListModel::ColId).data().toInt();
        m_models[i]->clear();
    }
    const int active = currentIndex();
    if (active < 0 || active > 1)
        return;
    m_models[active]->setHomeCurrencySign(TodayCurrency(m_td) == Currency::Euro ? QStringLiteral("€")
                                                                                : QStringLiteral("лв"));
    m_models[active]->setRows(LoadPriceList(m_td, active));
    growRowTable(active);
    restoreView(active);
}

void PriceListPage::growRowTable(int index)
{
    // The tree keeps an entry for every row in sight, in memory it keeps across loads. A
    // keystroke that shows the whole list would otherwise grow it from the groups to every
    // element at once, in fresh memory (some 25 ms at 100,000 rows); opening everything
    // once, here, grows it while the list loads.
    const qsizetype rows = m_models[index]->totalRows();
    if (rows <= m_grownRows[index])
        return;
    m_restoring = true;
    m_trees[index]->expandAll();
    m_trees[index]->collapseAll();
    m_restoring = false;
    m_grownRows[index] = rows;
}

void PriceListPage::restoreView(int index)
{
    QTreeView* tree = m_trees[index];
    PriceListModel* model = m_models[index];
    m_restoring = true;
    const QModelIndex first = model->index(0, PriceListModel::ColText);
    if (!model->filter().isEmpty()) {
        // Only the shown groups open; those already open stay as they are.
        for (const QModelIndex& node : model->shownParents())
            tree->expand(node);
    } else if (!m_seen[index]) {
        // The first node shows its children, as when the list first opens.
        if (first.isValid())
            tree->expand(first.siblingAtColumn(0));
    } else {
        for (int id : std::as_const(m_expanded[index]))
            if (const QModelIndex node = model->indexOfId(id); node.isValid())
                tree->expand(node);
    }
    m_restoring = false;
    if (first.isValid() && !m_seen[index]) {
        m_seen[index] = true;
        m_expanded[index].insert(first.siblingAtColumn(PriceListModel::ColId).data().toInt());
    }
    QModelIndex current = model->indexOfId(m_currentId[index]).siblingAtColumn(PriceListModel::ColText);
    if (!current.isValid())
        current = first;
    if (current.isValid()) {
        // A node found with the filter stays in sight when the filter goes.
        for (QModelIndex up = current.parent(); up.isValid(); up = up.parent())
            tree->expand(up.siblingAtColumn(0));
        tree->setCurrentIndex(current);
        tree->scrollTo(current);
    }
}

void PriceListPage::searchChanged(int index)
{
    QTreeView* tree = m_trees[index];
    m_currentId[index] = tree->currentIndex().siblingAtColumn(PriceListModel::ColId).data().toInt();
    PriceListModel* model = m_models[index];
    const bool wasFiltering = !model->filter().isEmpty();
    // The view repaints as a whole only when other rows show; a keystroke that leaves the
    // same rows repaints no more than what it changes itself (clearing the filter always
    // shows other rows).
    const bool changed = model->setFilter(m_search[index]->text());
    const bool closing = wasFiltering && model->filter().isEmpty();
    if (changed)
        tree->setUpdatesEnabled(false);
    if (closing) {
        // Back to the whole list: only the groups the user opened stay open.
        m_restoring = true;
        tree->collapseAll();
        m_restoring = false;
    }
    restoreView(index);
    if (changed)
        tree->setUpdatesEnabled(true);
}

bool PriceListPage::eventFilter(QObject* watched, QEvent* event)
{
    // From the search box, Down and Enter go on into the tree and Esc empties the box.
    for (int i = 0; i < 2; ++i) {
        if (watched != m_search[i] || event->type() != QEvent::KeyPress)
            continue;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_trees[i]->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape && !m_search[i]->text().isEmpty()) {
            m_search[i]->clear();
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

int PriceListPage::neededWidth() const
{
    int width = 0;
    for (QTreeView* tree : m_trees)
        width = std::max(width, static_cast<const PriceTreeView*>(tree)->neededWidth());
    return width;
}

void PriceListPage::setWorkspaceColor(const QColor& color)
{
    for (QTreeView* tree : m_trees) {
        QPalette p = tree->palette();
        p.setColor(QPalette::Base, color);
        p.setColor(QPalette::AlternateBase, color);
        tree->setPalette(p);
    }
}

void PriceListPage::treeDoubleClicked(int index)
{
    const QModelIndex current = m_trees[index]->currentIndex();
    const int id = current.siblingAtColumn(PriceListModel::ColId).data().toInt();
    if (m_models[index]->level(current) == 2 && id > 0)
        emit elementDoubleClicked(id);
}
