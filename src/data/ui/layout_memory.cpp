#include "data/ui/layout_memory.h"

#include "data/ui/listview.h"
#include "data/ui/scoped_watches.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSettings>
#include <QSplitter>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace {

QSettings store()
{
    return QSettings(QStringLiteral("QUB"), QStringLiteral("qub"));
}

QString folderKey(const QString& key)
{
    return QStringLiteral("folders/") + key;
}

QString windowKey(const QWidget* window)
{
    const QString name = window->objectName();
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

QString columnKey(const QTreeWidget* list, const QString& caption)
{
    return QStringLiteral("columns/%1/%2/%3").arg(windowKey(list->window()), list->objectName(), caption);
}

constexpr int kNarrowestText = 40;

// A key for texts that take the same width: digits are equally wide, so "12.50" and "98.10"
// share one.
size_t shapeOf(const QString& text)
{
    auto shape = size_t(text.size());
    for (const QChar c : text)
        shape = shape * 131 + (c.isDigit() ? u'0' : c.unicode());
    return shape;
}

// Keeps one list's columns laid out and remembers the user's drags. Its filter sits on the
// list's viewports, which still get events while the list is destroyed around them: it
// tells them apart by the pointers it kept and touches the list only on a resize or the
// end of a drag, never while the list is going.
class ColumnFitter final : public QObject {
public:
    explicit ColumnFitter(QTreeWidget* list)
        : QObject(list)
        , m_list(list)
        , m_viewport(list->viewport())
        , m_headerViewport(list->header()->viewport())
    {
        setObjectName(QStringLiteral("columnFitter"));
        m_watches.filter(m_viewport, this);
        m_watches.filter(m_headerViewport, this);
        // The widths of the cells stay known until the rows, or the font they are shown in,
        // change; a resize then lays the columns out without reading every row again.
        const QAbstractItemModel* model = list->model();
        const auto forget = [this] { m_widest.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::rowsMoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        list->header()->setSectionResizeMode(QHeaderView::Interactive);
        list->setTextElideMode(Qt::ElideRight);
        connect(list->header(), &QHeaderView::sectionResized, this, [this](int, int, int) {
            if (!m_fitting)
                m_dragged = true;
        });
        ShowElidedTextTips(list);
    }

    // Takes the widest cells of a fill's columns from the rows gathered during the fill.
    void measure(const QList<ColumnCandidates>& candidates)
    {
        m_widest.fill(-1, m_list->columnCount());
        for (int c = 0; c < m_widest.size() && c < candidates.size(); ++c)
            if (!m_list->isColumnHidden(c))
                m_widest[c] = widestOf(c, candidates.at(c));
    }

    void fit()
    {
        QTreeWidget* list = m_list;
        const QTreeWidgetItem* header = list->headerItem();
        QSettings settings = store();
        m_fitting = true;
        QList<int> textColumns;
        QList<int> weights;
        QList<int> needs;
        bool userWidths = false;
        int fixed = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            if (list->isColumnHidden(c))
                continue;
            const QString caption = header->text(c);
            const int captionWidth = list->header()->fontMetrics().horizontalAdvance(caption) + 16;
            const int stored = settings.value(columnKey(list, caption)).toInt();
            if (header->data(c, Qt::UserRole).toInt() == ColumnText) {
                textColumns << c;
                const int design = header->data(c, Qt::UserRole + 2).toInt();
                weights << std::max(1, stored > 0 ? stored : std::max(design, captionWidth));
                needs << std::max({kNarrowestText, captionWidth, widest(c)});
                userWidths = userWidths || stored > 0;
                continue;
            }
            // Figures are never cut: at least as wide as the widest one shown; dates keep
            // their design width, so an empty list shows where they will stand.
            const int floor =
                header->data(c, Qt::UserRole).toInt() == ColumnDate ? header->data(c, Qt::UserRole + 2).toInt() : 0;
            const int width = std::max({widest(c), captionWidth, stored, floor});
            list->setColumnWidth(c, width);
            fixed += width;
        }
        const int available = list->viewport()->width() - fixed;
        // Until the user gives the columns widths of his own, each text column gets what its
        // texts need when it can: short ones (a category, an invoice number) whole, and the
        // names share what is left, the spare width too.
        if (!userWidths)
            weights = needShares(needs, available);
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        int used = 0;
        for (int i = 0; i < textColumns.size(); ++i) {
            const bool last = i + 1 == textColumns.size();
            const int share = last ? available - used : int(qint64(available) * weights.at(i) / std::max(total, 1));
            const int width = std::max(kNarrowestText, share);
            list->setColumnWidth(textColumns.at(i), width);
            used += width;
        }
        m_fitting = false;
    }

    // Widths in proportion to what the columns need; when they do not all fit, the columns
    // that need less than an even share keep their whole need and the others share the rest.
    static QList<int> needShares(const QList<int>& needs, int available)
    {
        QList<int> widths = needs;
        const int total = std::accumulate(needs.begin(), needs.end(), 0);
        if (needs.isEmpty())
            return widths;
        if (total <= available) {
            // The spare width goes to the names: the columns that need more than the average.
            const int average = total / int(needs.size());
            int names = 0;
            for (int need : needs)
                if (need >= average)
                    names += need;
            const int spare = available - total;
            for (int i = 0; i < needs.size(); ++i)
                if (needs.at(i) >= average)
                    widths[i] += int(qint64(spare) * needs.at(i) / std::max(names, 1));
            return widths;
        }
        // The short ones first, each whole while the others keep a readable share.
        constexpr int kReadableShare = 60;
        QList<int> byNeed(needs.size());
        std::iota(byNeed.begin(), byNeed.end(), 0);
        std::stable_sort(byNeed.begin(), byNeed.end(), [&needs](int a, int b) { return needs.at(a) < needs.at(b); });
        QList<bool> whole(needs.size(), false);
        int left = available;
        int open = int(needs.size());
        for (int i : byNeed) {
            if (open == 1 || needs.at(i) > left - (open - 1) * kReadableShare)
                break;
            whole[i] = true;
            left -= needs.at(i);
            --open;
        }
        int rest = 0;
        for (int i = 0; i < needs.size(); ++i)
            if (!whole.at(i))
                rest += needs.at(i);
        for (int i = 0; i < needs.size(); ++i)
            if (!whole.at(i))
                widths[i] = std::max(1, int(qint64(std::max(left, 0)) * needs.at(i) / std::max(rest, 1)));
        return widths;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && watched == m_viewport)
            m_widest.clear();
        if (event->type() == QEvent::Resize && watched == m_viewport) {
            fit();
        } else if (event->type() == QEvent::MouseButtonRelease && watched == m_headerViewport && m_dragged) {
            m_dragged = false;
            remember();
            fit();
        }
        return false;
    }

private:
    // The width the widest cell of a column needs, as the list's delegate measures it. Laying
    // a cell out costs as much as shaping its text, so the candidates are first weighed by
    // the sum of their characters' widths (cached glyph metrics); pairs that kern or join
    // take a little off a text's real width, never much, so the delegate measures one text of
    // each shape (digits taken alike) among those near the widest by that sum, usually one.
    int widestOf(int column, const ColumnCandidates& candidates) const
    {
        const QAbstractItemModel* model = m_list->model();
        const QList<int>& rows = candidates.rows();
        if (rows.size() == 1)
            return m_list->sizeHintForIndex(model->index(rows.first(), column)).width();
        const QFontMetricsF metrics(m_list->font());
        struct Weighed {
            qreal sum;
            size_t shape;
            QModelIndex cell;
        };
        QList<Weighed> weighed;
        qreal widestSum = 0;
        for (int row : rows) {
            const QModelIndex cell = model->index(row, column);
            const QString text = cell.data().toString();
            qreal sum = 0;
            for (const QChar c : text)
                sum += metrics.horizontalAdvance(c);
            weighed.append({sum, shapeOf(text), cell});
            widestSum = std::max(widestSum, sum);
        }
        constexpr qreal kKerned = 0.1; // the most kerning and joining take off a text, and more
        const qreal near = widestSum * (1 - kKerned) - 2;
        QList<size_t> measured;
        int widest = 0;
        for (const auto& [sum, shape, cell] : std::as_const(weighed)) {
            if (sum < near || measured.contains(shape))
                continue;
            measured << shape;
            widest = std::max(widest, m_list->sizeHintForIndex(cell).width());
        }
        return widest;
    }

    // The known width of a column's cells, read from the rows when it is not known.
    int widest(int column)
    {
        if (m_widest.size() != m_list->columnCount())
            m_widest.fill(-1, m_list->columnCount());
        if (m_widest.at(column) < 0) {
            ColumnCandidates candidates(m_list->headerItem()->data(column, Qt::UserRole).toInt() != ColumnText);
            for (int row = 0; row < m_list->topLevelItemCount(); ++row)
                candidates.add(row, ListCellText(m_list->topLevelItem(row), column));
            m_widest[column] = widestOf(column, candidates);
        }
        return m_widest.at(column);
    }

    // Every visible column's width as the user left it, so the proportions of the text
    // columns come back together.
    void remember()
    {
        QSettings settings = store();
        for (int c = 0; c < m_list->columnCount(); ++c)
            if (!m_list->isColumnHidden(c))
                settings.setValue(columnKey(m_list, m_list->headerItem()->text(c)), m_list->columnWidth(c));
    }

    QTreeWidget* m_list;
    QWidget* m_viewport;
    QWidget* m_headerViewport;
    ScopedWatches m_watches;
    bool m_fitting = false;
    bool m_dragged = false;
    QList<int> m_widest; // per column, -1 while not known
};

class ElidedTextTips final : public QObject {
public:
    explicit ElidedTextTips(QAbstractItemView* view) : QObject(view), m_view(view)
    {
        setObjectName(QStringLiteral("elidedTextTips"));
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = m_view->visualRect(index);
        int needed = m_view->fontMetrics().horizontalAdvance(text) + 12;
        if (!index.data(Qt::DecorationRole).isNull())
            needed += m_view->iconSize().isValid() ? m_view->iconSize().width() + 4 : 20;
        if (!index.isValid() || text.isEmpty() || needed <= cell.width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, m_view->viewport(), cell);
        return true;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

bool RestoreWindowGeometry(QWidget* window)
{
    const QByteArray geometry = store().value(windowKey(window) + QStringLiteral("/geometry")).toByteArray();
    return !geometry.isEmpty() && window->restoreGeometry(geometry);
}

void SaveWindowGeometry(const QWidget* window)
{
    store().setValue(windowKey(window) + QStringLiteral("/geometry"), window->saveGeometry());
}

bool RestoreSplitter(const QWidget* window, QSplitter* splitter)
{
    const QByteArray state = store().value(windowKey(window) + QLatin1Char('/') + splitter->objectName()).toByteArray();
    return !state.isEmpty() && splitter->restoreState(state);
}

void SaveSplitter(const QWidget* window, const QSplitter* splitter)
{
    store().setValue(windowKey(window) + QLatin1Char('/') + splitter->objectName(), splitter->saveState());
}

namespace {

ColumnFitter* fitterOf(QTreeWidget* list)
{
    // Found by name: the helper classes carry no meta-object of their own.
    auto* fitter = static_cast<ColumnFitter*>(
        list->findChild<QObject*>(QStringLiteral("columnFitter"), Qt::FindDirectChildrenOnly));
    return fitter ? fitter : new ColumnFitter(list);
}

constexpr int kMeasuredTexts = 8;

} // namespace

void FitColumns(QTreeWidget* list)
{
    fitterOf(list)->fit();
}

void FitColumns(QTreeWidget* list, const QList<ColumnCandidates>& candidates)
{
    ColumnFitter* fitter = fitterOf(list);
    fitter->measure(candidates);
    fitter->fit();
}

void ColumnCandidates::add(int row, const QString& text)
{
    if (m_figures) {
        const size_t shape = shapeOf(text);
        if (!m_keys.contains(shape)) {
            m_keys << shape;
            m_rows << row;
        }
        return;
    }
    const auto length = size_t(text.size());
    if (m_rows.size() < kMeasuredTexts) {
        m_keys << length;
        m_rows << row;
        m_shortest = *std::min_element(m_keys.cbegin(), m_keys.cend());
        return;
    }
    if (length <= m_shortest)
        return;
    const auto shortest = std::min_element(m_keys.begin(), m_keys.end());
    m_rows[shortest - m_keys.begin()] = row;
    *shortest = length;
    m_shortest = *std::min_element(m_keys.cbegin(), m_keys.cend());
}

void ShowElidedTextTips(QAbstractItemView* view)
{
    if (!view->findChild<QObject*>(QStringLiteral("elidedTextTips"), Qt::FindDirectChildrenOnly))
        new ElidedTextTips(view);
}

QString RememberedFolder(const QString& key, const QString& fallback)
{
    const QString folder = store().value(folderKey(key)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void RememberFolder(const QString& key, const QString& folder)
{
    QSettings settings = store();
    settings.setValue(folderKey(key), folder);
}
