/*
 * Fills report-style QTreeWidget lists from database queries and gives every list one look.
 * FillListView runs the query behind an optional please-wait window with repainting off. On the
 * first fill it fixes the columns from the query's fields, storing each column's kind, a fixed
 * flag and a minimum width in the header item's user roles. It then turns each database row into a
 * ListRow, which holds all its cell texts in one string. ColumnCandidates picks the cells worth
 * measuring as the rows are made, and FitColumns sizes the columns from them. ListCellText,
 * AlignListRow and SelectListRow work on rows of such lists, reading the same header roles.
 */
#include "data/ui/listview.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Maps a field's type to a column kind and writes the column's minimum width. A text column gets
// two thirds of the field's width in integer division, so 100 gives 66. Any kind other than text,
// date, timestamp or Int32 counts as a plain number, which FillListView formats with FormatFloat.
ListColumnKind kindOf(const fb::Field& f, int* minWidth)
{
    switch (f.kind) {
    case fb::FieldKind::Text:
        *minWidth = f.width * 2 / 3;
        return ColumnText;
    case fb::FieldKind::Date:
        *minWidth = 72;
        return ColumnDate;
    case fb::FieldKind::Timestamp:
        *minWidth = 128;
        return ColumnDate;
    case fb::FieldKind::Int32:
        *minWidth = 72;
        return ColumnInteger;
    default:
        *minWidth = 72;
        return ColumnNumber;
    }
}

// A row of a filled list. Its texts sit one after another in a single string made at the
// fill, and its number columns take their right alignment from the column's header: a
// plain item keeps every cell and every alignment as a variant of its own, and making and
// freeing those for thousands of rows costs more than reading the rows from the database.
class ListRow final : public QTreeWidgetItem {
public:
    // ListCellText checks this type to read a ListRow's packed cells directly.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    explicit ListRow(const QList<QString>& texts) : QTreeWidgetItem(kType) { setTexts(texts); }

    // Cell i runs from the end of cell i-1 to its own end. For texts "12" and "ab", m_ends is
    // {2,4}, so cell 1 is mid(2, 2). A column outside the row gives an empty view.
    QStringView cell(int column) const
    {
        if (column < 0 || column >= m_ends.size())
            return {};
        const int start = column == 0 ? 0 : m_ends.at(column - 1);
        return QStringView(m_texts).mid(start, m_ends.at(column) - start);
    }

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return column >= 0 && column < m_ends.size() ? QVariant(cell(column).toString()) : QVariant();
        // The header's column kind is used only when the row has no alignment of its own, so
        // alignment set by AlignListRow or setTextAlignment wins.
        if (role == Qt::TextAlignmentRole) {
            QVariant own = QTreeWidgetItem::data(column, role);
            const QTreeWidget* list = treeWidget();
            if (own.isValid() || !list)
                return own;
            const int kind = list->headerItem()->data(column, Qt::UserRole).toInt();
            if (kind == ColumnInteger || kind == ColumnNumber)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return own;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // Changing any column's text rebuilds the whole packed string, growing it when the column lies
    // past the last cell. An unchanged text returns without signalling a change.
    void setData(int column, int role, const QVariant& value) override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || column < 0) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        const QString text = value.toString();
        if (column < m_ends.size() && cell(column) == text)
            return;
        QList<QString> texts(std::max(int(m_ends.size()), column + 1));
        for (int i = 0; i < m_ends.size(); ++i)
            texts[i] = cell(i).toString();
        texts[column] = text;
        setTexts(texts);
        emitDataChanged();
    }

private:
    // Reserving the summed length first lets all the appends fill a single allocation.
    void setTexts(const QList<QString>& texts)
    {
        qsizetype length = 0;
        for (const QString& text : texts)
            length += text.size();
        m_texts.clear();
        m_texts.reserve(length);
        m_ends.clear();
        for (const QString& text : texts) {
            m_texts.append(text);
            m_ends.append(int(m_texts.size()));
        }
    }

    QString m_texts;
    QVarLengthArray<int, 10> m_ends; // where each cell's text ends in m_texts
};

// Turns repainting off for the rebuild and back on when the scope ends, also when an error unwinds
// it.
struct UpdatesGuard {
    QTreeWidget* list;
    explicit UpdatesGuard(QTreeWidget* l) : list(l) { list->setUpdatesEnabled(false); }
    ~UpdatesGuard() { list->setUpdatesEnabled(true); }
};

// Shows the please-wait window only for a non-empty text and hides it again when the scope ends.
struct SplashGuard {
    bool shown;
    explicit SplashGuard(const QString& text) : shown(!text.isEmpty())
    {
        if (shown)
            ShowSplash(text);
    }
    ~SplashGuard()
    {
        if (shown)
            HideSplash();
    }
};

} // namespace

void SetupListView(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows can only be selected whole, one at a time, never edited. The last column does not
    // stretch to fill the width.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setSortingEnabled(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    // The columns come with the first fill; until then no stray "1" heads the list.
    list->setHeaderLabels({QString()});
}

// ListRow cells come straight from the packed string; other items go through text().
QString ListCellText(const QTreeWidgetItem* row, int column)
{
    return row->type() == ListRow::kType ? static_cast<const ListRow*>(row)->cell(column).toString()
                                         : row->text(column);
}

void AlignListRow(const QTreeWidget* list, QTreeWidgetItem* row)
{
    const QTreeWidgetItem* header = list->headerItem();
    for (int i = 0; i < list->columnCount(); ++i) {
        const int kind = header->data(i, Qt::UserRole).toInt();
        if (kind == ColumnInteger || kind == ColumnNumber)
            row->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void SelectListRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    int column = 0;
    // Skips hidden columns from the left but stops at the last column, so the index stays valid
    // even when every column is hidden. With columns 0 and 1 hidden it lands on column 2.
    while (column + 1 < list->columnCount() && list->isColumnHidden(column))
        ++column;
    list->setCurrentItem(row, column);
    list->scrollToItem(row);
}

bool FillListView(Td& td, QTreeWidget* list, const QString& sql, const QString& waitText)
{
    // Declared before the UpdatesGuard, so repainting is back on before the please-wait window
    // closes.
    SplashGuard splash(waitText);
    fb::Cursor cursor = td.db.query(sql);
    UpdatesGuard updates(list);
    const QList<fb::Field>& fields = cursor.fields();

    QList<int> minWidths;
    // The columns are built once, while the list has only the blank column SetupListView gave it
    // and no fixed flag. Column 0 is an extra blank-captioned column before the query's fields, so
    // field i lands in column i+1. Fields ID, Name and Total give four columns, with 0 and 1
    // hidden.
    if (list->columnCount() <= 1 && list->headerItem()->data(0, Qt::UserRole + 1).isNull()) {
        QStringList captions{QString()};
        QList<int> kinds{ColumnText};
        minWidths = {0};
        for (const fb::Field& f : fields) {
            int minWidth = 0;
            kinds << kindOf(f, &minWidth);
            minWidths << minWidth;
            captions << f.alias;
        }
        list->setColumnCount(int(captions.size()));
        list->setHeaderLabels(captions);
        QTreeWidgetItem* header = list->headerItem();
        header->setData(0, Qt::UserRole + 1, true); // columns are fixed from now on
        for (int i = 0; i < captions.size(); ++i) {
            header->setData(i, Qt::UserRole, kinds.at(i));
            header->setData(i, Qt::UserRole + 2, minWidths.at(i));
            const bool right = kinds.at(i) == ColumnInteger || kinds.at(i) == ColumnNumber;
            header->setTextAlignment(i, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        list->setColumnHidden(0, true);
        if (list->columnCount() > 1)
            list->setColumnHidden(1, true);
    }
    const int columns = list->columnCount();
    QList<int> kinds;
    for (int i = 0; i < columns; ++i)
        kinds << list->headerItem()->data(i, Qt::UserRole).toInt();
    // Fields past the fixed columns are dropped. With fewer fields than before, the last columns'
    // texts stay empty.
    const int shown = std::min(int(fields.size()), columns - 1);
    const QString numberPattern = QStringLiteral("0.00;; ");

    // The cells that decide the shown columns' widths are picked as the texts are made.
    QList<ColumnCandidates> candidates;
    QList<int> measured;
    for (int i = 0; i < columns; ++i) {
        // Number and date columns are measured by the shape of their figures, text columns by
        // length. Only columns shown now are fed.
        candidates << ColumnCandidates(kinds.at(i) != ColumnText);
        if (!list->isColumnHidden(i))
            measured << i;
    }

    list->clear();
    // The rows made so far go with an error met while reading further ones.
    QList<QTreeWidgetItem*> items;
    // Rows made but not yet handed to the list are deleted if reading the cursor fails. Once
    // addTopLevelItems gives them to the list, clearing items disarms the guard.
    const auto unlisted = qScopeGuard([&items] { qDeleteAll(items); });
    QList<QString> texts(columns);
    while (cursor.next()) {
        texts[0] = VariantText(cursor.value(0));
        for (int i = 0; i < shown; ++i) {
            const int kind = kinds.at(i + 1);
            // Field 0 is the ID, already read for column 0, so it is copied into column 1. If
            // column 1 is a number column, it is formatted like any other number.
            if (i == 0 && kind != ColumnNumber)
                texts[1] = texts.at(0); // the ID again, read once
            else if (kind == ColumnNumber)
                texts[i + 1] = FormatFloat(numberPattern, cursor.value(i).toDouble());
            else
                texts[i + 1] = VariantText(cursor.value(i));
        }
        for (int i : std::as_const(measured))
            candidates[i].add(int(items.size()), texts.at(i));
        items << new ListRow(texts);
    }
    list->addTopLevelItems(items);
    items.clear();
    cursor.close();

    FitColumns(list, candidates);
    return true;
}
