#include "data/money.h"

#include <cfenv>
#include <cmath>

namespace {

double roundToStep(long double value, double step)
{
    // The value is taken as a double first, as it is when stored or passed.
    const long double quotient = static_cast<long double>(static_cast<double>(value)) / static_cast<long double>(step);
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double whole = std::nearbyintl(quotient);
    std::fesetround(saved);
    return static_cast<double>(whole * static_cast<long double>(step));
}

} // namespace

double RoundMoney(long double value)
{
    return roundToStep(value, 0.01);
}

double RoundPrice(long double value)
{
    return roundToStep(value, 0.001);
}
