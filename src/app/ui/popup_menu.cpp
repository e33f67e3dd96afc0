/*
 * Lets one QMenu act as the context menu of several controls. Each control pops the menu up where
 * it was clicked. PopupShortcuts, owned by the menu, copies the menu's actions into every control
 * and keeps them matched as actions are added or removed, so shortcuts work while that control has
 * the focus.
 */
#include "app/ui/popup_menu.h"

#include <QAbstractScrollArea>
#include <QActionEvent>
#include <QMenu>
#include <QPointer>

namespace {

// Keeps the controls' action lists in step with the menu's.
class PopupShortcuts : public QObject {
public:
    // Controls are held through QPointer, so a control destroyed before the menu is skipped rather
    // than used. Actions already in the menu are added now, and later ones follow through the
    // menu's action events.
    PopupShortcuts(QMenu* menu, const QList<QWidget*>& controls) : QObject(menu)
    {
        for (QWidget* w : controls)
            m_controls.append(w);
        for (QAction* a : menu->actions())
            add(a);
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded)
            add(static_cast<QActionEvent*>(event)->action());
        else if (event->type() == QEvent::ActionRemoved)
            remove(static_cast<QActionEvent*>(event)->action());
        return QObject::eventFilter(watched, event);
    }

private:
    void add(QAction* action)
    {
        // With WidgetShortcut, the shortcut fires only while the control that holds the action has
        // the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        for (const QPointer<QWidget>& w : m_controls)
            if (w)
                w->addAction(action);
    }
    void remove(QAction* action)
    {
        for (const QPointer<QWidget>& w : m_controls)
            if (w)
                w->removeAction(action);
    }

    QList<QPointer<QWidget>> m_controls;
};

} // namespace

void AttachPopupMenu(QMenu* menu, const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(control, &QWidget::customContextMenuRequested, menu, [menu, control](const QPoint& pos) {
            // An empty menu is never shown.
            if (menu->isEmpty())
                return;
            // Scroll areas report the position in their viewport.
            auto* area = qobject_cast<QAbstractScrollArea*>(control);
            menu->popup(area ? area->viewport()->mapToGlobal(pos) : control->mapToGlobal(pos));
        });
    }
    // The menu becomes its parent, so it lives exactly as long as the menu.
    new PopupShortcuts(menu, controls);
}
