/*
 * Builds one document tab: a filter panel with two date boxes, a search box and Clear and Apply
 * buttons, above a vertical splitter with the document list on top and the item list below. The
 * page number is appended to each object name, for example page 2 gives "lvDoc2" and
 * "rxDateEdit21". resetFilter sets the default range and placeSplitter sets the starting split
 * once the splitter has its height.
 */
#include "documents/ui/document_page.h"

#include "data/ui/date_box.h"
#include "data/ui/limited_splitter.h"
#include "data/ui/listview.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Starting height of the item list set by placeSplitter.
constexpr int kItemListHeight = 286;
// Smallest item list height the splitter handle may leave.
constexpr int kItemListMinimum = 100;
constexpr int kSplitterMinSize = 64;

} // namespace

DocumentPage::DocumentPage(int number, QWidget* parent) : QWidget(parent)
{
    const QString n = QString::number(number);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panelFilter = new QWidget(this);
    panelFilter->setObjectName(QStringLiteral("panelFilter") + n);
    auto* grid = new QGridLayout(panelFilter);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    dateFrom = new DateBox(panelFilter);
    dateFrom->setObjectName(QStringLiteral("rxDateEdit") + n + QLatin1Char('1'));
    dateTo = new DateBox(panelFilter);
    dateTo->setObjectName(QStringLiteral("rxDateEdit") + n + QLatin1Char('2'));
    filter = new QLineEdit(panelFilter);
    filter->setObjectName(QStringLiteral("rxFilter") + n);
    // Room for a word of search text at the pane's narrowest.
    filter->setMinimumWidth(filter->fontMetrics().horizontalAdvance(QStringLiteral("описание")) + 8);
    btnClearFilter = new QPushButton(QStringLiteral("Изчисти"), panelFilter);
    btnClearFilter->setObjectName(QStringLiteral("btnClearFilter") + n);
    // Tab skips this button; only a click focuses it.
    btnClearFilter->setFocusPolicy(Qt::ClickFocus);
    btnApplyFilter = new QPushButton(QStringLiteral("Приложи"), panelFilter);
    btnApplyFilter->setObjectName(QStringLiteral("btnApplyFilter") + n);
    grid->addWidget(new QLabel(QStringLiteral("От дата"), panelFilter), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("До дата"), panelFilter), 0, 1);
    auto* searchLabel = new QLabel(QStringLiteral("Търси (описание, клиент)"), panelFilter);
    // A narrow pane clips the caption rather than the boxes.
    searchLabel->setMinimumWidth(1);
    grid->addWidget(searchLabel, 0, 2, 1, 3);
    grid->addWidget(dateFrom, 1, 0);
    grid->addWidget(dateTo, 1, 1);
    grid->addWidget(filter, 1, 2);
    grid->addWidget(btnClearFilter, 1, 3);
    grid->addWidget(btnApplyFilter, 1, 4);
    // Extra width goes to the search box.
    grid->setColumnStretch(2, 1);
    layout->addWidget(panelFilter);

    splitter = new LimitedSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1") + n);
    splitter->setHandleWidth(5);
    lvDoc = new QTreeWidget(splitter);
    lvDoc->setObjectName(QStringLiteral("lvDoc") + n);
    lvItem = new QTreeWidget(splitter);
    lvItem->setObjectName(QStringLiteral("lvItem") + n);
    for (QTreeWidget* list : {lvDoc, lvItem}) {
        SetupListView(list);
        list->setMinimumHeight(kSplitterMinSize);
        // The columns come with the first fill; until then the list shows none.
        list->setColumnCount(1);
        list->setHeaderLabels({QString()});
    }
    splitter->addWidget(lvDoc);
    splitter->addWidget(lvItem);
    // When the page grows, the document list takes the extra height and the item list keeps its
    // own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The item list keeps at least 100 pixels, the document list its 64.
    splitter->setCanResize([this](int position) {
        // For example, with height 500, handle 5 and position 300, the item list gets 195 and the
        // move is allowed. Position 420 would leave 75, below 100, and is refused.
        const int itemHeight = splitter->height() - position - splitter->handleWidth();
        return position >= kSplitterMinSize && itemHeight >= kItemListMinimum;
    });
    layout->addWidget(splitter, 1);
}

void DocumentPage::resetFilter()
{
    const QDate today = QDate::currentDate();
    // Shows the last 60 days up to today, with no search text.
    dateFrom->setDate(today.addDays(-60));
    dateTo->setDate(today);
    filter->clear();
}

void DocumentPage::placeSplitter()
{
    const int total = splitter->height() - splitter->handleWidth();
    // With height 500 and handle 5, total is 495 and the sizes are 209 and 286. With height 300
    // the top would be 9, so it is raised to 64.
    splitter->setSizes({std::max(total - kItemListHeight, kSplitterMinSize), kItemListHeight});
}
