#pragma once

#include <QObject>

#include <functional>
#include <memory>

class TmainForm;
struct MainViewState;
class Td;

// Owns the main window for the whole run: builds it with every subsystem's commands
// wired to its menus, and takes it down and builds it anew around backup, restore and
// optimisation, which close the connection under it. Closing the window ends the run.
class MainShell : public QObject {
    Q_OBJECT
public:
    explicit MainShell(Td& td, QObject* parent = nullptr);
    ~MainShell() override;

    void start();
    TmainForm* window() const { return m_window; }

signals:
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using MaintenanceCommand = void (*)(Td&, const std::function<void()>&, const std::function<void()>&);
    void build();
    void takeDown();
    // Backup, restore and optimisation: the window stays in sight, disabled, behind the
    // please-wait window until its successor is built, so the program never seems gone.
    void retire();
    void discardRetired();
    void wireMenus();
    void runMaintenance(MaintenanceCommand command);
    void askNewShopDetails();
    void openDemoShop();

    struct Adapters;
    Td& m_td;
    TmainForm* m_window = nullptr;
    std::unique_ptr<Adapters> m_adapters;
    TmainForm* m_retired = nullptr;
    std::unique_ptr<Adapters> m_retiredAdapters;
    bool m_busy = false;
    // The view of the window taken down, for the one built after it.
    std::unique_ptr<MainViewState> m_lastView;
};
