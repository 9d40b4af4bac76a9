#include "core/utils/decimal.h"

#include <QDebug>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::array<std::uint64_t, 17> kPow10 = {1ULL,
                                                  10ULL,
                                                  100ULL,
                                                  1000ULL,
                                                  10000ULL,
                                                  100000ULL,
                                                  1000000ULL,
                                                  10000000ULL,
                                                  100000000ULL,
                                                  1000000000ULL,
                                                  10000000000ULL,
                                                  100000000000ULL,
                                                  1000000000000ULL,
                                                  10000000000000ULL,
                                                  100000000000000ULL,
                                                  1000000000000000ULL,
                                                  10000000000000000ULL};

// floor(frac * scale) of the exact product, for 0 <= frac < 1 and an exactly representable
// scale. The rounded product p is the nearest double to the exact one; since the integers
// around it are doubles too, only an integral p can lie above the exact value's floor, and
// the exact error of the product (fma) tells whether it does.
std::uint64_t exactFloorOfProduct(double frac, double scale)
{
    const double p = frac * scale;
    double f = std::floor(p);
    if (f == p && std::fma(frac, scale, -p) < 0)
        f -= 1;
    return static_cast<std::uint64_t>(f);
}

double undefined(const char *what)
{
    qWarning() << "========= Decimal:" << what << "has no defined result, using 0";
    return 0.0;
}

} // namespace

double Decimal::round(double value, int decimals)
{
    if (!std::isfinite(value))
        return undefined("rounding of a non-finite value");
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15)
        decimals = 15;

    const bool negative = std::signbit(value);
    double whole = 0;
    const double frac = std::modf(std::fabs(value), &whole); // both parts are exact

    // The truncated digits up to one place beyond the wanted ones decide the rounding:
    // the rest is at least half a unit exactly when that extra digit is 5 or more.
    const std::uint64_t extended = exactFloorOfProduct(frac, static_cast<double>(kPow10[decimals + 1]));
    std::uint64_t digits = extended / 10;
    if (extended % 10 >= 5)
        digits += 1;
    if (digits == kPow10[decimals]) {
        digits = 0;
        whole += 1;
    }

    // Decimal text, then read back as the nearest double.
    std::array<char, 400> text{};
    char *out = text.data();
    char *const end = text.data() + text.size();
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, end, whole, std::chars_format::fixed, 0).ptr;
    if (decimals > 0) {
        *out++ = '.';
        std::array<char, 20> fraction{};
        const auto res = std::to_chars(fraction.data(), fraction.data() + fraction.size(), digits);
        const auto len = res.ptr - fraction.data();
        for (auto i = len; i < decimals; ++i)
            *out++ = '0';
        for (auto i = 0; i < len; ++i)
            *out++ = fraction[i];
    }
    double result = 0;
    std::from_chars(text.data(), out, result);
    return result;
}

double Decimal::add(double a, double b)
{
    return round(a + b, 2);
}

double Decimal::sub(double a, double b)
{
    return round(a - b, 2);
}

double Decimal::multiple(double a, double x)
{
    return round(a * x, 2);
}

double Decimal::div(double a, double x)
{
    if (x == 0)
        return undefined("division by zero");
    return round(a / x, 8);
}
