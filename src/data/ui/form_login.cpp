/*
 * A dialog that takes a user name and password for the database named in CurrentDatabase and
 * passes them to Td::ConnectDatabase. It closes only when the connection succeeds. The database
 * and user boxes are filled from the globals when the dialog is built and each time its window is
 * activated, and the globals are updated after a successful connect.
 */
#include "data/ui/form_login.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/process.h"
#include "data/td.h"
#include "data/ui/ok_cancel.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TformLogin::TformLogin(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formLogin"));
    setWindowTitle(QStringLiteral("Authorization"));

    auto* group = new QGroupBox(this);
    boxDatabase = new QLineEdit(group);
    boxDatabase->setObjectName(QStringLiteral("boxDatabase"));
    // The database name is shown but cannot be typed; it always comes from CurrentDatabase.
    boxDatabase->setReadOnly(true);
    boxDatabase->setMinimumWidth(320);
    boxUsername = new QLineEdit(group);
    boxUsername->setObjectName(QStringLiteral("boxUsername"));
    boxPassword = new QLineEdit(group);
    boxPassword->setObjectName(QStringLiteral("boxPassword"));
    boxPassword->setEchoMode(QLineEdit::Password);

    auto* line = new QFrame(group);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(boldLabel(QStringLiteral("Database"), group), boxDatabase);
    form->addRow(line);
    form->addRow(boldLabel(QStringLiteral("Username"), group), boxUsername);
    form->addRow(boldLabel(QStringLiteral("Password"), group), boxPassword);

    // The login window speaks English, like its captions.
    const OkCancel buttons = MakeOkCancel(this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    btnOK = buttons.ok;
    // OK is the only auto-default button, so Enter submits the dialog.
    btnOK->setAutoDefault(true);
    btnCancel = buttons.cancel;
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons.box);
    // The dialog takes exactly the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TformLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormActivate();
    // The password box gets the focus because the other two boxes arrive filled.
    boxPassword->setFocus();
}

bool TformLogin::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TformLogin::FormActivate()
{
    boxDatabase->setText(CurrentDatabase);
    boxUsername->setText(CurrentUser);
}

void TformLogin::btnOKClick()
{
    // The credentials must be set first, because ConnectDatabase opens the database with them.
    m_td.setCredentials({boxUsername->text(), boxPassword->text()});
    const QString database = boxDatabase->text();
    const Outcome opened = m_td.ConnectDatabase(database);
    // The outcome goes to Tell whether or not the connect succeeded.
    Tell(opened);
    if (opened) {
        CurrentUser = boxUsername->text();
        CurrentDatabase = database;
        accept();
        return;
    }
    // On failure the dialog stays open for another try, and the same line is logged whatever the
    // cause.
    WriteLog(QStringLiteral("Incorrect username/password combination"));
}
