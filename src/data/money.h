#pragma once

// Money is binary floating point; products and quotients run in extended precision
// and results are rounded to the nearest step, an exact half to the even neighbour.
//
// One rule for every sum a screen or a paper shows: a line amount in leva is rounded
// to 0.01 when it is written; a document's tax base is the sum of its line amounts;
// VAT is the base times the rate, rounded to 0.01; the total is base + VAT.

// Rounds to 0.01: the value divided by the double nearest 0.01, rounded to an integer,
// times that same double. So 0.005 gives 0.00 and 0.025 gives 0.03.
double RoundMoney(long double value);
// The same with the step 0.001, for unit prices derived from leva.
double RoundPrice(long double value);

// A line amount: quantity x unit price x rate, to 0.01.
double LineAmount(long double quantity, long double price, long double rate);

// A tax base with its VAT and total; taxPercent is the whole VAT percent.
struct TaxedAmount {
    double base = 0;
    double vat = 0;
    double total = 0;
};
TaxedAmount WithVat(long double base, int taxPercent);

// The unit price a paper prints for a line, and its decimals (2 to 4): the line
// amount divided by the quantity with the fewest decimals for which quantity x price
// lies closer than half a stotinka to the line amount, so that it rounds back to it;
// 4 when none does. 0 without quantity.
double PrintedUnitPrice(double amount, double quantity, int* decimals = nullptr);

// Euro money is decimal: amounts in whole cents, each double read as the shortest decimal
// that gives it back ("8.2305", not the binary fraction below it), products and quotients
// exact, and an exact half rounded up (away from zero). Values of 10^15 and more, and
// non-finite ones, give 0.
long long CentsHalfUp(double amount);
// a x b, and a / b (0 when b is 0), to the cent.
long long ProductCents(double a, double b);
long long QuotientCents(double a, double b);
// cents x percent / 100, to the cent.
long long PercentCents(long long cents, long long percent);
// cents x numerator / denominator, to the cent (denominator not 0).
long long ScaledCents(long long cents, long long numerator, long long denominator);
// The nearest double to cents / 100.
double FromCents(long long cents);
