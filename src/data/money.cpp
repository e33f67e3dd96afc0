#include "data/money.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

double roundToStep(long double value, double step)
{
    // The value is taken as a double first, as it is when stored or passed.
    const long double quotient = static_cast<long double>(static_cast<double>(value)) / static_cast<long double>(step);
    const int saved = std::fegetround();
    // The mode is almost always to nearest already: then the plain rounding instruction
    // does (a tree of 100,000 prices rounds each of them several times).
    if (saved == FE_TONEAREST)
        return static_cast<double>(std::rintl(quotient) * static_cast<long double>(step));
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

namespace {

using Wide = __int128;

// digits x 10^exponent.
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

constexpr double kDecimalLimit = 1e15;

Wide powerOf10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The shortest decimal that reads back as the same double; nothing for values out of range.
bool decimalOf(double value, Decimal* out)
{
    *out = Decimal();
    if (!std::isfinite(value) || std::fabs(value) >= kDecimalLimit)
        return false;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return false;
    bool negative = false;
    bool fraction = false;
    int exponent = 0;
    Wide digits = 0;
    for (const char* p = buffer; p != end; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            fraction = true;
        } else if (*p == 'e') {
            exponent += std::atoi(p + 1);
            break;
        } else {
            digits = digits * 10 + (*p - '0');
            if (fraction)
                --exponent;
        }
    }
    out->digits = negative ? -digits : digits;
    out->exponent = exponent;
    return true;
}

// numerator / denominator rounded to an integer, an exact half away from zero.
Wide divideHalfUp(Wide numerator, Wide denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const Wide n = negative ? -numerator : numerator;
    Wide q = n / denominator;
    if (2 * (n % denominator) >= denominator)
        ++q;
    return negative ? -q : q;
}

// digits x 10^(exponent + 2) to an integer: the value in cents. Exponents beyond what the
// digits of an in-range amount can carry give 0.
long long toCents(Wide digits, int exponent)
{
    const int shift = exponent + 2;
    if (shift >= 0)
        return shift > 20 ? 0 : static_cast<long long>(digits * powerOf10(shift));
    if (shift < -38)
        return 0;
    return static_cast<long long>(divideHalfUp(digits, powerOf10(-shift)));
}

} // namespace

long long CentsHalfUp(double amount)
{
    Decimal d;
    return decimalOf(amount, &d) ? toCents(d.digits, d.exponent) : 0;
}

long long ProductCents(double a, double b)
{
    Decimal x, y;
    if (!decimalOf(a, &x) || !decimalOf(b, &y))
        return 0;
    return toCents(x.digits * y.digits, x.exponent + y.exponent);
}

long long QuotientCents(double a, double b)
{
    Decimal x, y;
    if (b == 0 || !decimalOf(a, &x) || !decimalOf(b, &y))
        return 0;
    // a / b x 100 = (x.digits / y.digits) x 10^shift
    const int shift = x.exponent - y.exponent + 2;
    if (shift > 20 || shift < -20)
        return 0;
    Wide numerator = x.digits;
    Wide denominator = y.digits;
    if (shift >= 0)
        numerator *= powerOf10(shift);
    else
        denominator *= powerOf10(-shift);
    return static_cast<long long>(divideHalfUp(numerator, denominator));
}

long long PercentCents(long long cents, long long percent)
{
    return ScaledCents(cents, percent, 100);
}

long long ScaledCents(long long cents, long long numerator, long long denominator)
{
    return static_cast<long long>(divideHalfUp(Wide(cents) * numerator, denominator));
}

double FromCents(long long cents)
{
    // Both exact in a double, so the quotient is the double nearest cents / 100.
    return static_cast<double>(cents) / 100.0;
}
