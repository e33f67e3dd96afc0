#pragma once

#include <QString>

// The program reads and writes dates as "dd.mm.yyyy" and numbers with a decimal
// point. It formats both itself (data/format.h), whatever the desktop's language; only
// the C library's number conversions, which the in-process database engine uses too,
// follow LC_NUMERIC, and the program sets that category itself.

// A strftime date format ("%d.%m.%Y") in the day/month/year letters the gate
// compares ("dd.mm.yyyy"), and its date separator.
QString ShortDateFormat(const QString& strftimeFormat);
QChar DateSeparator(const QString& shortDateFormat);

// Empty when the settings pass; otherwise the message to show before ending.
QString RegionalGateMessage(const QString& shortDateFormat, QChar dateSeparator, QChar decimalSeparator);
// Takes the user's locale for everything but LC_NUMERIC, which becomes "C" (a decimal
// point). Needs no locale to be generated; runs after the application object, which
// sets every category from the environment.
void PinRegionalFormats();
// The gate for this process: the program's own date format and the C library's decimal
// separator as they are now.
QString RegionalGateMessage();
