#pragma once

#include <QDialog>
#include <QMap>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class Td;

// "Търсене по компонент, сериен # или забележка": items of every document by a piece
// of their component name, note or serial number, and the papers of the document
// that holds the selected one. Reads only.
class TformSearch : public QDialog {
    Q_OBJECT
public:
    explicit TformSearch(Td& td, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnSearchClick();
    void boxTextChange();
    void ListView1SelectItem();

    Td& m_td;
    bool m_centred = false;
    QLineEdit* boxText;
    QPushButton* btnSearch;
    QTreeWidget* ListView1;
    QPushButton* btnClose;
    // The panel's boxes by the column they show (CUST_NM for the customer's name).
    QMap<QString, QLineEdit*> m_boxes;
};

// Opens the search window modally (menu "Данни" → "Търсене").
void RunSearch(Td& td, QWidget* parent);
