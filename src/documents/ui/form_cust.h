#pragma once

#include "data/ui/scoped_watches.h"
#include "documents/customers.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class Td;

// The customer register: search, add, edit (stored when the focus leaves the editor
// panel), delete and choose. From the main menu it browses; from a document it
// chooses, with the document's customer preselected.
class TformCust : public QDialog {
    Q_OBJECT
public:
    // presetId: the customer to select at first, 0 for none.
    explicit TformCust(Td& td, int presetId = 0, QWidget* parent = nullptr);
    ~TformCust() override;

    // After OK: the chosen customer (never 0) and its name ("<noname>" when empty).
    int chosenId() const { return m_chosenId; }
    QString chosenName() const { return m_chosenName; }

    void FillCustomers(const QString& search, int selectId);

public slots:
    void btnSelectClick();
    void mnuAddClick();
    void mnuDelClick();
    // Stores a pending change and refreshes the selected row; false when storing failed.
    bool panelBottomExit(bool quietRepeat = false);

protected:
    void done(int result) override;

private:
    void ListView1SelectItem();
    // The caption's count and the delete command follow the list.
    void listChanged();
    void loadRecord(int id);
    void showRecord();
    void onBoxEdited(const QString& column, const QString& text);
    // Stores the shown customer when edited. A refusal already told is not told again
    // with quietRepeat (leaving the panel) until the user types again.
    bool storePending(bool quietRepeat = false);
    void onFocusChanged(QWidget* old, QWidget* now);
    QTreeWidgetItem* selectedRow() const;
    QTreeWidgetItem* rowOf(int id) const;

    Td& m_td;
    QComboBox* m_boxText = nullptr;
    QTreeWidget* m_list = nullptr;
    QWidget* m_panelBottom = nullptr;
    QComboBox* m_boxGrp = nullptr;
    QHash<QString, QLineEdit*> m_boxes; // by column, "GRP" through m_boxGrp
    QMenu* m_menu = nullptr;

    std::optional<CustomerRecord> m_record;
    bool m_editing = false;
    bool m_loading = false;
    bool m_refusalShown = false;
    int m_chosenId = 0;
    QString m_chosenName;
    ScopedWatches m_watches; // the application's focus changes
};
