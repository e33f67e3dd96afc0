#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAction;
class DateBox;
class QFrame;
class QItemSelection;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class Td;

// The content of the tab "СЕРВИЗ": the filter bar, the protocol list `lvService`, the
// detail panel `panelService` and the popup menu `popService`.
class ServicePage : public QWidget {
    Q_OBJECT
public:
    // Prints a protocol: the print code and the protocol's id.
    using PrintHandler = std::function<void(int code, int serviceId)>;

    ServicePage(Td& td, PrintHandler print, QWidget* parent = nullptr);

    // Reads the list anew with the filter as it stands, selects the last row,
    // scrolls to it and focuses the list; run whenever the tab becomes active.
    void reload();
    void setWorkspaceColor(const QColor& color);
    // The clock that dates new protocols.
    void setClock(std::function<QDateTime()> clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lvServiceSelectionChanged(const QItemSelection& selected);
    void popSvcEditClick();
    void popSvcAddClick();
    void popSvcDelClick();
    void popSvcPrintClick();
    void btnClearFilter3Click();
    void btnApplyFilter3Click();
    void showInfo(int id);
    QTreeWidgetItem* selectedRow() const;

    Td& m_td;
    PrintHandler m_print;
    std::function<QDateTime()> m_clock;
    bool m_swallowRelease = false;

    QFrame* panelFilter3;
    DateBox* rxDateEdit31;
    DateBox* rxDateEdit32;
    QLineEdit* rxFilter3;
    QPushButton* btnClearFilter3;
    QPushButton* btnApplyFilter3;
    QTreeWidget* lvService;
    QFrame* panelService;
    QList<QLineEdit*> m_infoBoxes; // svcInfoNum … svcInfoPrc in the order of ReadServiceInfo
    QLineEdit* svcInfoNum;
    QLineEdit* svcInfoD1;
    QLineEdit* svcInfoCust;
    QLineEdit* svcInfoComp;
    QLineEdit* svcInfoCurr; // the price's currency sign
    QMenu* popService;
    QAction* popSvcEdit;
    QAction* popSvcAdd;
    QAction* popSvcDel;
    QAction* popSvcPrint;
};
