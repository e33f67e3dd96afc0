#pragma once

#include "documents/items.h"

#include <QDialog>

#include <optional>

enum class Currency;

class NumberBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Td;

// The editor of one document item: quantity, rate, dollar price and leva amount kept
// consistent as they are typed; serial number (offering the serials delivered and not
// yet sold), warranties and note. On a sold document only the latter can change.
class TformItem : public QDialog {
    Q_OBJECT
public:
    explicit TformItem(Td& td, QWidget* parent = nullptr);
    ~TformItem() override;

    // Shows the item modally; true when it was saved with "ОК". The shared
    // transaction is committed afterwards (rolled back to its last commit when that fails).
    bool EditItem(int itemId);

    // Reads the item into the dialog; false when it does not exist.
    bool load(int itemId);
    const std::optional<ItemRow>& row() const { return m_row; }
    bool editing() const { return m_editing; }

public slots:
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void boxChange(NumberBox* source);
    void onTextEdited(const QString& column, const QVariant& value);
    void Panel1MouseDown();

    Td& m_td;
    int m_itemId = 0;
    std::optional<ItemRow> m_row;
    bool m_editing = false;
    bool m_loading = false;
    QPushButton* m_btnCategory = nullptr;
    QPushButton* m_btnName = nullptr;
    NumberBox* m_qty = nullptr;
    NumberBox* m_rate = nullptr;
    NumberBox* m_usd = nullptr;
    NumberBox* m_bgn = nullptr;
    QWidget* m_bgnCaption = nullptr; // says the document's currency
    Currency m_currency{};           // of the item's document: how its line amount is rounded
    QComboBox* m_serial = nullptr;
    QComboBox* m_wr1 = nullptr;
    QComboBox* m_wr2 = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_labelFlag = nullptr;
    QLabel* m_rateText = nullptr; // the rate said the program's one way, "1 € = 1.17640 $"
    void showRateText();
    QWidget* m_panel1 = nullptr;
};
