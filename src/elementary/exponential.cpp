// exp, correctly rounded to nearest for every double.
//
// Method.  x = n ln2/64 + r with n the integer nearest to 64x/ln2 and
// |r| <= ln2/128 (plus a rounding's worth when 64x/ln2 lies next to a half),
// so exp(x) = 2^q * 2^(j/64) * exp(r) with n = 64q + j, 0 <= j < 64.  ln2/64
// is split in three pieces; the first two have 36 significant bits, so
// n * piece is exact for every |n| < 2^17, and x - n * piece1 is exact in
// every rounding mode: it is a multiple of the unit in the last place of x
// and below 2^-7 in magnitude.
//
// Fast path, double-double: r = rh + rl, exp(r) - 1 = rh + rh^2 P(rh) +
// rl (1 + rh) with the tail rh^2 P(rh) as one double and the series cut
// after r^9/9! (below 2^-72); the product with 2^(j/64) is formed exactly
// from a split of the table value.  The tail's three roundings are the
// largest error: with |r| <= ln2/128 the tail is below 2^-16 and hi + lo is
// within 2^-66.5 of exp(x); under a directed rounding mode n may be off by
// one, |r| < ln2/64, each rounding costs up to a whole unit and the bound is
// 2^-64.4.  The result is returned when hi + lo +- 2^-63 rounds to one
// double.

// Accurate path, integers only (about one call in 500 gets here, plus
// every result near the subnormal and overflow ends): r as a 128-bit fixed
// point number with an error of half a unit of 2^-126, exp(r) by its Taylor
// series to r^15/15! (truncation below 2^-130), times 2^(j/64) from a
// table.  The total error is below 4 units of 2^-126 on a value of at least
// 0.99, that is below 2^-124 relative; the hardest double arguments known
// for exp need about 2^-113.
#include "portable_math.h"

#include <cstdint>

#include "extended_arithmetic.h"
#include "lanes.h"

namespace quorvanta::portable {
namespace {

using namespace quorvanta::extended;

#include "math_tables.inc"
#include "elementary_steps.h"

// The n of the reduction, as an integer and as a double: 64x/ln2 rounded
// by the shifter 1.5 * 2^52, whose sum with it has n in its low bits.  In a
// directed rounding mode n may be off by one, which only widens |r| to
// ln2/64; both paths are good for that too.
struct Index {
    std::int32_t n;
    double nd;
};

Index reduction_index(double x)
{
    const double shifted = steps::exp_shifted(x);
    return Index{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits_of(shifted))), shifted - 0x1.8p52};
}

bool is_special(double x, double& result)
{
    if (!(x == x)) {
        result = x + x;  // NaN, quieted
        return true;
    }
    if (x > 709.79) {  // exp(709.79) > 2^1024; +inf included
        result = from_bits(0x7FF0000000000000u);
        return true;
    }
    if (x < -745.14) {  // exp(-745.14) < 2^-1075; -inf included
        result = 0.0;
        return true;
    }
    if (x < 0x1p-54 && x > -0x1p-54) {
        // exp(x) lies strictly between the midpoints around 1: 1 - 2^-54
        // and 1 + 2^-53.
        result = 1.0;
        return true;
    }
    return false;
}

}  // namespace

double exp_accurate(double x) noexcept
{
    double special = 0.0;
    if (is_special(x, special)) {
        return special;
    }
    const Index index = reduction_index(x);
    const std::int32_t n = index.n;
    const double nd = index.nd;
    // r1 and r2 are exact doubles and multiples of 2^-106 and 2^-81; the
    // third piece of ln2/64 is an integer times 2^-147, rounded to 2^-126.
    const double r1 = x - nd * ln2_64_1;
    const double r2 = nd * ln2_64_2;
    const int drop = ln2_64_3_scale - fixed_scale;
    const i128 r3 = (static_cast<i128>(n) * ln2_64_3_fixed + (static_cast<i128>(1) << (drop - 1))) >> drop;
    const i128 r = to_fixed(r1) - to_fixed(r2) - r3;
    const bool r_negative = r < 0;
    const u128 r_magnitude = static_cast<u128>(r_negative ? -r : r);

    // Horner's scheme from r^15/15! down; every partial sum is positive.
    u128 sum = value_of(inverse_factorial_fixed[15]);
    for (int k = 14; k >= 0; --k) {
        const u128 product = mul(r_magnitude, sum);
        const u128 coefficient = value_of(inverse_factorial_fixed[k]);
        sum = r_negative ? coefficient - product : coefficient + product;
    }

    const int j = n & 63;
    const int q = (n - j) / 64;
    const u128 m = mul(value_of(exp2_j64_fixed[j]), sum);
    bool decided = false;
    return round_fixed(m, q - fixed_scale, 8, false, decided);
}

namespace {

// The fast path: exp(x) = (y.hi + y.lo) 2^q within 2^-66.5 of the value
// (2^-64.4 in a directed rounding mode), for x that is_special leaves and
// |q| <= 1020; false for other x.
bool fast_parts(double x, DoublePair& y, int& q)
{
    const Index index = reduction_index(x);
    const std::int32_t n = index.n;
    const double nd = index.nd;
    const int j = n & 63;
    q = (n - j) / 64;
    if (q < -1020 || q > 1020) {
        return false;  // subnormal or overflowing results
    }

    const DoublePair t = exp2_j64[j];
    const DoubleSplit t_parts = exp2_j64_split[j];
    const steps::Pair<double> parts = steps::exp_fast(x, nd, t.hi, t.lo, t_parts.high, t_parts.low);
    y = {parts.hi, parts.lo};
    return true;
}

}  // namespace

double exp(double x) noexcept
{
    double special = 0.0;
    if (is_special(x, special)) {
        return special;
    }
    DoublePair y{};
    int q = 0;
    if (!fast_parts(x, y, q)) {
        return exp_accurate(x);
    }
    double rounded = 0.0;
    if (round_if_decided(y.hi, y.lo, y.hi * 0x1p-63, rounded)) {
        return rounded * power_of_two(q);  // exact: the result is normal
    }
    return exp_accurate(x);
}

bool exp_parts(double x, double& hi, double& lo, int& scale) noexcept
{
    double special = 0.0;
    DoublePair y{};
    if (is_special(x, special) || !fast_parts(x, y, scale)) {
        return false;
    }
    hi = y.hi;
    lo = y.lo;
    return true;
}

}  // namespace quorvanta::portable
