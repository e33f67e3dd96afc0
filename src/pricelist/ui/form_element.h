#pragma once

#include "data/ui/scoped_watches.h"
#include "pricelist/custom_list.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class Td;

// "ЕЛЕМЕНТ": one element of the shop's own list, its group, name and one price.
class TformElement : public QDialog {
    Q_OBJECT
public:
    explicit TformElement(Td& td, QWidget* parent = nullptr);

    // Opens the dialog modally on an existing element (its PL id) or on a new one
    // with the group proposed; true when it closed with OK and the element is saved.
    bool EditElement(int id);
    bool EditElement(const QString& group);

    // The steps of EditElement before the dialog shows, for callers that show it
    // themselves.
    void loadElement(int id);
    void loadNew(const QString& group);

    // The element as saved; its id is the PL row's id after OK.
    const CustomElement& element() const { return m_element; }

public slots:
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillGroups();
    void boxChange(QLineEdit* changed);
    void boxP1Exit();
    void updateOk();

    Td& m_td;
    CustomElement m_element;
    QComboBox* m_boxGroup;
    QLineEdit* m_boxName;
    QLineEdit* m_boxP[3];
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
    ScopedWatches m_watches; // the price boxes' exit filter
};
