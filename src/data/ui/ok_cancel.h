#pragma once

#include <QString>

class QDialogButtonBox;
class QPushButton;
class QWidget;

// A dialog's OK and Cancel buttons in one button box: OK the default button, the object
// names btnOK and btnCancel. The caller connects them.
struct OkCancel {
    QDialogButtonBox* box = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
OkCancel MakeOkCancel(QWidget* parent, const QString& ok = QStringLiteral("ОК"),
                      const QString& cancel = QStringLiteral("Отказ"));
