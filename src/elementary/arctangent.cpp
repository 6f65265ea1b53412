// atan, correctly rounded to nearest for every double.
//
// Method.  atan is odd, so only u = |x| is worked on.  |x| < 2^-27 gives x
// itself (atan x = x - x^3/3 + ... lies within a quarter unit of x), and
// |x| > 2^54 gives the double nearest pi/2 (pi/2 - atan x < 1/|x| is far
// below the distance from pi/2 to the nearest midpoint).  Beyond 1 the
// argument is inverted: atan x = pi/2 - atan(1/x).  Then, with c = j/64 the
// multiple of 1/64 nearest to the argument v,
//   atan v = atan c + atan t,   t = (v - c) / (1 + v c),   |t| <= 1/128,
// and atan t = t - t^3/3 + t^5/5 - ...; for j = 0 that is the series in v.
//
// Fast paths, double-double.  For 15/128 <= |x| <= 1 (most slopes of the T
// series) a Taylor polynomial of atan about c = j/64 needs no division; see
// atan_near_table_point.  Elsewhere: 1/x, v - c (exact by Sterbenz's lemma) and
// 1 + v c are formed as double-double numbers and t by a double-double
// division, all within 2^-100; the series for t to t^11/11 is within
// 2^-87 of atan t.  Its tail t^3 P(t^2) is a double, whose rounding errors
// make up the bound: within 2^-66 relative, 2^-65 under a directed
// rounding mode.  The result is returned when hi + lo +- 2^-64 rounds to
// one double.
//
// Accurate path, integers only (about one call in 10^3): for v < 1/8,
// atan v = v S(v^2) with S(z) = 1 - z/3 + z^2/5 - ... to z^23/47 in 128-bit
// fixed point (truncation below 2^-138), times the 53-bit mantissa of v, so
// the error is relative, below 2^-124.  For v >= 1/8 the reduction above is
// done exactly: t = N/D with N and D integers formed from the mantissa of x,
// divided to 128 bits; atan c comes from a table.  The error is below 3
// units of 2^-126 on a result of at least 0.117, that is below 2^-121
// relative.  For x > 8, 1/x is divided out to 128 bits first.
#include <cstdint>

#include "extended_arithmetic.h"
#include "lanes.h"
#include "portable_math.h"

namespace quorvanta::portable {
namespace {

using namespace quorvanta::extended;

#include "math_tables.inc"
#include "elementary_steps.h"

// The 53-bit integer mantissa and exponent of a positive normal double:
// x = mantissa * 2^exponent.
void decompose(double x, std::uint64_t& mantissa, int& exponent)
{
    const std::uint64_t bits = bits_of(x);
    mantissa = (bits & 0x000FFFFFFFFFFFFFu) | 0x0010000000000000u;
    exponent = static_cast<int>(bits >> 52) - 1023 - 52;
}

// floor(numerator * 2^128 / denominator) for numerator < denominator < 2^64.
u128 divide_fraction(std::uint64_t numerator, std::uint64_t denominator)
{
    const u128 first = static_cast<u128>(numerator) << 64;
    const u128 q1 = first / denominator;
    const u128 second = (first % denominator) << 64;
    const u128 q0 = second / denominator;
    return (q1 << 64) | q0;
}

// S(z) = sum (-z)^k / (2k + 1) for a fixed-point z <= 1/64; every partial
// sum of Horner's scheme is positive.
u128 odd_series(u128 z)
{
    u128 sum = value_of(inverse_odd_fixed[23]);
    for (int k = 22; k >= 0; --k) {
        sum = value_of(inverse_odd_fixed[k]) - mul(z, sum);
    }
    return sum;
}

// atan of |N|/D, both below 2^64 with |N|/D <= 1/64, as fixed point.
u128 atan_of_ratio(std::uint64_t numerator, std::uint64_t denominator)
{
    const u128 t = divide_fraction(numerator, denominator) >> 2;  // 2^-128 to 2^-126
    return mul(t, odd_series(mul(t, t)));
}

// atan u for 15/128 <= u <= 1 from the Taylor polynomial of atan about
// c = j/64 (j >= 8), d = u - c exact by Sterbenz's lemma, |d| <= 1/128:
//   atan u = atan c + f1 d + d^2 Q(d),  Q = f2 + f3 d + ... + f10 d^8,
// cut after d^10 (below 2^-80), f1 d formed exactly.  The roundings of
// d^2 Q, below 2^-15.6, are the largest error: within 2^-65.4 of atan u
// (relative, atan u >= 0.116), 2^-64.4 under a directed rounding mode.
// Sets the correctly rounded result and returns true, or returns false when
// hi + lo +- 2^-63 does not decide it.
bool atan_near_table_point(double u, int j, double& result)
{
    const AtanRow& row = atan_taylor_j64[j];
    const double d = u - static_cast<double>(j) * 0x1p-6;

    const DoublePair a = atan_j64[j];
    const steps::Pair<double> y =
        steps::atan_taylor(d, row.f1_hi, row.f1_lo, row.f1_split_high, row.f1_split_low, row.f, a.hi, a.lo);
    return round_if_decided(y.hi, y.lo, y.hi * 0x1p-63, result);
}

bool is_special(double x, double& result)
{
    const double u = x < 0.0 ? -x : x;
    if (!(u <= 0x1p54)) {
        if (!(x == x)) {
            result = x + x;  // NaN, quieted
        } else {
            result = x < 0.0 ? -half_pi.hi : half_pi.hi;
        }
        return true;
    }
    if (u < 0x1p-27) {
        result = x;  // zeros and subnormals included
        return true;
    }
    return false;
}

}  // namespace

double atan_accurate(double x) noexcept
{
    double special = 0.0;
    if (is_special(x, special)) {
        return special;
    }
    const bool negative = x < 0.0;
    std::uint64_t m = 0;
    int e = 0;
    decompose(negative ? -x : x, m, e);  // |x| = m 2^e, 2^52 <= m < 2^53
    bool decided = false;

    if (e <= -56) {
        // |x| < 1/8: atan |x| = |x| S(x^2), x^2 = m^2 2^(2e) to 2^-126.
        const int shift = 2 * e + fixed_scale;  // between -32 and 14
        const u128 square = static_cast<u128>(m) * m;
        const u128 z = shift >= 0 ? square << shift : (square + (static_cast<u128>(1) << (-shift - 1))) >> -shift;
        const u128 s = odd_series(z);
        // m S / 2^52 keeps 128 bits; the value is that times 2^(e + 52 - 126).
        const u128 high = static_cast<u128>(m) * static_cast<std::uint64_t>(s >> 64);
        const u128 low = static_cast<u128>(m) * static_cast<std::uint64_t>(s);
        const u128 product = (high << 12) + (low >> 52);
        return round_fixed(product, e + 52 - fixed_scale, product >> 123, negative, decided);
    }

    u128 result = 0;
    if (e <= -53 || (e == -52 && m == 0x0010000000000000u)) {
        // 1/8 <= |x| <= 1: t = (x - c)/(1 + x c) = (64 m - j 2^F)/(64 2^F + j m)
        // with F = -e, between 52 and 55.
        const int f = -e;
        const std::uint64_t j = (m * 64 + (static_cast<std::uint64_t>(1) << (f - 1))) >> f;
        const auto scaled = static_cast<std::int64_t>(m * 64);
        const auto offset = static_cast<std::int64_t>(j << f);
        const std::int64_t numerator = scaled - offset;
        const std::uint64_t denominator = (static_cast<std::uint64_t>(64) << f) + j * m;
        const u128 table = value_of(atan_j64_fixed[j]);
        const u128 correction =
            atan_of_ratio(static_cast<std::uint64_t>(numerator < 0 ? -numerator : numerator), denominator);
        result = numerator < 0 ? table - correction : table + correction;
    } else if (e <= -50) {
        // 1 < |x| <= 8: with v = 1/|x|, t = (1 - c|x|)/(|x| + c)
        // = (2^58 - j m 2^G)/(64 m 2^G + j 2^52), G = e + 52 in [0, 2].
        const int g = e + 52;
        // j = round(64 / |x|) = round(2^(58 - g) / m).
        const std::uint64_t j = ((static_cast<std::uint64_t>(1) << (59 - g)) / m + 1) >> 1;
        const auto target = static_cast<std::int64_t>(static_cast<std::uint64_t>(1) << 58);
        const auto offset = static_cast<std::int64_t>((j * m) << g);
        const std::int64_t numerator = target - offset;
        const std::uint64_t denominator = ((m * 64) << g) + (j << 52);
        const u128 table = value_of(atan_j64_fixed[j]);
        const u128 correction =
            atan_of_ratio(static_cast<std::uint64_t>(numerator < 0 ? -numerator : numerator), denominator);
        const u128 inner = numerator < 0 ? table - correction : table + correction;
        result = value_of(half_pi_fixed) - inner;
    } else {
        // 8 < |x| <= 2^54: v = 1/|x| = (2^178/m) 2^(-178-e) with 2^178/m
        // divided out to 128 bits, and atan v = v S(v^2).
        // v holds floor(2^178 / m), that is floor(2^50 * 2^128 / m).
        const u128 v = divide_fraction(static_cast<std::uint64_t>(1) << 50, m);
        const int to_fixed_shift = 52 + e;  // v * 2^126 = v_int >> (52 + e)
        const u128 v_fixed = v >> to_fixed_shift;
        const u128 z = mul(v_fixed, v_fixed);
        const u128 s = odd_series(z);
        result = value_of(half_pi_fixed) - (mul(v, s) >> to_fixed_shift);
    }
    return round_fixed(result, -fixed_scale, 4, negative, decided);
}

double atan(double x) noexcept
{
    double special = 0.0;
    if (is_special(x, special)) {
        return special;
    }
    const bool negative = x < 0.0;
    const double u = negative ? -x : x;

    // 1/8 <= |x| <= 1, the slopes of the T series: a Taylor polynomial about
    // the nearest c = j/64, without any division.
    if (u <= 1.0 && u >= 0.1171875) {
        const int j = (static_cast<int>(u * 128.0) + 1) >> 1;
        double rounded = 0.0;
        if (atan_near_table_point(u, j, rounded)) {
            return with_sign_of(x, rounded);
        }
        return atan_accurate(x);
    }

    // The reduced argument v = vh + vl.
    double vh = u;
    double vl = 0.0;
    const bool inverted = u > 1.0;
    if (inverted) {
        vh = 1.0 / u;
        const DoublePair p = two_prod(vh, u);
        vl = ((1.0 - p.hi) - p.lo) / u;
    }

    // t = th + tl.  j rounds 64 vh half up; 128 vh is exact, so j >= 1
    // exactly when vh >= c/2, which keeps vh - c exact.
    const int j = (static_cast<int>(vh * 128.0) + 1) >> 1;
    steps::Pair<double> t{vh, vl};
    if (j > 0) {
        t = steps::atan_reduction(vh, vl, static_cast<double>(j) * 0x1p-6);
    }

    // atan t, plus atan c from the table.
    steps::Pair<double> sum = steps::atan_series(t.hi, t.lo);
    if (j > 0) {
        const DoublePair a = atan_j64[j];
        sum = steps::atan_plus_table(sum, a.hi, a.lo);
    }
    double hi = sum.hi;
    double lo = sum.lo;
    if (inverted) {
        const DoublePair d = fast_two_sum(half_pi.hi, -hi);
        hi = d.hi;
        lo = d.lo + (half_pi.lo - lo);
    }
    const DoublePair y = fast_two_sum(hi, lo);

    double rounded = 0.0;
    if (round_if_decided(y.hi, y.lo, y.hi * 0x1p-64, rounded)) {
        return with_sign_of(x, rounded);
    }
    return atan_accurate(x);
}

}  // namespace quorvanta::portable
