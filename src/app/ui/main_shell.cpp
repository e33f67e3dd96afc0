/*
 * Builds the main window, gives the document and custom-list commands adapters that reach into it,
 * and wires its menus to rates, updates, dialogs, reports and maintenance. A maintenance command
 * runs from a queued call and receives two callbacks: one retires the window (disabled but still
 * visible) and one builds a new window. Afterwards the shell builds a window if none is current,
 * then deletes the retired one. Each new window gets back the view state saved from the one before
 * it. Closing the current window emits finished once its close handling has hidden it, while a
 * close of the retired window is swallowed.
 */
#include "app/ui/main_shell.h"

#include "app/first_start.h"
#include "app/ui/form_main.h"
#include "data/interaction.h"
#include "data/td.h"
#include "documents/ui/doc_commands.h"
#include "documents/ui/document_view.h"
#include "documents/ui/form_cust.h"
#include "documents/ui/form_ledger.h"
#include "documents/ui/form_search.h"
#include "documents/ui/pop_doc.h"
#include "maintenance/ui/backup_commands.h"
#include "pricelist/pricelist_rows.h"
#include "pricelist/supplier_update_state.h"
#include "pricelist/ui/custom_list_commands.h"
#include "pricelist/ui/custom_list_view.h"
#include "pricelist/ui/form_template.h"
#include "pricelist/ui/pricelist_model.h"
#include "pricelist/ui/supplier_update_ui.h"
#include "printing/ui/form_text.h"
#include "printing/ui/form_whoami.h"
#include "rates/ui/rate_commands.h"
#include "service/service_protocols.h"
#include "service/ui/service_page.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The document commands see the main window through this.
class MainDocumentView final : public DocumentView {
public:
    // Each call is forwarded to the window through a held reference. MainShell keeps this adapter
    // in Adapters and drops it together with the window it refers to.
    explicit MainDocumentView(TmainForm& w) : m_w(w) {}
    int currentDocId() const override { return m_w.currentDocId(); }
    void setCurrentDocId(int id) override { m_w.setCurrentDocId(id); }
    int docType() const override { return m_w.docType(); }
    int refreshDocumentRow(int type, int id) override { return m_w.RefreshDocumentRow(type, id); }
    void showDocumentItems(QTreeWidget* list, int docId, int itemId) override
    {
        m_w.ShowDocumentItems(list, docId, itemId);
    }
    QTreeWidget* documentList() const override { return m_w.documentList(); }
    QTreeWidget* itemList() const override { return m_w.itemList(); }
    QList<QTreeWidget*> documentLists() const override { return m_w.documentLists(); }
    QList<QTreeWidget*> itemLists() const override { return m_w.itemLists(); }
    QWidget* dialogParent() const override { return &m_w; }

private:
    TmainForm& m_w;
};

// The custom-list commands see the custom tree through this.
class MainCustomListView final : public CustomListView {
public:
    // Answers from the custom tree's current index taken at column 0. When the tree's model is not
    // a PriceListModel, that index counts as invalid, which gives level -1, id 0, false and empty
    // texts.
    explicit MainCustomListView(TmainForm& w) : m_w(w) {}
    QWidget* treeWidget() const override { return m_w.customTree(); }
    int focusedLevel() const override
    {
        const QModelIndex i = current();
        return i.isValid() ? model()->level(i) : -1;
    }
    int focusedId() const override { return rowOf(current()) ? rowOf(current())->id : 0; }
    QString focusedText() const override { return rowOf(current()) ? rowOf(current())->text : QString(); }
    QString focusedParentText() const override
    {
        const PriceListRow* parent = rowOf(current().parent());
        return parent ? parent->text : QString();
    }
    bool focusedHasChildren() const override
    {
        const QModelIndex i = current();
        return i.isValid() && model()->rowCount(i.siblingAtColumn(0)) > 0;
    }
    void reload() override
    {
        // Updates are suspended while the price-list page is rebuilt, so the tree repaints once
        // afterwards instead of for every row.
        m_w.customTree()->setUpdatesEnabled(false);
        m_w.PagePriceListChange();
        m_w.customTree()->setUpdatesEnabled(true);
    }
    void focusNode(int plId) override
    {
        // If no row carries plId, the tree's current node is left as it was.
        const QModelIndex found = find(QModelIndex(), plId);
        if (!found.isValid())
            return;
        m_w.customTree()->setCurrentIndex(found);
        m_w.customTree()->scrollTo(found);
    }

private:
    PriceListModel* model() const { return qobject_cast<PriceListModel*>(m_w.customTree()->model()); }
    QModelIndex current() const
    {
        return model() ? m_w.customTree()->currentIndex().siblingAtColumn(0) : QModelIndex();
    }
    const PriceListRow* rowOf(const QModelIndex& i) const { return i.isValid() ? model()->rowAt(i) : nullptr; }
    // A depth-first walk that checks each row before its children, so the first match in display
    // order wins. It returns an invalid index when the model is missing or nothing matches.
    QModelIndex find(const QModelIndex& parent, int plId) const
    {
        PriceListModel* m = model();
        if (!m)
            return {};
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (const PriceListRow* row = m->rowAt(i); row && row->id == plId)
                return i;
            if (const QModelIndex below = find(i, plId); below.isValid())
                return below;
        }
        return {};
    }
    TmainForm& m_w;
};

} // namespace

// Both adapters are built for one window. retire moves them, together with that window, into
// m_retiredAdapters.
struct MainShell::Adapters {
    explicit Adapters(TmainForm& w) : documents(w), customList(w) {}
    MainDocumentView documents;
    MainCustomListView customList;
};

MainShell::MainShell(Td& td, QObject* parent) : QObject(parent), m_td(td) {}

MainShell::~MainShell()
{
    // The retired window is deleted first. The current one then goes through takeDown, which also
    // saves its layout and view state.
    discardRetired();
    takeDown();
}

void MainShell::start()
{
    // build has to come first, because askNewShopDetails reads m_window and triggers its actions.
    build();
    askNewShopDetails();
}

// A new shop's papers need the company's data and its prices a rate: both are asked for
// before the first paper, through the menu commands that edit them.
void MainShell::askNewShopDetails()
{
    // Continues only while the "whoami"/"01" setting is blank after trimming.
    if (!m_window || !m_td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("01")).trimmed().isEmpty())
        return;
    ui().message(QStringLiteral("Новият магазин още няма данни за фирмата. Въведете ги сега: те се печатат на "
                                "всеки документ. След тях програмата ще поиска валутния курс за деня."));
    // trigger runs the WhoAmI1 handler connected in wireMenus, which shows its dialog modally. The
    // rate check below therefore sees the state after that dialog closes, and the rate is asked
    // for only if today's USD rate is still 0.
    m_window->WhoAmI1->trigger();
    if (m_window && m_td.TodayUsdRate == 0)
        m_window->USDratioForToday->trigger();
}

void MainShell::openDemoShop()
{
    // An empty result from PrepareDemoShop ends this quietly. Otherwise a detached copy of this
    // program is started with the demo path as its only argument.
    const QString demo = PrepareDemoShop(DemoDatabaseFile());
    if (demo.isEmpty())
        return;
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {demo}))
        ui().error(QStringLiteral("Не мога да стартирам програмата за демонстрационния магазин ") + demo);
}

void MainShell::build()
{
    // Deleting any retired window first means at most one retired window ever exists.
    discardRetired();
    m_window = new TmainForm(m_td);
    // The shell deletes the window itself, in takeDown or discardRetired, so closing it must only
    // hide it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Built anew after a backup or restore: back where the user was.
    if (m_lastView) {
        m_window->setViewState(*m_lastView);
        m_lastView.reset();
    }
    m_window->installEventFilter(this);
    m_adapters = std::make_unique<Adapters>(*m_window);
    // Papers print through the report window, the dialog's own document first saved.
    const auto printPaper = [&td = m_td](TpopupDoc& dialog, int code) {
        if (dialog.record()) {
            ReportSource source;
            source.docId = dialog.record()->id();
            source.paperNumber = dialog.paperNumber();
            RunReport(td, code, source, &dialog);
        }
    };
    // DocumentCommands and CustomListCommands are parented to the window, so they are deleted
    // along with it.
    auto* documents =
        new DocumentCommands(m_td, m_adapters->documents, m_window->popDoc, m_window->popItem, printPaper, m_window);
    // A note prints with only its number set in the report source and the window as parent.
    documents->setNotePrinter([&td = m_td, w = m_window](int code, int number) {
        ReportSource source;
        source.noteNumber = number;
        RunReport(td, code, source, w);
    });
    new CustomListCommands(m_td, m_adapters->customList, m_window->popupCustomPL, m_window);
    wireMenus();
    m_window->show();
}

void MainShell::takeDown()
{
    // A second call does nothing, because m_window is null after the first.
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    // The rebuilt window comes back where this one was.
    m_window->saveLayout();
    m_lastView = std::make_unique<MainViewState>(m_window->viewState());
    delete m_window;
    m_window = nullptr;
    m_adapters.reset();
}

void MainShell::retire()
{
    // Unlike takeDown, this does not delete the window. It is disabled and parked in m_retired
    // with its adapters until discardRetired, and any earlier retired window is deleted first.
    discardRetired();
    if (!m_window)
        return;
    // Nothing of it runs any more: it holds no database handle and takes no input.
    m_window->saveLayout();
    m_lastView = std::make_unique<MainViewState>(m_window->viewState());
    m_window->setEnabled(false);
    m_retired = m_window;
    m_retiredAdapters = std::move(m_adapters);
    m_window = nullptr;
}

void MainShell::discardRetired()
{
    if (!m_retired)
        return;
    m_retired->removeEventFilter(this);
    delete m_retired;
    m_retired = nullptr;
    m_retiredAdapters.reset();
}

bool MainShell::eventFilter(QObject* watched, QEvent* event)
{
    // The retired window must not end the run while the operation goes on.
    if (watched == m_retired && watched != m_window && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    // Only the current window can end the run. The check runs from a zero-delay timer after the
    // close event has been handled, and finished is emitted only if the window is hidden by then.
    // A close the window refused therefore leaves it visible and ends nothing.
    if (watched == m_window && event->type() == QEvent::Close) {
        // Let the window finish its own close handling first.
        QTimer::singleShot(0, this, [this] {
            if (m_window && !m_window->isVisible())
                emit finished();
        });
    }
    return QObject::eventFilter(watched, event);
}

void MainShell::runMaintenance(MaintenanceCommand command)
{
    // Maintenance is refused while a run is already in progress, and, with a message, while a
    // supplier price-list update is busy.
    if (m_busy)
        return;
    if (SupplierUpdateProgress().UpdateBusy) {
        ui().message(QStringLiteral("Изчакайте обновяването на ценовата листа да завърши."));
        return;
    }
    // The window that asked is taken down only after its menu handler has returned.
    QTimer::singleShot(0, this, [this, command] {
        m_busy = true;
        // The command decides when to retire and rebuild through the two callbacks. If no current
        // window is left afterwards, one is built here, so the run never goes on without a window.
        // Only then is the retired window deleted.
        command(
            m_td, [this] { retire(); }, [this] { build(); });
        if (!m_window)
            build();
        discardRetired();
        m_busy = false;
    });
}

void MainShell::wireMenus()
{
    TmainForm* w = m_window;
    const auto reloadTree = [w] { w->PagePriceListChange(); };
    const auto afterUpdate = [w] {
        w->ApplyWorkspaceColor();
        w->PagePriceListChange();
    };
    // The three callbacks show today's rate, reload the price-list tree, and reload the current
    // document's items with none selected. The last one runs only when the current page has an
    // item list.
    const RateRefresh rates{[w] { w->ShowTodayRate(); }, reloadTree,
                            [w] {
                                if (QTreeWidget* list = w->itemList())
                                    w->ShowDocumentItems(list, w->currentDocId(), 0);
                            }};
    // Each handler is connected with its own action as context, so the connection ends when the
    // action is destroyed. The lambdas hold the raw window pointer w.
    const auto on = [](QAction* action, auto handler) {
        QObject::connect(action, &QAction::triggered, action, handler);
    };

    on(w->Onlineupdate, [&td = m_td, afterUpdate] { RunOnlineUpdate(td, afterUpdate); });
    on(w->Offlineupdate, [&td = m_td, afterUpdate] { RunFileUpdate(td, afterUpdate); });
    on(w->mnuRatios, [&td = m_td, w, rates] { RunRatesDialog(td, w, rates); });
    on(w->USDratioForToday, [&td = m_td, w, rates] { AskTodayRate(td, w, rates); });
    on(w->Editcustomerlist1, [&td = m_td, w] {
        TformCust dialog(td, 0, w);
        dialog.exec();
        // A renamed customer shows at once in the selected document's row.
        if (w->docType() < 2 && w->currentDocId() != 0)
            w->RefreshDocumentRow(w->docType(), w->currentDocId());
    });
    on(w->Search1, [&td = m_td, w] { RunSearch(td, w); });
    on(w->WhoAmI1, [&td = m_td, w] {
        TformWhoAmI dialog(td, w);
        dialog.exec();
    });
    on(w->Template1, [&td = m_td, w, reloadTree] { RunCategoriesDialog(td, w, reloadTree); });
    on(w->SalesLedger1, [&td = m_td, w] {
        TformLedger dialog(
            td,
            [&td, w](const QDate& month) {
                // The ledger dialog hands back the chosen month, and the sales ledger report
                // prints for that month only.
                ReportSource source;
                source.month = month;
                RunReport(td, Paper::SalesLedger, source, w);
            },
            w);
        dialog.exec();
    });
    // Each handler only schedules the command through runMaintenance, which applies its own busy
    // checks.
    on(w->Backupdatabase1, [this] { runMaintenance(&BackupDatabaseCommand); });
    on(w->Restoredatabase1, [this] { runMaintenance(&RestoreDatabaseCommand); });
    on(w->Cleanupdatabase1, [this] { runMaintenance(&CleanupDatabaseCommand); });
    // The demo shop opened here already: a second program could not open its file.
    w->mnuDemoShop->setEnabled(QFileInfo(m_td.db.databaseName()) != QFileInfo(DemoDatabaseFile()));
    on(w->mnuDemoShop, [this] { openDemoShop(); });
}
