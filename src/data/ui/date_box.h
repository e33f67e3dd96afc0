#pragma once

#include <QDate>
#include <QLineEdit>

// A date box with a drop-down calendar that may also be empty (no date). Text that is
// not a date "dd.mm.yyyy" gives no date() either; hasValidText() tells the two apart.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate& date);
    // Empty or a date.
    bool hasValidText() const;

private:
    void showCalendar();
};
