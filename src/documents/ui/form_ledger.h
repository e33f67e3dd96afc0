#pragma once

#include "documents/sales_ledger.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QTreeWidget;
class Td;

// The sales ledger of a month: every paper of the invoice register issued in it, with the
// month's totals; saved as CSV for the accountant or printed through the report window.
class TformLedger : public QDialog {
    Q_OBJECT
public:
    // Prints the ledger of the month of the date given.
    using PrintLedger = std::function<void(const QDate& month)>;

    TformLedger(Td& td, PrintLedger print = {}, QWidget* parent = nullptr);

    void setMonth(const QDate& month);
    const SalesLedger& ledger() const { return m_ledger; }

public slots:
    void btnShowClick();
    void btnCsvClick();
    void btnPrintClick();

private:
    Td& m_td;
    PrintLedger m_print;
    SalesLedger m_ledger;
    QDateEdit* m_boxMonth = nullptr;
    QTreeWidget* m_lvLedger = nullptr;
    QLabel* m_lblTotals = nullptr;
};
