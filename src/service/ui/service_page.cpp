/*
 * Builds the service tab: a filter bar over the protocol list and, below it, a read-only detail
 * panel for the selected protocol. reload turns the filter bar into a ServiceFilter, fills
 * lvService from ServiceListSql and selects the last row. Each newly selected row fills the panel
 * through showInfo, which reads the protocol again by the ID held in the caption column. Edit,
 * add, delete and print run from a shared context menu, its keys, a double-click in the list or a
 * click on the panel. Edit and add update their row from the panel's texts instead of reloading
 * the list. Printing goes to the PrintHandler given to the constructor, and new protocols take
 * their time from a clock that setClock can replace.
 */
#include "service/ui/service_page.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "data/ui/listview.h"
#include "service/service_protocols.h"
#include "service/ui/form_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Columns of lvService: the hidden caption and ID, then "#", "ДАТА", "КЛИЕНТ", "КОМПОНЕНТ",
// "ВАЛУТА" (of the price).
enum { colCaption = 0, colId = 1, colNum = 2, colDate = 3, colCust = 4, colComp = 5, colCurr = 6 };

// The base colour of the list, set by setWorkspaceColor from the constructor.
const QColor kMoneyGreen(192, 220, 192);

// Right-aligned so each caption sits against its box in the panel's grid.
QLabel* rightLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* infoBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // Panel boxes only show texts; they can still be selected and scrolled.
    box->setReadOnly(true);
    return box;
}

} // namespace

// The default clock is the current local time; setClock swaps it, and only popSvcAddClick calls
// it.
ServicePage::ServicePage(Td& td, PrintHandler print, QWidget* parent)
    : QWidget(parent)
    , m_td(td)
    , m_print(std::move(print))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("servicePage"));

    // The filter bar of the document tabs, here working on the service list.
    panelFilter3 = new QFrame(this);
    panelFilter3->setObjectName(QStringLiteral("panelFilter3"));
    rxDateEdit31 = new DateBox(panelFilter3);
    rxDateEdit31->setObjectName(QStringLiteral("rxDateEdit31"));
    rxDateEdit32 = new DateBox(panelFilter3);
    rxDateEdit32->setObjectName(QStringLiteral("rxDateEdit32"));
    rxFilter3 = new QLineEdit(panelFilter3);
    rxFilter3->setObjectName(QStringLiteral("rxFilter3"));
    btnClearFilter3 = new QPushButton(QStringLiteral("Изчисти"), panelFilter3);
    btnClearFilter3->setObjectName(QStringLiteral("btnClearFilter3"));
    // Only a click focuses the clear button, so Tab passes it by.
    btnClearFilter3->setFocusPolicy(Qt::ClickFocus);
    btnApplyFilter3 = new QPushButton(QStringLiteral("Приложи"), panelFilter3);
    btnApplyFilter3->setObjectName(QStringLiteral("btnApplyFilter3"));
    // Captions above their boxes, as on the document tabs, so the search box keeps its
    // width in a narrow pane.
    auto* filter = new QGridLayout(panelFilter3);
    filter->setContentsMargins(2, 2, 2, 2);
    filter->setVerticalSpacing(1);
    filter->addWidget(new QLabel(QStringLiteral("От дата"), panelFilter3), 0, 0);
    filter->addWidget(rxDateEdit31, 1, 0);
    filter->addWidget(new QLabel(QStringLiteral("До дата"), panelFilter3), 0, 1);
    filter->addWidget(rxDateEdit32, 1, 1);
    auto* searchLabel = new QLabel(QStringLiteral("Търси (описание, клиент)"), panelFilter3);
    // A minimum width of 1 keeps the long caption from widening the bar. Its span over columns 2
    // to 4 lets it run on above the buttons.
    searchLabel->setMinimumWidth(1);
    filter->addWidget(searchLabel, 0, 2, 1, 3);
    filter->addWidget(rxFilter3, 1, 2);
    filter->addWidget(btnClearFilter3, 1, 3);
    filter->addWidget(btnApplyFilter3, 1, 4);
    // Column 2 holds the search box, so any width the bar gains goes to it.
    filter->setColumnStretch(2, 1);
    // Enter in a date box applies the filter, as in the search box.
    for (DateBox* box : {rxDateEdit31, rxDateEdit32})
        connect(box, &QLineEdit::returnPressed, this, &ServicePage::btnApplyFilter3Click);

    lvService = new QTreeWidget(this);
    lvService->setObjectName(QStringLiteral("lvService"));
    SetupListView(lvService);
    lvService->setContextMenuPolicy(Qt::CustomContextMenu);
    // The page filters the list's key presses to catch Enter; see eventFilter.
    lvService->installEventFilter(this);

    panelService = new QFrame(this);
    panelService->setObjectName(QStringLiteral("panelService"));
    panelService->setFrameShape(QFrame::StyledPanel);
    panelService->setContextMenuPolicy(Qt::CustomContextMenu);
    // The page also filters the panel's mouse events, so a click on its free area prints.
    panelService->installEventFilter(this);
    svcInfoNum = infoBox(QStringLiteral("svcInfoNum"), panelService);
    svcInfoD1 = infoBox(QStringLiteral("svcInfoD1"), panelService);
    // These boxes are reached only through m_infoBoxes, so they need no member.
    QLineEdit* svcInfoD2 = infoBox(QStringLiteral("svcInfoD2"), panelService);
    svcInfoCust = infoBox(QStringLiteral("svcInfoCust"), panelService);
    svcInfoComp = infoBox(QStringLiteral("svcInfoComp"), panelService);
    QLineEdit* svcInfoFail = infoBox(QStringLiteral("svcInfoFail"), panelService);
    QLineEdit* svcInfoSerN = infoBox(QStringLiteral("svcInfoSerN"), panelService);
    QLineEdit* svcInfoNote = infoBox(QStringLiteral("svcInfoNote"), panelService);
    QLineEdit* svcInfoPrc = infoBox(QStringLiteral("svcInfoPrc"), panelService);
    svcInfoCurr = infoBox(QStringLiteral("svcInfoCurr"), panelService);
    svcInfoNum->setMaximumWidth(80);
    // Wide enough for the whole date and time at the window's first size.
    for (QLineEdit* box : {svcInfoD1, svcInfoD2})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16);
    // The order must match the texts of ReadServiceInfo: NUM, D1, D2, CUST, COMP, FAIL, SERN,
    // NOTE, PRC, currency sign. Moving an entry puts texts into the wrong boxes.
    m_infoBoxes = {svcInfoNum,  svcInfoD1,   svcInfoD2,   svcInfoCust, svcInfoComp,
                   svcInfoFail, svcInfoSerN, svcInfoNote, svcInfoPrc,  svcInfoCurr};

    auto* numDates = new QHBoxLayout;
    numDates->addWidget(svcInfoNum);
    numDates->addWidget(svcInfoD1);
    numDates->addWidget(svcInfoD2);
    auto* info = new QGridLayout(panelService);
    info->setVerticalSpacing(2);
    info->addWidget(rightLabel(QStringLiteral("No/дата"), panelService), 0, 0);
    info->addLayout(numDates, 0, 1);
    info->addWidget(rightLabel(QStringLiteral("Клиент"), panelService), 1, 0);
    info->addWidget(svcInfoCust, 1, 1);
    info->addWidget(rightLabel(QStringLiteral("Компонент"), panelService), 2, 0);
    info->addWidget(svcInfoComp, 2, 1);
    info->addWidget(rightLabel(QStringLiteral("Повреда"), panelService), 3, 0);
    info->addWidget(svcInfoFail, 3, 1);
    // One column of fields: beside the dates, a second column left its boxes a few
    // letters wide at the window's first size.
    info->addWidget(rightLabel(QStringLiteral("Сериен #"), panelService), 4, 0);
    info->addWidget(svcInfoSerN, 4, 1);
    info->addWidget(rightLabel(QStringLiteral("Забележка"), panelService), 5, 0);
    info->addWidget(svcInfoNote, 5, 1);
    info->addWidget(rightLabel(QStringLiteral("Цена"), panelService), 6, 0);
    auto* price = new QHBoxLayout;
    price->addWidget(svcInfoPrc);
    price->addWidget(svcInfoCurr);
    price->addStretch();
    info->addLayout(price, 6, 1);
    // Room for a six-digit price with two decimals, and for the lev sign beside it.
    svcInfoPrc->setMinimumWidth(svcInfoPrc->fontMetrics().horizontalAdvance(QStringLiteral("000000.00")) + 16);
    svcInfoCurr->setMaximumWidth(svcInfoCurr->fontMetrics().horizontalAdvance(QStringLiteral("лв.")) + 16);
    info->setColumnStretch(1, 1);

    popService = new QMenu(this);
    popService->setObjectName(QStringLiteral("popService"));
    popSvcEdit = popService->addAction(QStringLiteral("Редактирай"));
    popSvcEdit->setObjectName(QStringLiteral("popSvcEdit"));
    // Enter is the edit key, and as the default action "Редактирай" shows first in the menu's
    // emphasis.
    popSvcEdit->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    popService->setDefaultAction(popSvcEdit);
    popSvcAdd = popService->addAction(QStringLiteral("Добави"));
    popSvcAdd->setObjectName(QStringLiteral("popSvcAdd"));
    popSvcAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    popSvcDel = popService->addAction(QStringLiteral("Изтрий"));
    popSvcDel->setObjectName(QStringLiteral("popSvcDel"));
    popSvcDel->setShortcut(QKeySequence(Qt::Key_Delete));
    popService->addSeparator();
    popSvcPrint = popService->addAction(QStringLiteral("Разпечатай"));
    popSvcPrint->setObjectName(QStringLiteral("popSvcPrint"));
    // The keys act while the list has the focus, never in the filter's text box.
    for (QAction* action : {popSvcEdit, popSvcAdd, popSvcDel, popSvcPrint}) {
        // Each action is added to the list so that, with WidgetShortcut, its key acts only while
        // the list has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        lvService->addAction(action);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(panelFilter3);
    layout->addWidget(lvService, 1);
    layout->addWidget(panelService);

    setWorkspaceColor(kMoneyGreen);

    connect(popSvcEdit, &QAction::triggered, this, &ServicePage::popSvcEditClick);
    connect(popSvcAdd, &QAction::triggered, this, &ServicePage::popSvcAddClick);
    connect(popSvcDel, &QAction::triggered, this, &ServicePage::popSvcDelClick);
    connect(popSvcPrint, &QAction::triggered, this, &ServicePage::popSvcPrintClick);
    connect(lvService, &QTreeWidget::itemDoubleClicked, this, &ServicePage::popSvcEditClick);
    // Only the newly selected part is passed on; the deselected part is dropped.
    connect(lvService->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { lvServiceSelectionChanged(selected); });
    // The item view reports the position in its viewport's coordinates, so the viewport maps it to
    // the screen.
    connect(lvService, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popService->popup(lvService->viewport()->mapToGlobal(pos)); });
    connect(panelService, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popService->popup(panelService->mapToGlobal(pos)); });
    connect(btnClearFilter3, &QPushButton::clicked, this, &ServicePage::btnClearFilter3Click);
    connect(btnApplyFilter3, &QPushButton::clicked, this, &ServicePage::btnApplyFilter3Click);
    connect(rxFilter3, &QLineEdit::returnPressed, this, &ServicePage::btnApplyFilter3Click);
}

void ServicePage::reload()
{
    ServiceFilter filter;
    filter.text = rxFilter3->text();
    // The two date boxes give the bounds on the received date; the search text is matched in
    // customer, component, serial number and note.
    filter.from = rxDateEdit31->date();
    filter.to = rxDateEdit32->date();
    try {
        // A failing query throws fb::Error; the message is shown and the list is neither selected
        // nor focused.
        FillListView(m_td, lvService, ServiceListSql(filter), QStringLiteral("Моля изчакайте ..."));
    } catch (const fb::Error& e) {
        ui().error(e.message());
        return;
    }
    // The list is in increasing number, so the last row is the newest protocol. Selecting it fills
    // the panel. An empty list selects nothing, and the panel keeps the texts it had.
    if (const int count = lvService->topLevelItemCount(); count > 0) {
        QTreeWidgetItem* last = lvService->topLevelItem(count - 1);
        SelectListRow(lvService, last);
    }
    lvService->setFocus();
}

void ServicePage::setWorkspaceColor(const QColor& color)
{
    QPalette p = lvService->palette();
    p.setColor(QPalette::Base, color);
    // The selection stays visible while another control has the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    lvService->setPalette(p);
}

void ServicePage::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

bool ServicePage::eventFilter(QObject* watched, QEvent* event)
{
    // The item view takes Enter for itself before shortcuts see it, so the list hands
    // it to "Редактирай" here.
    if (watched == lvService && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The event is consumed so the view does not act on Enter a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            popSvcEditClick();
            return true;
        }
    }
    // A click or a double-click on the panel itself, outside its boxes and labels, prints.
    if (watched == panelService) {
        // For a double-click the events come as press, release, double-click, release. The first
        // release already printed, so the double-click arms m_swallowRelease and the second
        // release is eaten, giving one print per double-click.
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && !panelService->childAt(me->position().toPoint())) {
                m_swallowRelease = true; // the first click of the pair printed already
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = me->position().toPoint();
            // Any release clears the flag, whatever its button or position.
            if (m_swallowRelease) {
                m_swallowRelease = false;
                return true;
            }
            // The position is checked against the panel's own rect because the panel still gets
            // the release after the mouse was dragged outside it.
            if (me->button() == Qt::LeftButton && panelService->rect().contains(pos) && !panelService->childAt(pos)) {
                popSvcPrintClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QTreeWidgetItem* ServicePage::selectedRow() const
{
    const QList<QTreeWidgetItem*> rows = lvService->selectedItems();
    // The first selected item, or null when nothing is selected; every caller returns early on
    // null.
    return rows.isEmpty() ? nullptr : rows.first();
}

void ServicePage::lvServiceSelectionChanged(const QItemSelection& selected)
{
    // Only a row becoming selected fills the panel, never one losing the selection.
    if (selected.isEmpty())
        return;
    // The list is flat, so the row of the first selected index is a top-level item. Its caption
    // column holds the protocol's ID.
    if (QTreeWidgetItem* row = lvService->topLevelItem(selected.indexes().first().row()))
        showInfo(row->text(colCaption).toInt());
}

void ServicePage::showInfo(int id)
{
    const QStringList texts = ReadServiceInfo(m_td, id);
    // ReadServiceInfo stops at its first error. With, say, four texts, only the first four boxes
    // change and the other six keep the previous protocol's texts.
    for (int i = 0; i < texts.size() && i < m_infoBoxes.size(); ++i) {
        m_infoBoxes.at(i)->setText(texts.at(i));
        // A long text shows from its start, not scrolled to its end.
        m_infoBoxes.at(i)->setCursorPosition(0);
    }
}

void ServicePage::popSvcEditClick()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const int id = row->text(colCaption).toInt();
    {
        // The form lives in its own block, so it is destroyed before the panel and row are
        // refreshed.
        TformService form(m_td, this);
        // The result is not used: the row is refreshed from the database after OK and after Cancel
        // alike.
        form.EditProtocol(id);
    }
    showInfo(id);
    row->setText(colNum, svcInfoNum->text());
    // The panel shows date and time; the first ten characters, as long as 00.00.0000, fill the
    // list's date column.
    row->setText(colDate, svcInfoD1->text().left(10));
    row->setText(colCust, svcInfoCust->text());
    row->setText(colComp, svcInfoComp->text());
    row->setText(colCurr, svcInfoCurr->text());
}

void ServicePage::popSvcAddClick()
{
    // One reading of the clock serves the insert, the row's date and its currency sign, so all
    // three name the same day.
    const QDateTime now = m_clock();
    const NewServiceProtocol created = AddServiceProtocol(m_td, now);
    // An ID of 0 means the insert failed; the list is left untouched.
    if (created.id == 0)
        return;
    // The row is built here rather than by a reload. The new number is the highest, so appending
    // keeps the list in increasing order.
    auto* row = new QTreeWidgetItem;
    row->setText(colCaption, QString::number(created.id));
    row->setText(colId, QString::number(created.id));
    row->setText(colNum, QString::number(created.num));
    row->setTextAlignment(colNum, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(colDate, FormatDate(now.date()));
    row->setText(colCust, QString());
    row->setText(colComp, QString());
    // The sign is the home currency of the insert day, the currency AddServiceProtocol prices the
    // protocol in.
    row->setText(colCurr, CurrencySign(HomeCurrencyAt(m_td, now.date())));
    lvService->addTopLevelItem(row);
    SelectListRow(lvService, row);
    // Selecting the row fills the panel, and the editor then opens on the new protocol.
    popSvcEditClick();
}

void ServicePage::popSvcDelClick()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    if (!ui().question(QStringLiteral("Сигурен ли сте, че искате да изтриете записа ?")))
        return;
    // A failed delete is logged; the row goes all the same and returns on the next reload.
    DeleteServiceProtocol(m_td, row->text(colCaption).toInt());
    // No neighbour takes over the selection: the panel keeps its texts until the user
    // selects another row.
    lvService->clearSelection();
    // Clearing the current index as well stops the view from moving the selection to a neighbour
    // when the row is deleted.
    lvService->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // Deleting the item also takes it out of the tree.
    delete row;
}

void ServicePage::popSvcPrintClick()
{
    QTreeWidgetItem* row = selectedRow();
    // Does nothing without a selected row or without a print handler.
    if (!row || !m_print)
        return;
    // kServicePrintCode tells the handler this is a service protocol; the second argument is the
    // protocol's ID from the caption column.
    m_print(kServicePrintCode, row->text(colCaption).toInt());
}

void ServicePage::btnClearFilter3Click()
{
    // Clearing skips the date check that applying makes; empty boxes set no bound.
    rxFilter3->clear();
    rxDateEdit31->clear();
    rxDateEdit32->clear();
    reload();
}

void ServicePage::btnApplyFilter3Click()
{
    // A date that does not read as one would silently drop its bound.
    for (DateBox* box : {rxDateEdit31, rxDateEdit32}) {
        // The first box that fails gets the focus and the list is not reloaded.
        if (!box->hasValidText()) {
            ui().error(QStringLiteral("Няма такава дата: ") + box->text().trimmed());
            box->setFocus();
            return;
        }
    }
    reload();
}
