/*
 * Wires the custom tree's add, edit and delete commands to the element dialog and the price-list
 * data. The constructor builds three actions, connects each one to its slot, and attaches them to
 * the popup menu (when one is given) and to the tree widget. Each slot reads the focused node
 * through CustomListView and runs TformElement or the delete calls. It then reloads the tree and
 * moves the focus to the node that should follow.
 */
#include "pricelist/ui/custom_list_commands.h"

#include "data/interaction.h"
#include "data/td.h"
#include "pricelist/custom_list.h"
#include "pricelist/ui/custom_list_view.h"
#include "pricelist/ui/form_element.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

QAction* makeAction(QObject* parent, const char* name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    // With this context a key fires only while the widget holding the action, or one of its
    // children, has the focus, so Ins, F2 and Del act on the tree and not elsewhere in the window.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

} // namespace

CustomListCommands::CustomListCommands(Td& td, CustomListView& view, QMenu* popup, QObject* parent)
    : QObject(parent)
    , m_td(td)
    , m_view(view)
{
    CreateElement1 = makeAction(this, "CreateElement1", QStringLiteral("Добавяне"), QKeySequence(Qt::Key_Insert));
    Changeelement1 = makeAction(this, "Changeelement1", QStringLiteral("Редактиране"), QKeySequence(Qt::Key_F2));
    DeleteElement1 = makeAction(this, "DeleteElement1", QStringLiteral("Изтриване"), QKeySequence(Qt::Key_Delete));
    connect(CreateElement1, &QAction::triggered, this, &CustomListCommands::CreateElement1Click);
    connect(Changeelement1, &QAction::triggered, this, &CustomListCommands::Changeelement1Click);
    connect(DeleteElement1, &QAction::triggered, this, &CustomListCommands::DeleteElement1Click);
    const QList<QAction*> actions{CreateElement1, Changeelement1, DeleteElement1};
    if (popup)
        popup->addActions(actions);
    if (QWidget* tree = m_view.treeWidget())
        tree->addActions(actions);
}

void CustomListCommands::CreateElement1Click()
{
    QString group;
    // The proposed group is the node's own text for a group (level 1) and its parent's text for an
    // element (level 2). At the top row or with no focus (0 or -1) it is a placeholder that the
    // user must replace.
    switch (m_view.focusedLevel()) {
    case 1:
        group = m_view.focusedText();
        break;
    case 2:
        group = m_view.focusedParentText();
        break;
    default:
        group = QStringLiteral("<нова група>");
        break;
    }
    int newId = 0;
    {
        TformElement form(m_td, m_view.treeWidget());
        if (form.EditElement(group))
            newId = form.element().id;
    }
    // newId stays 0 when the dialog is cancelled, so a cancel leaves the tree as it was.
    if (newId > 0) {
        // The new element gets the focus, also when its group was made with it.
        m_view.reload();
        m_view.focusNode(newId);
    }
}

void CustomListCommands::Changeelement1Click()
{
    // Only an element (level 2) opens the dialog. A childless node at another level, and a
    // cancelled dialog, still get the reload and refocus below.
    if (m_view.focusedHasChildren())
        return;
    const int id = m_view.focusedId();
    if (m_view.focusedLevel() == 2) {
        TformElement form(m_td, m_view.treeWidget());
        form.EditElement(id);
    }
    m_view.reload();
    m_view.focusNode(id);
}

void CustomListCommands::DeleteElement1Click()
{
    // No node has the focus, so there is nothing to delete.
    if (m_view.focusedLevel() < 0)
        return;
    if (m_view.focusedHasChildren()) {
        ui().message(QStringLiteral("Само празни групи могат да се изтриват"));
        return;
    }
    // Taken before asking: the question box must not decide which element goes.
    const int id = m_view.focusedId();
    if (!ui().question(QStringLiteral("Моля потвърдете изтриването на избрания елемент")))
        return;
    // The parent is looked up while the row still exists; after the reload the focus lands on it,
    // next to where the deleted element was.
    const int parentId = PriceListParentId(m_td, id);
    DeletePriceListRow(m_td, id);
    m_view.reload();
    m_view.focusNode(parentId);
}
