#pragma once

#include "pricelist/ui/pricelist_page.h"

#include <QDate>
#include <QMainWindow>

#include <optional>

class DateBox;
class DocumentPage;
class QAction;
class ServicePage;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class Td;

// What the user is looking at in the main window: the tabs, the trees' open groups and
// focused nodes, the document filters and the selected document.
struct MainViewState {
    int priceListTab = 0;
    int docTab = 0;
    PriceListPage::View trees;
    QString filter[2];
    QDate from[2];
    QDate to[2];
    int docId = 0;
};

// The application's main window: the price lists on the left, the documents on the
// right, the status bar, the main menu and the popup menus. Its first show loads the
// rates, the price policy, the active price list and the active document list.
class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(Td& td, QWidget* parent = nullptr);

    // The selected document, 0 for none.
    int currentDocId() const { return CurrentDocId; }
    void setCurrentDocId(int id) { CurrentDocId = id; }
    // Index of the right page control: 0 offers, 1 deliveries, 2 service.
    int docType() const;

    // Reloads the active price-list tree.
    void PagePriceListChange();
    // Resets the current document and loads the list of the active right tab.
    void PageDocTypeChange();
    // Fills lvDoc1 (type 0) or lvDoc2 (type 1) and selects the newest row; only once
    // the window is showing and marked as shown.
    void LoadDocumentList(int type, const QString& text, const QDate& lo, const QDate& hi);
    // Updates the selected row of a document in place, or appends and selects it; id -1
    // stands for the newest document of the type. Returns the id (0 before first show).
    int RefreshDocumentRow(int type, int id);
    // Makes docId current, fills the item list, selects itemId and shows the totals.
    void ShowDocumentItems(QTreeWidget* list, int docId, int itemId);
    // Adds an element (the ID of its PL row) as a new item of the current document.
    void AddElementToDocument(int plId);
    void ApplyWorkspaceColor();
    // Status panel 2: TodayUsdRate as "0.00000".
    void ShowTodayRate();
    // The least of the window's width the documents' pane and the splitter keep: 400, more
    // where the pane's content needs more.
    int rightRestMinimum() const;
    // Stores the window's size and place and its splitters for the next run.
    void saveLayout() const;
    MainViewState viewState() const;
    // Before the first show: the window opens on this view instead of the start-up one
    // (a window built anew after a backup or restore comes back where the user was).
    void setViewState(const MainViewState& state) { m_pendingView = state; }
    // lvItem1 / lvItem2 (lvDoc1 / lvDoc2) by the active tab; nullptr on the service tab.
    QTreeWidget* itemList() const;
    QTreeWidget* documentList() const;

    // Both offers/deliveries lists and both item lists, in tab order.
    QList<QTreeWidget*> documentLists() const { return {lvDoc1, lvDoc2}; }
    QList<QTreeWidget*> itemLists() const { return {lvItem1, lvItem2}; }
    // The custom price list's tree.
    QTreeView* customTree() const { return cxDBTL0; }

signals:
    // A double-click on an item row (its ITEM ID).
    void documentItemActivated(int itemId);
    // A double-click on a document row (its DOC ID).
    void documentActivated(int docId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shell wires the menus and popup menus to the subsystems' commands.
    friend class MainShell;

    void createMenus();
    void createControls();
    void createStatusBar();
    void FormShow();
    // Selects a listed document of the active tab, which shows its items.
    void selectDocument(int docId);
    void About2Click();
    void clStandart1Click(QAction* item);
    void paintWorkspace(const QColor& color);
    void editWarranty(const QString& keyword, const QString& prompt);
    void btnClearFilterClick(DocumentPage* page);
    void btnApplyFilterClick(DocumentPage* page);
    void lvDoc2SelectItem(QTreeWidget* list);
    void treeDoubleClick(int plId);
    void PageDocTypeResize();
    // Puts Splitter0 back within the pane limits after the window changed size.
    void keepPaneLimits();
    void setPanel(int panel, const QString& text);
    QTreeWidget* itemListFor(QTreeWidget* docList) const;
    bool isReady() const;

    Td& m_td;
    PriceListPage* m_priceList;
    int m_tag = 0; // 1 after the first show
    std::optional<MainViewState> m_pendingView;
    DocumentPage* m_pages[2];
    QLabel* m_panels[5];

    int CurrentDocId = 0;
    // Main menu.
    QAction* Onlineupdate;
    QAction* Offlineupdate;
    QAction* mnuRatios;
    QAction* USDratioForToday;
    QAction* Editcustomerlist1;
    QAction* Search1;
    QAction* Exit1;
    QAction* Pricelist1;
    QAction* SalesLedger1;
    QAction* WhoAmI1;
    QAction* Template1;
    QAction* Price1;
    QAction* defaultwarrantyperiodforcustomer1;
    QAction* defaultwarrantyperiodfordeliveries1;
    QAction* clStandart1;
    QAction* clSilver1;
    QAction* clYellow1;
    QAction* clAqua1;
    QAction* clWhite1;
    QAction* clMoneyGreen1;
    QAction* clSkyBlue1;
    QAction* clCream1;
    QAction* Backupdatabase1;
    QAction* Restoredatabase1;
    QAction* Cleanupdatabase1;
    // Opens the demo shop in a program of its own, beside this one.
    QAction* mnuDemoShop;
    QAction* Calculator1;
    QAction* Documentation1;
    QAction* About1;
    QAction* About2;

    // Popup menus, shown on their controls.
    QMenu* popDoc;        // lvDoc1, lvDoc2
    QMenu* popItem;       // lvItem1, lvItem2
    QMenu* popupCustomPL; // cxDBTL0
    QMenu* popService;    // lvService

    // Controls.
    QWidget* panelL;
    QSplitter* Splitter0;
    QWidget* panelR;
    QTabWidget* PagePriceList;
    QWidget* tabSheetCustom;
    QWidget* tabSheetMost;
    QTreeView* cxDBTL0;
    QTreeView* cxDBTL1;
    QTabWidget* PageDocType;
    QTreeWidget* lvDoc1;
    QTreeWidget* lvDoc2;
    QTreeWidget* lvItem1;
    QTreeWidget* lvItem2;
    DateBox* rxDateEdit11;
    DateBox* rxDateEdit12;
    DateBox* rxDateEdit21;
    DateBox* rxDateEdit22;
    QLineEdit* rxFilter1;
    QLineEdit* rxFilter2;
    QPushButton* btnClearFilter1;
    QPushButton* btnClearFilter2;
    QPushButton* btnApplyFilter1;
    QPushButton* btnApplyFilter2;
    QTreeWidget* lvService;
    ServicePage* servicePage;
};
