#include "pricelist/ui/pricelist_page.h"

#include "data/currency.h"
#include "data/ui/wait_cursor.h"
#include "pricelist/ui/pricelist_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <numeric>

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

// A tree whose visible columns share its width in the proportions of their design widths.
class PriceTreeView : public QTreeView {
public:
    PriceTreeView(const QList<int>& designWidths, QWidget* parent) : QTreeView(parent), m_designWidths(designWidths) {}

    // A model reset forgets hidden columns; the key columns are never shown.
    void hideKeys()
    {
        for (int c = PriceListModel::ColId; c <= PriceListModel::ColTid; ++c)
            setColumnHidden(c, true);
    }

    void shareWidth()
    {
        if (!model())
            return;
        const int total = std::accumulate(m_designWidths.begin(), m_designWidths.end(), 0);
        const int available = viewport()->width();
        int used = 0;
        for (int i = 0; i < m_designWidths.size(); ++i) {
            const int column = PriceListModel::ColText + i;
            const int w = i + 1 < m_designWidths.size() ? available * m_designWidths.at(i) / total : available - used;
            header()->resizeSection(column, std::max(w, 20));
            used += w;
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeView::resizeEvent(event);
        shareWidth();
    }

private:
    QList<int> m_designWidths;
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
        connect(model, &QAbstractItemModel::modelReset, tree, [tree] { tree->shareWidth(); });
        connect(tree, &QTreeView::doubleClicked, this, [this, i] { treeDoubleClicked(i); });
        layout->addWidget(tree);

        m_sheets[i] = sheet;
        m_trees[i] = tree;
        m_models[i] = model;
        addTab(sheet, captions[i]);
    }
    setCurrentIndex(0);
}

void PriceListPage::reload()
{
    WaitCursor wait;
    m_models[0]->clear();
    m_models[1]->clear();
    const int active = currentIndex();
    if (active < 0 || active > 1)
        return;
    m_models[active]->setHomeCurrencySign(TodayCurrency(m_td) == Currency::Euro ? QStringLiteral("€")
                                                                                   : QStringLiteral("лв"));
    m_models[active]->setRows(LoadPriceList(m_td, active));
    // The first node gets the focus and shows its children, as when the list opens.
    const QModelIndex first = m_models[active]->index(0, PriceListModel::ColText);
    if (first.isValid()) {
        m_trees[active]->setCurrentIndex(first);
        m_trees[active]->expand(first);
    }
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
