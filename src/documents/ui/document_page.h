#pragma once

#include <QWidget>

class DateBox;
class LimitedSplitter;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// One document tab of the main window: the filter panel, the document list and, below
// a splitter, the item list. Controls are named with the tab's number (1 offers,
// 2 deliveries); the main window gives them their behaviour.
class DocumentPage : public QWidget {
    Q_OBJECT
public:
    DocumentPage(int number, QWidget* parent = nullptr);

    QWidget* panelFilter;
    DateBox* dateFrom;
    DateBox* dateTo;
    QLineEdit* filter;
    QPushButton* btnClearFilter;
    QPushButton* btnApplyFilter;
    LimitedSplitter* splitter;
    QTreeWidget* lvDoc;
    QTreeWidget* lvItem;

    // Today minus 60 days to today, no search text.
    void resetFilter();
    // The item list's height once the page has its size.
    void placeSplitter();
};
