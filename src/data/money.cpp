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

double LineAmount(long double quantity, long double price, long double rate)
{
    return RoundMoney(quantity * price * rate);
}

TaxedAmount WithVat(long double base, int taxPercent)
{
    TaxedAmount t;
    t.base = RoundMoney(base);
    t.vat = RoundMoney(static_cast<long double>(t.base) * taxPercent / 100.0L);
    // Rounded again only to drop the binary noise of the addition.
    t.total = RoundMoney(static_cast<long double>(t.base) + t.vat);
    return t;
}

double PrintedUnitPrice(double amount, double quantity, int* decimals)
{
    if (decimals)
        *decimals = 2;
    if (quantity == 0)
        return 0;
    const long double exact = static_cast<long double>(amount) / quantity;
    const double target = RoundMoney(amount);
    double price = 0;
    for (int places = 2; places <= 4; ++places) {
        const long double scale = places == 2 ? 100.0L : places == 3 ? 1000.0L : 10000.0L;
        const int saved = std::fegetround();
        std::fesetround(FE_TONEAREST);
        price = static_cast<double>(std::nearbyintl(exact * scale) / scale);
        std::fesetround(saved);
        if (decimals)
            *decimals = places;
        // Clear of a half stotinka, so any rounding of the product gives the amount back.
        if (std::fabs(static_cast<long double>(quantity) * price - target) < 0.005L - 1e-9L)
            break;
    }
    return price;
}
