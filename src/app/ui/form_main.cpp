/*
 * Builds and runs the main window: the menus, a splitter with the price-list page on the left and
 * a tab widget on the right, and a five-label status bar. The tab widget holds two DocumentPage
 * tabs (offers and deliveries) and a service tab. The constructor only creates widgets and wires
 * signals. The first showEvent runs FormShow, which applies any pending view with signals blocked,
 * loads today's rate and the price policy, and restores the splitters. FormShow then loads the
 * active price list and document list and sets m_tag to 1. That flag enables resize-time pane
 * limiting and isReady. Pane widths are held by the panels' minimum widths, LimitedSplitter's
 * canResize callback and keepPaneLimits, and closeEvent stores the layout.
 */
#include "app/ui/form_main.h"

#include "app/ui/popup_menu.h"
#include "app/workspace_color.h"
#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/side_files.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "data/ui/layout_memory.h"
#include "data/ui/limited_splitter.h"
#include "data/ui/listview.h"
#include "data/ui/wait_cursor.h"
#include "documents/ui/document_page.h"
#include "pricelist/ui/pricelist_page.h"
#include "printing/ui/form_text.h"
#include "service/service_protocols.h"
#include "service/ui/service_page.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Replaces the plain "QUB" title once the first show has loaded.
const QString kApplicationTitle = QStringLiteral("QUB 2008");
// Shown by About2Click; lines are separated by carriage returns.
const QString kAboutText = QStringLiteral("QUB build 2008.09.000\rqub@qub-soft.example\rhttp://www.qub-soft.example");

// The left pane never goes below this; PagePriceListChange may raise the floor for wide prices.
constexpr int kLeftPaneMinimum = 300;
// The floor for the right pane plus the splitter handle together, not the pane alone.
constexpr int kRightRestMinimum = 400;

} // namespace

// createMenus must run before createControls, which deletes the popService made there and takes
// the service page's menu instead.
TmainForm::TmainForm(Td& td, QWidget* parent) : QMainWindow(parent), m_td(td)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QStringLiteral("QUB"));
    // Pictures come from the icon theme; without a desktop the installed Adwaita serves.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    createMenus();
    createControls();
    createStatusBar();

    // The window starts at the default size centered on its screen. RestoreWindowGeometry runs
    // last, so a stored geometry replaces that default.
    setMinimumSize(130, 50);
    resize(1016, 722);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestoreWindowGeometry(this);
}

void TmainForm::saveLayout() const
{
    // Saves the main splitter and each document page's splitter; FormShow reads them back with
    // RestoreSplitter.
    SaveWindowGeometry(this);
    for (QSplitter* splitter :
         {Splitter0, static_cast<QSplitter*>(m_pages[0]->splitter), static_cast<QSplitter*>(m_pages[1]->splitter)})
        SaveSplitter(this, splitter);
}

void TmainForm::createMenus()
{
    // Each action gets an object name equal to its member name. By default it has no shortcut and
    // is enabled.
    auto item = [](QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut = {},
                   bool enabled = true) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        a->setEnabled(enabled);
        return a;
    };
    QMenu* data = menuBar()->addMenu(QStringLiteral("Данни"));
    Onlineupdate = item(data, QStringLiteral("Обновяване от интернет"), "Onlineupdate");
    Offlineupdate = item(data, QStringLiteral("Обновяване от файл"), "Offlineupdate");
    data->addSeparator();
    mnuRatios = item(data, QStringLiteral("Валутни курсове"), "mnuRatios");
    USDratioForToday = item(data, QStringLiteral("Валутен курс за днес"), "USDratioForToday", QKeySequence(Qt::Key_F8));
    Editcustomerlist1 = item(data, QStringLiteral("Клиенти"), "Editcustomerlist1", QKeySequence(Qt::Key_F9));
    Search1 = item(data, QStringLiteral("Търсене"), "Search1", QKeySequence(Qt::CTRL | Qt::Key_F));
    data->addSeparator();
    Exit1 = item(data, QStringLiteral("Изход"), "Exit1", QKeySequence(Qt::ALT | Qt::Key_X));

    QMenu* reports = menuBar()->addMenu(QStringLiteral("Справки"));
    Pricelist1 = item(reports, QStringLiteral("Ценова листа"), "Pricelist1", {}, false);
    SalesLedger1 = item(reports, QStringLiteral("Дневник за продажбите"), "SalesLedger1");

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Настройки"));
    WhoAmI1 = item(settings, QStringLiteral("Данни за фирмата"), "WhoAmI1");
    Template1 = item(settings, QStringLiteral("Групи, цени, категории"), "Template1");
    Price1 = item(settings, QStringLiteral("Ценова политика"), "Price1", {}, false);
    settings->addSeparator();
    defaultwarrantyperiodforcustomer1 =
        item(settings, QStringLiteral("Гаранция за клиента"), "defaultwarrantyperiodforcustomer1");
    defaultwarrantyperiodfordeliveries1 =
        item(settings, QStringLiteral("Гаранция от доставчика"), "defaultwarrantyperiodfordeliveries1");
    settings->addSeparator();
    QMenu* colors = settings->addMenu(QStringLiteral("Цвят на работната площ"));
    // Filled by position from kWorkspaceColors, which must therefore have at most eight entries,
    // in this order.
    QAction** colorItems[] = {&clStandart1, &clSilver1,     &clYellow1,  &clAqua1,
                              &clWhite1,    &clMoneyGreen1, &clSkyBlue1, &clCream1};
    for (size_t i = 0; i < kWorkspaceColors.size(); ++i) {
        const WorkspaceColorChoice& c = kWorkspaceColors[i];
        QAction* a = item(colors, QLatin1String(c.caption), c.actionName);
        a->setData(c.value);
        // The icon is a 16x16 swatch filled with the colour it selects.
        a->setIcon([&] {
            QPixmap swatch(16, 16);
            swatch.fill(ColorFromRef(c.value));
            return QIcon(swatch);
        }());
        // The action itself is passed in, so one handler serves all colours through the value in
        // its data.
        connect(a, &QAction::triggered, this, [this, a] { clStandart1Click(a); });
        *colorItems[i] = a;
    }

    QMenu* system = menuBar()->addMenu(QStringLiteral("Системни"));
    Backupdatabase1 = item(system, QStringLiteral("Архивиране на базата"), "Backupdatabase1");
    Restoredatabase1 = item(system, QStringLiteral("Възстановяване на базата"), "Restoredatabase1");
    Cleanupdatabase1 = item(system, QStringLiteral("Оптимизиране на базата"), "Cleanupdatabase1");
    system->addSeparator();
    mnuDemoShop = item(system, QStringLiteral("Демонстрационен магазин"), "mnuDemoShop");
    system->addSeparator();
    // The calculator has no function of its own.
    Calculator1 = item(system, QStringLiteral("Калкулатор"), "Calculator1", QKeySequence(Qt::Key_F12), false);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощ"));
    Documentation1 = item(help, QStringLiteral("Contents"), "Documentation1", {}, false);
    About1 = item(help, QStringLiteral("Web Direct"), "About1", {}, false);
    About2 = item(help, QStringLiteral("About"), "About2");

    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(About2, &QAction::triggered, this, &TmainForm::About2Click);
    connect(defaultwarrantyperiodforcustomer1, &QAction::triggered, this,
            [this] { editWarranty(QStringLiteral("wr1"), QStringLiteral("Гаранционен период за клиента")); });
    connect(defaultwarrantyperiodfordeliveries1, &QAction::triggered, this,
            [this] { editWarranty(QStringLiteral("wr2"), QStringLiteral("Гаранционен период от доставчика")); });

    // Created empty and parented to the window; popService is replaced in createControls.
    popDoc = new QMenu(this);
    popDoc->setObjectName(QStringLiteral("popDoc"));
    popItem = new QMenu(this);
    popItem->setObjectName(QStringLiteral("popItem"));
    popupCustomPL = new QMenu(this);
    popupCustomPL->setObjectName(QStringLiteral("popupCustomPL"));
    popService = new QMenu(this);
    popService->setObjectName(QStringLiteral("popService"));
}

void TmainForm::createControls()
{
    // The typed pointer is kept for setCanResize below, since Splitter0 is declared as a plain
    // QSplitter.
    auto* splitter = new LimitedSplitter(Qt::Horizontal, this);
    Splitter0 = splitter;
    Splitter0->setObjectName(QStringLiteral("Splitter0"));
    Splitter0->setHandleWidth(5);
    setCentralWidget(Splitter0);

    panelL = new QWidget(Splitter0);
    panelL->setObjectName(QStringLiteral("panelL"));
    auto* left = new QVBoxLayout(panelL);
    left->setContentsMargins(0, 0, 0, 0);
    m_priceList = new PriceListPage(m_td, panelL);
    PagePriceList = m_priceList;
    left->addWidget(PagePriceList);
    // Aliases into the price-list page; tab 0 holds the custom tree, tab 1 holds cxDBTL1.
    tabSheetCustom = m_priceList->tabSheet(0);
    tabSheetMost = m_priceList->tabSheet(1);
    cxDBTL0 = m_priceList->tree(0);
    cxDBTL1 = m_priceList->tree(1);

    panelR = new QWidget(Splitter0);
    panelR->setObjectName(QStringLiteral("panelR"));
    auto* right = new QVBoxLayout(panelR);
    right->setContentsMargins(0, 0, 0, 0);
    PageDocType = new QTabWidget(panelR);
    PageDocType->setObjectName(QStringLiteral("PageDocType"));
    PageDocType->setDocumentMode(true);
    PageDocType->tabBar()->setFocusPolicy(Qt::NoFocus);
    right->addWidget(PageDocType);

    const char* const tabNames[2] = {"tabSheetOffers", "tabSheetDeliveries"};
    const QString tabCaptions[2] = {QStringLiteral("ОФЕРТИ"), QStringLiteral("ДОСТАВКИ")};
    for (int i = 0; i < 2; ++i) {
        // The page type is 1-based (1 offers, 2 deliveries), while the tab index is 0 or 1.
        auto* page = new DocumentPage(i + 1, PageDocType);
        page->setObjectName(QLatin1String(tabNames[i]));
        PageDocType->addTab(page, tabCaptions[i]);
        m_pages[i] = page;
        connect(page->btnClearFilter, &QPushButton::clicked, this, [this, page] { btnClearFilterClick(page); });
        connect(page->btnApplyFilter, &QPushButton::clicked, this, [this, page] { btnApplyFilterClick(page); });
        // Enter in any box of the filter applies it, as "Приложи" does.
        for (QLineEdit* box :
             {static_cast<QLineEdit*>(page->dateFrom), static_cast<QLineEdit*>(page->dateTo), page->filter})
            connect(box, &QLineEdit::returnPressed, this, [this, page] { btnApplyFilterClick(page); });
        // Both lists share one handler, which receives the list whose selection changed.
        connect(page->lvDoc, &QTreeWidget::itemSelectionChanged, this, [this, page] { lvDoc2SelectItem(page->lvDoc); });
        // Column 0 holds the ID; a non-numeric text converts to 0.
        connect(page->lvDoc, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* row) { emit documentActivated(row->text(0).toInt()); });
        connect(page->lvItem, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* row) { emit documentItemActivated(row->text(0).toInt()); });
    }
    // Named aliases of the pages' widgets, kept for code that refers to them by name.
    lvDoc1 = m_pages[0]->lvDoc;
    lvDoc2 = m_pages[1]->lvDoc;
    lvItem1 = m_pages[0]->lvItem;
    lvItem2 = m_pages[1]->lvItem;
    rxDateEdit11 = m_pages[0]->dateFrom;
    rxDateEdit12 = m_pages[0]->dateTo;
    rxDateEdit21 = m_pages[1]->dateFrom;
    rxDateEdit22 = m_pages[1]->dateTo;
    rxFilter1 = m_pages[0]->filter;
    rxFilter2 = m_pages[1]->filter;
    btnClearFilter1 = m_pages[0]->btnClearFilter;
    btnClearFilter2 = m_pages[1]->btnClearFilter;
    btnApplyFilter1 = m_pages[0]->btnApplyFilter;
    btnApplyFilter2 = m_pages[1]->btnApplyFilter;

    auto* service = new QWidget(PageDocType);
    service->setObjectName(QStringLiteral("tabSheetService"));
    auto* serviceLayout = new QVBoxLayout(service);
    serviceLayout->setContentsMargins(0, 0, 0, 0);
    // A protocol prints through the report window, over the main window.
    servicePage = new ServicePage(
        m_td, [this](int code, int serviceId) { RunReport(m_td, code, ServicePrintSql(serviceId), this); }, service);
    serviceLayout->addWidget(servicePage);
    // Looked up by object name inside the service page.
    lvService = servicePage->findChild<QTreeWidget*>(QStringLiteral("lvService"));
    // The service page brings its own popup menu with its commands.
    delete popService;
    popService = servicePage->findChild<QMenu*>(QStringLiteral("popService"));
    PageDocType->addTab(service, QStringLiteral("СЕРВИЗ"));
    PageDocType->setCurrentIndex(0);

    Splitter0->addWidget(panelL);
    Splitter0->addWidget(panelR);
    // Only the right pane absorbs changes in window width.
    Splitter0->setStretchFactor(0, 0);
    Splitter0->setStretchFactor(1, 1);
    // The panes' own minimums agree with the drag limits, so the splitter never needs more;
    // they grow where the content needs more (the filter row, the trees' prices).
    panelL->setMinimumWidth(kLeftPaneMinimum);
    // With a 5-pixel handle the right pane needs 395, so rightRestMinimum gives exactly 400,
    // unless the pane's content asks for more.
    panelR->setMinimumWidth(std::max(kRightRestMinimum - Splitter0->handleWidth(), panelR->minimumSizeHint().width()));
    // The position is the left pane's width. For example, with a window width of 1016 and a rest
    // minimum of 400, a drag is allowed from 300 to 616.
    splitter->setCanResize([this](int position) {
        return position >= panelL->minimumWidth() && width() - position >= rightRestMinimum();
    });

    AttachPopupMenu(popDoc, {lvDoc1, lvDoc2});
    AttachPopupMenu(popItem, {lvItem1, lvItem2});
    AttachPopupMenu(popupCustomPL, {cxDBTL0});

    // Connected once everything exists: building the tabs must not load anything.
    connect(PagePriceList, &QTabWidget::currentChanged, this, &TmainForm::PagePriceListChange);
    connect(m_priceList, &PriceListPage::elementDoubleClicked, this, &TmainForm::treeDoubleClick);
    connect(PageDocType, &QTabWidget::currentChanged, this, &TmainForm::PageDocTypeChange);
    // Catches PageDocType's resizes so status panel 1 can follow the right pane's edge.
    PageDocType->installEventFilter(this);
}

void TmainForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Panel 1 has a fixed width that PageDocTypeResize resets. The others have sunken frames and
    // only minimum widths. Panels 2 and 3 are centered.
    const int widths[5] = {72, 72, 50, 128, 128};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i + 1));
        label->setAlignment((i == 1 || i == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (i == 0) {
            label->setFixedWidth(widths[i]);
        } else {
            label->setMinimumWidth(widths[i]);
            label->setFrameShape(QFrame::StyledPanel);
            label->setFrameShadow(QFrame::Sunken);
        }
        bar->addWidget(label);
        m_panels[i] = label;
    }
    // Bare figures say nothing by themselves.
    m_panels[2]->setToolTip(QStringLiteral("С колко крайната цена на документа е над цената по днешния курс"));
    m_panels[3]->setToolTip(QStringLiteral("Сумата на документа без ДДС"));
    m_panels[4]->setToolTip(QStringLiteral("Сумата на документа с ДДС, за плащане"));
}

int TmainForm::docType() const
{
    // 0 offers, 1 deliveries, 2 service, in the order the tabs are added.
    return PageDocType->currentIndex();
}

bool TmainForm::isReady() const
{
    return isVisible() && m_tag == 1;
}

void TmainForm::setPanel(int panel, const QString& text)
{
    // Panels are numbered from 1, so 1 to 5 map to m_panels[0] to m_panels[4].
    m_panels[panel - 1]->setText(text);
}

void TmainForm::ShowTodayRate()
{
    // The rate said one way everywhere: which currency is one, which the number counts.
    const QString text = RateText(TodayCurrency(m_td), m_td.TodayUsdRate);
    setPanel(2, text);
    // Panel 2 is sized to its text plus 12 pixels of padding.
    m_panels[1]->setMinimumWidth(m_panels[1]->fontMetrics().horizontalAdvance(text) + 12);
    m_panels[1]->setToolTip(QStringLiteral("Валутен курс за днес, %1 (F8 го променя)").arg(text));
}

void TmainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs on every show; FormShow does its work only once.
    FormShow();
}

void TmainForm::FormShow()
{
    if (m_tag == 1)
        return;
    // The filters start from their reset state; a pending view then overrides them.
    m_pages[0]->resetFilter();
    m_pages[1]->resetFilter();
    if (m_pendingView) {
        // Nothing loads yet: the loads below read the view.
        const QSignalBlocker priceTabs(PagePriceList);
        const QSignalBlocker docTabs(PageDocType);
        PagePriceList->setCurrentIndex(m_pendingView->priceListTab);
        PageDocType->setCurrentIndex(m_pendingView->docTab);
        m_priceList->setView(m_pendingView->trees);
        for (int i = 0; i < 2; ++i) {
            m_pages[i]->filter->setText(m_pendingView->filter[i]);
            m_pages[i]->dateFrom->setDate(m_pendingView->from[i]);
            m_pages[i]->dateTo->setDate(m_pendingView->to[i]);
        }
    }
    // Set before the loads below, because document lists load only once the window is marked as
    // shown.
    m_tag = 1;
    setWindowTitle(kApplicationTitle);
    try {
        // Today's rate and the price policy must exist before the price lists and documents are
        // shown.
        m_td.TodayUsdRate = m_td.UsdRateAt(QDate::currentDate());
        m_td.LoadPricePolicy();
    } catch (const std::exception& e) {
        // The window opens all the same; the rate shows as missing.
        LogError(QStringLiteral("today's rate and the price settings"), e);
    }
    // Makes width() and the splitter sizes final before they are split or restored.
    if (layout())
        layout()->activate();
    // Where the user left the splitters last time, else the first-run layout.
    if (!RestoreSplitter(this, Splitter0)) {
        // Example: a width of 1016 with a 5-pixel handle gives sizes {508, 503}.
        const int half = width() / 2;
        Splitter0->setSizes({half, width() - half - Splitter0->handleWidth()});
    }
    // A restored position may not fit the current width, so it is clamped.
    keepPaneLimits();
    ShowTodayRate();
    setPanel(3, QString());
    // Each document page uses its saved split, or its own default placement if none was saved.
    for (DocumentPage* page : m_pages)
        if (!RestoreSplitter(this, page->splitter))
            page->placeSplitter();
    ApplyWorkspaceColor();
    try {
        m_td.commitRetaining();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("commit before the price lists load"), e);
    }
    // Both loads run here directly, because the tab signals were blocked or not yet fired during
    // setup.
    PagePriceListChange();
    PageDocTypeChange();
    // The document is selected only after its list has loaded, since selectDocument searches the
    // rows.
    if (m_pendingView) {
        const int docId = m_pendingView->docId;
        m_pendingView.reset();
        selectDocument(docId);
    }
}

MainViewState TmainForm::viewState() const
{
    MainViewState state;
    state.priceListTab = PagePriceList->currentIndex();
    state.docTab = PageDocType->currentIndex();
    state.trees = m_priceList->view();
    for (int i = 0; i < 2; ++i) {
        state.filter[i] = m_pages[i]->filter->text();
        state.from[i] = m_pages[i]->dateFrom->date();
        state.to[i] = m_pages[i]->dateTo->date();
    }
    state.docId = CurrentDocId;
    return state;
}

void TmainForm::selectDocument(int docId)
{
    // On the service tab there is no list; an ID of 0 or one not listed selects nothing.
    QTreeWidget* list = documentList();
    if (!list || docId == 0)
        return;
    const QString id = QString::number(docId);
    // Linear search on the ID text in column 0; the first match wins.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == id) {
            SelectListRow(list, list->topLevelItem(i));
            return;
        }
    }
}

void TmainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Before the first show the splitter has no meaningful sizes to keep.
    if (m_tag == 1)
        keepPaneLimits();
}

void TmainForm::keepPaneLimits()
{
    // The splitter shrinks the stretching right pane first; the limits say the left one
    // gives way down to its own minimum before the right pane goes below its 400.
    if (layout())
        layout()->activate();
    const QList<int> sizes = Splitter0->sizes();
    // The splitter always holds two panes once createControls has run; this guards any other
    // count.
    if (sizes.size() != 2)
        return;
    const int total = sizes.at(0) + sizes.at(1);
    const int leftMinimum = panelL->minimumWidth();
    // The std::max keeps clamp's upper bound at or above its lower one when the window is narrower
    // than both minimums. Example: a width of 1016 with sizes {700, 311} clamps left to 616 and
    // gives the right pane 395.
    const int left = std::clamp(sizes.at(0), leftMinimum, std::max(leftMinimum, width() - rightRestMinimum()));
    if (left != sizes.at(0))
        Splitter0->setSizes({left, std::max(0, total - left)});
}

void TmainForm::closeEvent(QCloseEvent* event)
{
    // Stores the layout, then changes the working folder to SideFileFolder before the window
    // closes.
    saveLayout();
    QDir::setCurrent(SideFileFolder());
    event->accept();
}

bool TmainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes events; every event still passes on unchanged.
    if (watched == PageDocType && event->type() == QEvent::Resize)
        PageDocTypeResize();
    return QMainWindow::eventFilter(watched, event);
}

void TmainForm::PageDocTypeResize()
{
    // Panel 1 spaces the others so that they start under the right pane.
    m_panels[0]->setFixedWidth(std::max(0, panelR->mapTo(this, QPoint(0, 0)).x() + 2));
}

void TmainForm::About2Click()
{
    ui().message(kAboutText);
}

void TmainForm::ApplyWorkspaceColor()
{
    // Reads the stored choice and paints with it.
    paintWorkspace(ColorFromRef(WorkspaceColorValue(m_td)));
}

void TmainForm::paintWorkspace(const QColor& color)
{
    m_priceList->setWorkspaceColor(color);
    servicePage->setWorkspaceColor(color);
    // AlternateBase is set too, so alternating rows take the same colour.
    for (QTreeWidget* list : {lvDoc1, lvDoc2, lvItem1, lvItem2}) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, color);
        p.setColor(QPalette::AlternateBase, color);
        list->setPalette(p);
    }
}

void TmainForm::clStandart1Click(QAction* item)
{
    // The action's data is the colour value, stored under section "main", key "color".
    const int value = item->data().toInt();
    paintWorkspace(ColorFromRef(value));
    m_td.ConfigSetInt(QStringLiteral("main"), QStringLiteral("color"), value);
}

void TmainForm::editWarranty(const QString& keyword, const QString& prompt)
{
    const QString section = QStringLiteral("params");
    // The keyword is "wr1" for the customer warranty or "wr2" for the supplier warranty, both in
    // section "params".
    const QString value = m_td.ConfigGet(section, keyword);
    const std::optional<QString> edited = ui().input(QStringLiteral("Моля въведете"), prompt, value);
    // Stored also after Cancel, so that a missing key is created.
    m_td.ConfigSet(section, keyword, edited.value_or(value));
}

void TmainForm::PagePriceListChange()
{
    try {
        // Errors are shown rather than propagated, so the pane minimum below is still updated.
        m_priceList->reload();
    } catch (const fb::Error& e) {
        ui().error(e.message());
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
    }
    // Wide prices widen the left pane's minimum: no price is cut at the splitter's limit.
    panelL->setMinimumWidth(std::max(kLeftPaneMinimum, m_priceList->neededWidth()));
    // Before the first show, FormShow calls keepPaneLimits itself.
    if (m_tag == 1)
        keepPaneLimits();
}

int TmainForm::rightRestMinimum() const
{
    // The right pane's minimum plus the handle: 395 + 5 = 400 with the defaults.
    return panelR->minimumWidth() + Splitter0->handleWidth();
}

void TmainForm::treeDoubleClick(int plId)
{
    // Elements are added only on the offers and deliveries tabs; a double-click on the service tab
    // does nothing.
    if (docType() != 0 && docType() != 1)
        return;
    AddElementToDocument(plId);
}
