/*
 * Declares the login dialog. It holds a reference to the Td it connects through, so that Td must
 * outlive the dialog.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Td;

// The login dialog: opens the database through Td::ConnectDatabase.
class TformLogin : public QDialog {
    Q_OBJECT
public:
    explicit TformLogin(Td& td, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    void FormActivate();
    void btnOKClick();

    Td& m_td;
    QLineEdit* boxDatabase;
    QLineEdit* boxUsername;
    QLineEdit* boxPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
