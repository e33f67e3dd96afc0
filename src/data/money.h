#pragma once

// Money is binary floating point; products and quotients run in extended precision
// and results are rounded to the nearest step, an exact half to the even neighbour.

// Rounds to 0.01: the value divided by the double nearest 0.01, rounded to an integer,
// times that same double. So 0.005 gives 0.00 and 0.025 gives 0.03.
double RoundMoney(long double value);
// The same with the step 0.001, for unit prices derived from leva.
double RoundPrice(long double value);
