// The standard normal distribution, accurate family: Phi(x) = P(X <= x),
// its complement Q(x) = Phi(-x), log Phi(x) and the density phi(x), each
// the exact value rounded to nearest (ties cannot occur: the values are
// transcendental but at x = 0).
//
// Method.  Everything is computed in 192-bit wide floating point
// (wide_float.h) and rounded once:
//
// - |x| <= 5: the series Phi(x) - 1/2 = phi(x) S(x), S(x) = sum over n >= 0
//   of x^(2n+1) / (1 3 5 ... (2n+1)), whose terms all have the sign of x,
//   summed until a term is below 2^-200 of the sum (at most 107 terms).
//   Q(z) = 1/2 - phi(z) S(z) for z > 0 cancels at most 22 bits (Q(5) is
//   2^-21.7).
// - |x| > 5: Q(z) = phi(z) R(z) for z = |x|, with Mills' ratio R(z) by
//   Laplace's continued fraction 1/(z+ 1/(z+ 2/(z+ 3/(z+ ...)))), whose
//   convergents alternate around R(z); 6000/z^2 + 30 levels reach 2^-200
//   relative for every z >= 5 (checked against mpmath at 5, 6, 8, 10, 15,
//   20, 30 and 38: 234 levels at 5 where 270 are taken).  The convergents
//   come from the forward recurrence of numerators and denominators, all
//   positive, and one division.
// - phi(z) = exp(-z^2/2) / sqrt(2 pi), with z^2 / 2 exact in wide precision.
// - log Phi(x): log of the series' Phi for -5 <= x <= 0; log1p(-Q(x)) for
//   x > 0 (Q small keeps its relative accuracy); and for x < -5 the sum
//   -x^2/2 - log sqrt(2 pi) + log R(-x) of three terms of one sign, which
//   stays finite where Phi underflows (log Phi(-1e5) = -5.0000000011e9).
//
// Accuracy.  The wide results are within 2^-160 relative of the exact
// values (the series: its 3 operations a term, about 320 wide units, times
// 2^22 of cancellation, below 2^-160; the fraction: about 1,100 units, and
// its truncation 2^-200; exp and log below 2^-170).  A result is returned
// as the double nearest to the wide value, with a rounding test at 2^-151:
// when the test passes (it always has, on every argument tried) the result
// is the correctly rounded one.  An argument whose exact value lies within
// 2^-151 relative of a midpoint between doubles would need more digits;
// none is known (about 2^63 arguments, 2^-97 each: an expected 2^-34).
//
// The cut-offs: Q(x) < 2^-1075 for x > 38.62 (Q rounds to 0), Phi(x) is 1
// to nearest for x > 8.3 (Q < 2^-54); log Phi(x) = -Q(x) rounds to -0 for
// x > 38.62; phi(x) rounds to 0 for |x| > 38.6.
#include "quorvanta_accurate.h"

#include <cstdint>
#include <cstring>

#include "accurate.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {
namespace {

// 2^40 units of the last limb: 2^-151 of the significand.
constexpr std::uint64_t rounding_margin = 1ull << 40;

double round_wide(const Wide& value)
{
    bool decided = false;
    return to_double(value, rounding_margin, decided);
}

inline bool is_nan(double x) { return x != x; }

// 1/sqrt(2 pi) and log sqrt(2 pi) to 192 bits.
Wide inverse_sqrt_2pi() { return wide_constant(-1, 0xCC42299EA1B28468u, 0x7E59E2805D5C717Fu, 0xA7053E60A24E0DB1u); }
Wide log_sqrt_2pi() { return wide_constant(0, 0xEB3F8E4325F5A534u, 0x94BC900144192023u, 0xCFB08F8D13458B4Du); }

// z^2 / 2, exactly.
Wide half_square(double z)
{
    const Wide w = to_wide(z);
    return scaled(w * w, -1);
}

// phi(z) = exp(-z^2/2) / sqrt(2 pi), for |z| <= 40.
Wide density(double z) { return wide_exp(negated(half_square(z))) * inverse_sqrt_2pi(); }

// S(z) of the series, |z| <= 5.
Wide series(double z)
{
    const Wide w = to_wide(z);
    const Wide w2 = w * w;
    Wide term = w;
    Wide sum = w;
    for (std::uint64_t odd = 3;; odd += 2) {
        term = divided(term * w2, odd);
        sum = sum + term;
        if (is_zero(term) || term.exponent < sum.exponent - 200) {
            return sum;
        }
    }
}

// Mills' ratio R(z) = Q(z) / phi(z) for z >= 5.
Wide mills_ratio(double z)
{
    const Wide w = to_wide(z);
    const int levels = static_cast<int>(6000.0 / (z * z)) + 30;
    // A_n = z A_{n-1} + a_n A_{n-2}, likewise B, with a_1 = 1, a_n = n - 1.
    Wide a_before = to_wide(1.0), a_now = wide_zero();
    Wide b_before = wide_zero(), b_now = to_wide(1.0);
    for (int n = 1; n <= levels; ++n) {
        const Wide coefficient = to_wide(n == 1 ? 1.0 : static_cast<double>(n - 1));
        const Wide a_next = w * a_now + coefficient * a_before;
        const Wide b_next = w * b_now + coefficient * b_before;
        a_before = a_now;
        a_now = a_next;
        b_before = b_now;
        b_now = b_next;
        // Keep the exponents in range: numerator and denominator scale alike.
        if (b_now.exponent > 4096) {
            const int shift = -b_now.exponent;
            a_now = scaled(a_now, shift);
            a_before = scaled(a_before, shift);
            b_before = scaled(b_before, shift);
            b_now = scaled(b_now, shift);
        }
    }
    return a_now / b_now;
}

// Q(x) in wide precision, for |x| <= 40.
Wide upper_tail(double x)
{
    const double z = x < 0 ? -x : x;
    if (z <= 5.0) {
        const Wide product = density(z) * series(z);
        const Wide half = to_wide(0.5);
        return x < 0 ? half + product : half - product;
    }
    const Wide small = density(z) * mills_ratio(z);
    return x < 0 ? to_wide(1.0) - small : small;
}

}  // namespace

double upper_tail_probability(double x) noexcept
{
    if (is_nan(x)) {
        return x + x;
    }
    if (x > 40.0) {
        return 0.0;  // Q(40) = 3.7e-350
    }
    if (x < -40.0) {
        return 1.0;
    }
    return round_wide(upper_tail(x));
}

double lower_tail_probability(double x) noexcept { return upper_tail_probability(-x); }

double log_lower_tail_probability(double x) noexcept
{
    if (is_nan(x)) {
        return x + x;
    }
    if (x > 40.0) {
        // -Q(x), below a quarter of the smallest subnormal; at +inf exactly 0.
        return x == __builtin_inf() ? 0.0 : -0.0;
    }
    if (x > 0.0) {
        return round_wide(wide_log1p(negated(upper_tail(x))));
    }
    if (x >= -5.0) {
        return round_wide(wide_log(upper_tail(-x)));
    }
    if (x == -__builtin_inf()) {
        return x;
    }
    // -z^2/2 - log sqrt(2 pi) + log R(z); for z above about 1.9e154 the
    // first term alone overflows a double.
    const double z = -x;
    const Wide sum = negated(half_square(z)) - log_sqrt_2pi() + wide_log(mills_ratio(z));
    return round_wide(sum);
}

double normal_density(double x) noexcept
{
    if (is_nan(x)) {
        return x + x;
    }
    if (x > 40.0 || x < -40.0) {
        return 0.0;  // phi(40) = 1.5e-348
    }
    return round_wide(density(x));
}

}  // namespace quorvanta::accurate

extern "C" {

double quorvanta_norm_cdf(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::lower_tail_probability(x); }
double quorvanta_norm_sf(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::upper_tail_probability(x); }
double quorvanta_norm_logcdf(double x) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::log_lower_tail_probability(x);
}
double quorvanta_norm_pdf(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::normal_density(x); }
}
