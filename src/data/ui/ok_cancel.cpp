/*
 * Builds a button box holding an accept-role OK button, made the default so Enter presses it, and
 * a reject-role Cancel button with fixed object names.
 */
#include "data/ui/ok_cancel.h"

#include <QDialogButtonBox>
#include <QPushButton>

OkCancel MakeOkCancel(QWidget* parent, const QString& ok, const QString& cancel)
{
    OkCancel b;
    b.box = new QDialogButtonBox(parent);
    b.ok = b.box->addButton(ok, QDialogButtonBox::AcceptRole);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = b.box->addButton(cancel, QDialogButtonBox::RejectRole);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    return b;
}
