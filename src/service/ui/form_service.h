#pragma once

#include "service/service_protocols.h"

#include <QDialog>
#include <QTime>

class DateBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class Td;

// The service protocol editor "СЕРВИЗЕН ПРОТОКОЛ".
class TformService : public QDialog {
    Q_OBJECT
public:
    explicit TformService(Td& td, QWidget* parent = nullptr);

    // Shows protocol `id` modally and saves it on OK; true when the user confirmed.
    bool EditProtocol(int id);

    // The protocol the boxes show; a value in, a value out.
    void setProtocol(const ServiceProtocol& protocol);
    ServiceProtocol protocol() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnNoteClick();
    void PopupMenu1Click(const QString& text);
    void btnOKClick();
    void updateOk();

    Td& m_td;
    int m_id = 0;
    // Only the date part is edited; the time of day the row held stays.
    QTime m_time1;
    QTime m_time2;
    QLineEdit* boxNum;
    DateBox* boxD1;
    DateBox* boxD2;
    QLineEdit* boxCust;
    QLineEdit* boxComp;
    QLineEdit* boxFail;
    QLineEdit* boxSerN;
    QLineEdit* boxNote;
    QToolButton* btnNote;
    QMenu* PopupMenu1;
    QLineEdit* boxPrc;
    QLabel* lblCurr;
    QString m_currency;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
