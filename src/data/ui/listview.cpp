#include "data/ui/listview.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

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

struct UpdatesGuard {
    QTreeWidget* list;
    explicit UpdatesGuard(QTreeWidget* l) : list(l) { list->setUpdatesEnabled(false); }
    ~UpdatesGuard() { list->setUpdatesEnabled(true); }
};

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
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setSortingEnabled(false);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    // The columns come with the first fill; until then no stray "1" heads the list.
    list->setHeaderLabels({QString()});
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
    while (column + 1 < list->columnCount() && list->isColumnHidden(column))
        ++column;
    list->setCurrentItem(row, column);
    list->scrollToItem(row);
}

bool FillListView(Td& td, QTreeWidget* list, const QString& sql, const QString& waitText)
{
    SplashGuard splash(waitText);
    fb::Cursor cursor = td.db.query(sql);
    UpdatesGuard updates(list);
    const QList<fb::Field>& fields = cursor.fields();

    QList<int> minWidths;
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

    list->clear();
    QList<QTreeWidgetItem*> items;
    while (cursor.next()) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, VariantText(cursor.value(0)));
        for (int i = 0; i < fields.size() && i + 1 < columns; ++i) {
            const QVariant v = cursor.value(i);
            const int kind = kinds.at(i + 1);
            item->setText(i + 1,
                          kind == ColumnNumber ? FormatFloat(QStringLiteral("0.00;; "), v.toDouble()) : VariantText(v));
        }
        AlignListRow(list, item);
        items << item;
    }
    list->addTopLevelItems(items);
    cursor.close();

    FitColumns(list);
    return true;
}
