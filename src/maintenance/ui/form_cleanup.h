#pragma once

#include <QDialog>

#include <functional>

class Td;
class QCheckBox;
class QLabel;
class QListWidget;

// "Отпимизиране на базата": the stored price-list versions to check for deletion.
// Closed with the window's close button; the work happens in finish().
class TformCleanup : public QDialog {
    Q_OBJECT
public:
    explicit TformCleanup(Td& td, QWidget* parent = nullptr);

    // The closing work: after confirmation, deletes the checked versions and optimises
    // the database, with the main window taken down meanwhile.
    void finish(const std::function<void()>& takeDown, const std::function<void()>& rebuild);

public slots:
    // Every item takes the opposite of the first item's mark.
    void panelBottomDblClick();

private:
    void fill();

    Td& m_td;
    QListWidget* m_clb;
    QLabel* m_panelBottom;
    // The current supplier list: deleted only on an explicit tick, never by the
    // toggle-all double click or a proposal.
    QCheckBox* m_chkNewest;
};
