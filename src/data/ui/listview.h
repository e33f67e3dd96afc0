#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class Td;

// Column kinds kept in each column's header data (Qt::UserRole).
enum ListColumnKind { ColumnText = 0, ColumnDate = 1, ColumnInteger = 2, ColumnNumber = 3 };

// Fills a report-style list from a query whose first column is the row's ID. The
// first call fixes the columns; columns 0 and 1 (the ID) stay hidden. Errors reach
// the caller with the list's repainting restored and the please-wait window closed.
bool FillListView(Td& td, QTreeWidget* list, const QString& sql, const QString& waitText = {});

// The look every list of the program shares.
void SetupListView(QTreeWidget* list);
// The text of a cell of a list FillListView filled (or of any row), without the copies
// QTreeWidgetItem::text makes: for code that reads every row.
QString ListCellText(const QTreeWidgetItem* row, int column);
// Aligns a row's number columns to the right, as FillListView does: for rows made by hand.
void AlignListRow(const QTreeWidget* list, QTreeWidgetItem* row);

// Makes the row current and selected and scrolls to it. The current cell goes to the
// first shown column, as a click puts it: a current cell in the hidden id column makes
// the arrow keys select another row than the one they move to.
void SelectListRow(QTreeWidget* list, QTreeWidgetItem* row);
