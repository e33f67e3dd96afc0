/*
 * Helpers that find items in tree views and list widgets, drive them with synthetic mouse and key
 * events, and read a status label by object name. Clicks go to the center of the item's visual
 * rectangle, so each click helper scrolls the item into view first.
 */
#include "main_window_driver.h"

#include "app/ui/form_main.h"

#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

QModelIndex findNode(const QAbstractItemModel* model, const QString& text, const QModelIndex& parent)
{
    // Depth-first: all columns of a row are compared before that row's children, which are reached
    // through column 0, so the first match in row order wins.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex i = model->index(r, c, parent);
            if (i.data().toString() == text)
                return i;
        }
        const QModelIndex below = findNode(model, text, model->index(r, 0, parent));
        if (below.isValid())
            return below;
    }
    return {};
}

void doubleClickNode(QTreeView* tree, const QModelIndex& node)
{
    // Collapsed ancestors would leave the node without a visible rectangle to click.
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        tree->expand(p);
    tree->scrollTo(node);
    const QPoint at = tree->visualRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

QTreeWidgetItem* findRow(QTreeWidget* list, int column, const QString& text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(column) == text)
            return list->topLevelItem(i);
    return nullptr;
}

void clickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
}

void doubleClickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QString statusPanel(TmainForm& form, int panel)
{
    auto* label = form.findChild<QLabel*>(QStringLiteral("statusPanel%1").arg(panel));
    // A missing panel yields a marker text rather than a crash.
    return label ? label->text() : QStringLiteral("<no panel>");
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Key_unknown with the character as event text delivers any letter, Cyrillic included,
        // without needing a key code for it.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
