#pragma once

#include <QDate>
#include <QString>

class QDateEdit;
class QWidget;

// A date box with a drop-down calendar that can also hold no date: its lowest value
// (30.12.1899, the old calendar's day zero) shows blank and reads as no date.
QDateEdit* NewDateBox(const QString& name, QWidget* parent);
QDate DateBoxDate(const QDateEdit* box);
// False while the box shows typed text that is no date (31.02.2026, 00.00.0000).
bool DateBoxTextValid(const QDateEdit* box);
void SetDateBoxDate(QDateEdit* box, const QDate& date);
