#pragma once

#include <QString>

// Bulgarian wording of money amounts for invoices ("хиляда и двеста лева и 40 ст.").
// Pure functions: no state, no settings, independent of the user's locale.

// The whole amount: the leva in words + " лева", then " и NN ст." when there are stotinki.
// amount: leva. The leva are truncated, never rounded up; the stotinki (fraction x 100) are
// rounded as the program's number format rounds, halves away from zero on the decimal figure,
// and a fraction that rounds to 100 stotinki (0.995 and more) is said as one more lev.
// Covered range: up to 10^15 leva, not inclusive. Outside it the text is "невалидна сума" for
// NaN and "сумата е извън обхвата" for |amount| >= 10^15 or infinity; a negative amount is
// worded as its absolute value preceded by "минус ".
QString AmountInWords(double amount);
// The same for euro: the whole euros with the neuter numerals ("едно евро", "две евро",
// "хиляда и две евро"), then " и NN цента" (" и 01 цент") when there are cents. Between
// groups "и" stands only before a lowest group said in one word ("хиляда и сто евро",
// "две хиляди седемдесет и шест евро"), as Bulgarian writes it; the leva wording keeps the
// invoices' old joining.
QString AmountInWordsEuro(double amount);

// The words of the whole part of a decimal number given as text ("1200" -> "хиляда и двеста").
// digits: read with a point as decimal separator, surrounding blanks ignored.
// Blank text gives empty text and zero gives "нула". Negative values are preceded by "минус ";
// text that is not a number gives "невалидно число", a magnitude of 10^15 or more
// "числото е извън обхвата".
QString IntegerInWords(const QString& digits);

// The words of one group of three digits, as IntegerInWords joins them from the lowest group up.
// hundreds, tens, units: the group's digits, 0-9.
// group: the group's index, 0 for the units, 1 for thousands, ... 4 for 10^12.
// lower: the words already produced for the lower groups (decides the joining blank or "и ").
// topGroup: the index of the number's highest group.
// Arguments outside these ranges give empty text.
QString TriadInWords(int hundreds, int tens, int units, int group, const QString& lower, int topGroup);
