#pragma once

#include "find_control.h"

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TmainForm;

// Helpers that drive the main window headless as a user would.

// A node of a price-list tree by its text, anywhere in the tree; invalid when absent.
QModelIndex findNode(const QAbstractItemModel* model, const QString& text, const QModelIndex& parent = {});
// Makes the node visible and double-clicks it.
void doubleClickNode(QTreeView* tree, const QModelIndex& node);
// A row of a list whose column holds the text; nullptr when absent.
QTreeWidgetItem* findRow(QTreeWidget* list, int column, const QString& text);
void clickRow(QTreeWidget* list, QTreeWidgetItem* row);
void doubleClickRow(QTreeWidget* list, QTreeWidgetItem* row);
// Text of a status panel, 1 to 5.
QString statusPanel(TmainForm& form, int panel);
// Types text key by key, Cyrillic letters too.
void typeText(QWidget* widget, const QString& text);
