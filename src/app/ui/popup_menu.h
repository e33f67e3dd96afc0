#pragma once

#include <QList>

class QMenu;
class QWidget;

// Shows the menu on a right click over each control, and lets the menu's shortcuts work
// while one of the controls has the focus, also for items added to the menu later.
void AttachPopupMenu(QMenu* menu, const QList<QWidget*>& controls);
