#include "app/ui/form_main.h"

TmainForm::TmainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QStringLiteral("QUB 2008"));
    resize(1016, 722);
}
