#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QAction;
class QDateEdit;
class Td;

// "НАСТРОЙКА": the categories with their groups and markups, and the price policy.
// Everything is stored while editing or when the dialog closes, whichever button
// closes it.
class TformTemplate : public QDialog {
    Q_OBJECT
public:
    explicit TformTemplate(Td& td, QWidget* parent = nullptr);
    ~TformTemplate() override;

    void done(int result) override;

public slots:
    void Append1Click();
    void Delete1Click();
    // The hidden command of a double click on the bottom panel.
    void panelBottomDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void vleSelectCell(int row);
    void vleSetEditText(int row, int column, const QString& text);
    bool storeGroups();
    void showGroups(int categoryId);
    int rowId(int row) const;
    int addRow(int id, const QString& name, const QString& percent);

    Td& m_td;
    QTableWidget* m_vle;
    QListWidget* m_clb;
    QAction* m_append;
    QAction* m_delete;
    QButtonGroup* m_currency;
    QButtonGroup* m_payCurrency;
    QLineEdit* m_boxTax;
    QLineEdit* m_boxInterest0;
    QLineEdit* m_boxInterest1;
    // The day the euro became the home currency; fixed once a euro document exists.
    QDateEdit* m_boxEuroSince;
    QWidget* m_panelBottom;
    // The category whose groups the check list shows; 0 for none.
    int m_currentId = 0;
    bool m_closed = false;
};

// "Групи, цени, категории": the dialog, then the price-list tree reloaded so that
// new markups show.
void RunCategoriesDialog(Td& td, QWidget* parent, const std::function<void()>& reloadTree);
