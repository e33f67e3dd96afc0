#pragma once

#include <QString>

class QTreeWidget;
class Td;

// Column kinds kept in each column's header data (Qt::UserRole).
enum ListColumnKind { ColumnText = 0, ColumnDate = 1, ColumnInteger = 2, ColumnNumber = 3 };

// Fills a report-style list from a query whose first column is the row's ID. The
// first call fixes the columns; columns 0 and 1 (the ID) stay hidden. Errors reach
// the caller with the list's repainting restored and the please-wait window closed.
bool FillListView(Td& td, QTreeWidget* list, const QString& sql, const QString& waitText = {});

// The look every list of the program shares.
void SetupListView(QTreeWidget* list);
