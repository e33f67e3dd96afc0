#pragma once

#include <QString>

// The program reads and writes dates as "dd.mm.yyyy" and numbers with a decimal
// point; these check the C library's current LC_TIME and LC_NUMERIC for that.

// A strftime date format ("%d.%m.%Y") in the day/month/year letters the gate
// compares ("dd.mm.yyyy"), and its date separator.
QString ShortDateFormat(const QString& strftimeFormat);
QChar DateSeparator(const QString& shortDateFormat);

// Empty when the settings pass; otherwise the message to show before ending.
QString RegionalGateMessage(const QString& shortDateFormat, QChar dateSeparator, QChar decimalSeparator);
// The same for the process's current locale.
QString RegionalGateMessage();
