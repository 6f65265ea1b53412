// The standard normal distribution, accurate family: Phi(x) = P(X <= x),
// its complement Q(x) = Phi(-x), log Phi(x) and the density phi(x), each
// the exact value rounded to nearest (ties cannot occur: the values are
// transcendental but at x = 0).
//
// Method.  A fast path in double-double arithmetic with a proven error
// bound and a rounding test (below, "fast path"); an argument that fails
// the test goes to the wide path, where everything is computed in 192-bit
// wide floating point (wide_float.h) and rounded once:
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

#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>

#include "accurate.h"
#include "double_double.h"
#include "extended_arithmetic.h"
#include "portable_math.h"
#include "normal_wide.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {
namespace {

using quorvanta::extended::DoublePair;
using quorvanta::extended::fast_two_sum;
using quorvanta::extended::two_prod;
using quorvanta::extended::two_sum;

#include "accurate_tables.inc"

// ---- fast path ------------------------------------------------------------
//
// Phi and Q for |x| < 8.5, and log Phi for 0 < x < 8.5, take Q(z) from its
// own Taylor polynomials (upper_tail_near, below), with no exponential.
// Elsewhere, and for log Phi at x <= 0, which needs F itself:
//
// Q(z) = exp(-z^2/2) F(z) for 0 <= z < 40, F(z) = exp(z^2/2) Q(z) from the
// Taylor polynomials of accurate_tables.inc: the interval's point z0, t =
// z - z0 (exact: z and z0 are within a factor 2 of each other, or z0 = 0),
// the doubles' part D = f4 + t (f5 + ...) by Horner in double, then
// f3 + t D and three steps of double-double Horner down to f0.  The table's
// omitted terms are below 2^-80 of F and the double part's roundings
// below 2^-72.6 (the generator checks both on every interval); each
// double-double step errs by a few units of 2^-106.  The partial sums do
// not cancel: |t| <= 1/64 on [0, 8), where the terms fall fastest.
//
// exp(-z^2/2): z^2 = s + s' exactly (two_prod), exp(-s/2) from the core's
// exp before its rounding, within 2^-66.5, times 1 - s'/2 (|s'/2| < 2^-43,
// so the neglected square is below 2^-86).  The product F exp(...) as
// double-doubles adds below 2^-100.  In all: within 2^-66.4 of Q(z), and
// the result is rounded when hi + lo +- 2^-66 hi rounds to one double.

// The interval of z in the table.
inline int mills_interval(double z)
{
    if (z < 8.0) {
        return static_cast<int>(z * 32.0);
    }
    if (z < 16.0) {
        return 256 + static_cast<int>((z - 8.0) * 8.0);
    }
    return 320 + static_cast<int>((z - 16.0) * 2.0);
}

// (acc + acc_lo) t + (f + f_lo), t a double.
inline DoublePair horner_step(DoublePair acc, double t, double f, double f_lo)
{
    const DoublePair product = two_prod(acc.hi, t);
    const double product_lo = product.lo + acc.lo * t;
    const DoublePair sum = two_sum(f, product.hi);
    return fast_two_sum(sum.hi, sum.lo + (product_lo + f_lo));
}

// The doubles' part of F's polynomial, f4 + t (f5 + ...), by Horner.
inline double mills_tail(const MillsPolynomial& p, double t)
{
    double part = p.tail[p.degree - 4];
    for (int k = p.degree - 5; k >= 0; --k) {
        part = p.tail[k] + t * part;
    }
    return part;
}

// F(z) as a double-double, 0 <= z < 40.
DoublePair mills_function(double z)
{
    const MillsPolynomial& p = mills_table[mills_interval(z)];
    const double t = z - p.z0;
    const double part = mills_tail(p, t);
    const DoublePair head = two_sum(p.head_hi[3], t * part);
    DoublePair acc{head.hi, head.lo + p.head_lo[3]};
    for (int k = 2; k >= 0; --k) {
        acc = horner_step(acc, t, p.head_hi[k], p.head_lo[k]);
    }
    return acc;
}

// Q(z) as a double-double for 0 <= z < q_table_end (8.5), from Q's own
// Taylor polynomial on the table's interval, with no exponential: the
// interval's point z0, t = z - z0 (exact, as for F), and
//   Q = q0 + q1 t + t^2 (q2 + q3 t + t^2 D),  D = q4 + q5 t + ... + q12 t^8,
// D in doubles by Estrin's scheme, q1 t and q3 t exact products, t^2
// exact, and the sums of the leading parts exact (each part is below the
// one before it).  The pieces are independent of each other until the
// last sums, so the chain of dependent operations is short.  Within
// 2^-69.4 of Q (the generator bounds every interval).
DoublePair upper_tail_near(double z)
{
    static_assert(q_tail_terms == 9, "D is written out for nine terms");
    static_assert(q_table_end == upper_tail_parts_end, "the table covers what accurate.h says");
    const TailPolynomial& p = q_table[static_cast<int>(z * q_table_per_unit)];
    const double t = z - p.z0;
    const DoublePair t2 = two_prod(t, t);
    const double* c = p.tail;
    const double s2 = t2.hi * t2.hi;
    const double d = ((c[0] + t * c[1]) + t2.hi * (c[2] + t * c[3])) +
                     s2 * (((c[4] + t * c[5]) + t2.hi * (c[6] + t * c[7])) + s2 * c[8]);
    const DoublePair a = two_prod(p.head_hi[1], t);
    const DoublePair b = two_prod(p.head_hi[3], t);
    const DoublePair v = two_sum(p.head_hi[2], b.hi);
    const double v_lo = v.lo + (b.lo + p.head_lo[2] + p.head_lo[3] * t + t2.hi * d);
    const DoublePair w = two_prod(v.hi, t2.hi);
    const double w_lo = w.lo + (v.hi * t2.lo + v_lo * t2.hi);
    const DoublePair s1 = fast_two_sum(p.head_hi[0], a.hi);
    const DoublePair sum = fast_two_sum(s1.hi, w.hi);
    const double lo = s1.lo + sum.lo + (p.head_lo[0] + (a.lo + p.head_lo[1] * t) + w_lo);
    return fast_two_sum(sum.hi, lo);
}

// exp(-z^2/2) = (hi + lo) 2^scale; false where the core's exp has no fast
// path for -z^2/2 (results near the subnormal range).
bool gaussian_factor(double z, DoublePair& factor, int& scale)
{
    const DoublePair square = two_prod(z, z);
    const double a = -0.5 * square.hi;
    const double a_lo = -0.5 * square.lo;
    if (a > -0x1p-54) {
        // exp(a) = 1 + a to 2^-108 here.
        factor = fast_two_sum(1.0, a + a_lo);
        scale = 0;
        return true;
    }
    double hi = 0.0, lo = 0.0;
    if (!quorvanta::portable::exp_parts(a, hi, lo, scale)) {
        return false;
    }
    factor = fast_two_sum(hi, lo + hi * a_lo);
    return true;
}

// x 2^scale, -1021 <= scale <= 1020, exact when the result is normal: in
// two steps, so that each power of two is itself a normal double.
inline double scaled_by(double x, int scale)
{
    const int first = scale / 2;
    return x * quorvanta::extended::power_of_two(first) * quorvanta::extended::power_of_two(scale - first);
}

// The double nearest to (hi + lo) 2^scale when it is decided within a
// relative margin of 2^-66 and is a normal number; false otherwise.
bool round_scaled(DoublePair value, int scale, double& result)
{
    double rounded = 0.0;
    if (!(value.hi > 0.0) ||
        !quorvanta::extended::round_if_ends_agree(value.hi, value.lo, value.hi * 0x1p-66, rounded)) {
        return false;
    }
    const int exponent = static_cast<int>((quorvanta::extended::bits_of(rounded) >> 52) & 0x7FF) - 1023;
    if (exponent + scale < -1022) {
        return false;  // a subnormal result would round twice
    }
    result = scaled_by(rounded, scale);
    return true;
}

// Q(x) from the fast path; false when the wide path must decide.
bool upper_tail_fast(double x, double& result)
{
    const double z = quorvanta::extended::from_bits(quorvanta::extended::bits_of(x) & 0x7FFFFFFFFFFFFFFFu);
    if (z < q_table_end) {
        // Q(z), or for x < 0 its complement 1 - Q(z), exact as a pair (Q <=
        // 1/2, so Q's error is at most as large relative to 1 - Q); chosen
        // without a branch, the sign of x going either way.  Within 2^-69.4,
        // rounded when decided within 2^-68.
        const DoublePair q = upper_tail_near(z);
        const DoublePair from_one = fast_two_sum(1.0, -q.hi);
        const DoublePair complement = fast_two_sum(from_one.hi, from_one.lo - q.lo);
        const bool lower = x < 0.0;
        const double hi = quorvanta::extended::choose(lower, complement.hi, q.hi);
        const double lo = quorvanta::extended::choose(lower, complement.lo, q.lo);
        return quorvanta::extended::round_if_ends_agree(hi, lo, hi * 0x1p-68, result);
    }
    if (x < 0) {
        result = 1.0;  // z >= 8.5, Q(8.3) < 2^-54: 1 - Q rounds to 1
        return true;
    }
    DoublePair factor{};
    int scale = 0;
    if (!(z < 37.5) || !gaussian_factor(z, factor, scale)) {
        return false;
    }
    return round_scaled(dd::multiply(mills_function(z), factor), scale, result);
}

// The double nearest to hi + lo (negative, normal) when every value within
// hi 2^-margin of it rounds the same way.
bool round_negative(DoublePair value, double margin, double& result)
{
    double rounded = 0.0;
    if (!(value.hi < 0.0) ||
        !quorvanta::extended::round_if_ends_agree(value.hi, value.lo, -value.hi * margin, rounded)) {
        return false;
    }
    result = rounded;
    return true;
}

// log Phi(x) from the fast path, -40 < x < 37.5; false when the wide path
// must decide.
//
// x <= 0: log Q(z) = -z^2/2 + log F(z), z = -x, with z^2 exact, F from the
// table and log(F + F') = log F + F'/F from log_parts (2^-67.8).  Both
// terms are negative, so nothing cancels: within 2^-67.5 of the result.
// x > 0: log(1 - Q(x)) with Q(x) within 2^-66.4 (as above): below Q =
// 2^-20 by -Q (1 + Q/2 + Q^2/3 + Q^3/4) (the next term is below 2^-80 of
// the sum), above it as log_parts of 1 - Q as a double-double; |log(1 - Q)|
// >= Q, so Q's error is at most 2^-66.4 of the result, log's 2^-67.8 more.
// The results are rounded when decided within 2^-65.
bool log_lower_tail_fast(double x, double& result)
{
    if (x <= 0.0) {
        const double z = -x;
        const DoublePair f = mills_function(z);
        const DoublePair log_f = log_parts(f.hi);
        const DoublePair square = two_prod(z, z);
        const DoublePair sum = two_sum(-0.5 * square.hi, log_f.hi);
        const double lo = sum.lo + (-0.5 * square.lo + log_f.lo + f.lo / f.hi);
        return round_negative(fast_two_sum(sum.hi, lo), 0x1p-65, result);
    }
    double q = 0.0, q_lo = 0.0;
    if (x < q_table_end) {
        const DoublePair tail = upper_tail_near(x);  // within 2^-69.4
        q = tail.hi;
        q_lo = tail.lo;
    } else {
        DoublePair factor{};
        int scale = 0;
        if (!gaussian_factor(x, factor, scale)) {
            return false;
        }
        const DoublePair tail = dd::multiply(mills_function(x), factor);
        q = scaled_by(tail.hi, scale);
        q_lo = scaled_by(tail.lo, scale);
    }
    if (!(q >= 0x1p-1020)) {
        return false;  // Q near the subnormal range
    }
    if (q < 0x1p-20) {
        const double w = q * (0.5 + q * (0x1.5555555555555p-2 + q * 0.25));
        const DoublePair sum = two_sum(-q, -(q * w));
        return round_negative(fast_two_sum(sum.hi, sum.lo - q_lo), 0x1p-65, result);
    }
    const DoublePair phi = two_sum(1.0, -q);
    const DoublePair p = fast_two_sum(phi.hi, phi.lo - q_lo);
    const DoublePair log_p = log_parts(p.hi);
    return round_negative(fast_two_sum(log_p.hi, log_p.lo + p.lo / p.hi), 0x1p-65, result);
}

// ---- wide path ----------------------------------------------------------------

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

// phi(w) = exp(-w^2/2) / sqrt(2 pi), for |w| <= 40; w^2 is exact for
// arguments of up to 96 bits (a double, or a midpoint between two).
Wide density(const Wide& w) { return wide_exp(negated(scaled(w * w, -1))) * inverse_sqrt_2pi(); }

// S(w) of the series, |w| <= 5.
Wide series(const Wide& w)
{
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

// Mills' ratio R(w) = Q(w) / phi(w) for w >= 5, z a double within a unit
// of w (it sets the number of levels).
Wide mills_ratio(const Wide& w, double z)
{
    const int levels = z > 1e4 ? 30 : static_cast<int>(6000.0 / (z * z)) + 30;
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

Wide mills_ratio(double z) { return mills_ratio(to_wide(z), z); }

// Q(w) in wide precision, for |w| <= 40, x a double within a unit of w.
Wide upper_tail(const Wide& w, double x)
{
    const double z = x < 0 ? -x : x;
    const Wide magnitude = x < 0 ? negated(w) : w;
    if (z <= 5.0) {
        const Wide product = density(magnitude) * series(magnitude);
        const Wide half = to_wide(0.5);
        return x < 0 ? half + product : half - product;
    }
    const Wide small = density(magnitude) * mills_ratio(magnitude, z);
    return x < 0 ? to_wide(1.0) - small : small;
}

Wide upper_tail(double x) { return upper_tail(to_wide(x), x); }

// log Phi(-z) for z >= 2^96: -z^2/2 - log(z sqrt(2 pi)) - ..., where the
// terms after the first are below 2^-190 of it (log(z)/z^2 < 2^-185), too
// small for the wide sum to keep, but not for the rounding: z^2/2 has up
// to 106 bits and may lie exactly halfway between two doubles, and then
// the negative rest decides that the result is the one of larger
// magnitude.  z (z/2) = p + p' exactly; p' is p's rounding error.
double log_lower_tail_far(double z)
{
    if (z > 1.8961503816218355e154) {
        return -HUGE_VAL;  // z^2/2 beyond the largest double
    }
    const DoublePair half = two_prod(z, 0.5 * z);
    const double unit = quorvanta::extended::power_of_two(
        static_cast<int>((quorvanta::extended::bits_of(half.hi) >> 52) & 0x7FF) - 1023 - 52);
    // half.lo is within half a unit of half.hi's last place; exactly half a
    // unit is the tie.
    double magnitude = half.hi;
    if (half.lo == 0.5 * unit) {
        magnitude = half.hi + unit;  // just above the midpoint: round up
    }
    return -magnitude;  // also right when p' is -half a unit: just above it
}

}  // namespace

DoublePair mills_parts(double z) noexcept { return mills_function(z); }

DoublePair upper_tail_parts(double z) noexcept { return upper_tail_near(z); }

bool gaussian_parts(double z, DoublePair& factor, int& scale) noexcept { return gaussian_factor(z, factor, scale); }

Wide wide_upper_tail(const Wide& w, double x) { return upper_tail(w, x); }

// log Q(w) for w >= 0 up to 2^511, z a double within a unit of w: the log
// of the series' or the fraction's Q where Q is a normal double's size
// (w <= 37), else -w^2/2 - log sqrt(2 pi) + log R(w), all of one sign.
Wide wide_log_upper_tail(const Wide& w, double z)
{
    if (z <= 37.0) {
        return wide_log(upper_tail(w, z));
    }
    return negated(scaled(w * w, -1)) - log_sqrt_2pi() + wide_log(mills_ratio(w, z));
}

Wide wide_log_sqrt_2pi() { return log_sqrt_2pi(); }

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
    double result = 0.0;
    if (upper_tail_fast(x, result)) {
        return result;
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
        return x == HUGE_VAL ? 0.0 : -0.0;
    }
    double result = 0.0;
    if (x > -40.0 && x < 37.5 && log_lower_tail_fast(x, result)) {
        return result;
    }
    if (x > 0.0) {
        return round_wide(wide_log1p(negated(upper_tail(x))));
    }
    if (x >= -5.0) {
        return round_wide(wide_log(upper_tail(-x)));
    }
    if (x == -HUGE_VAL) {
        return x;
    }
    // -z^2/2 - log sqrt(2 pi) + log R(z); for z above about 1.9e154 the
    // first term alone overflows a double.
    const double z = -x;
    if (z >= 0x1p96) {
        return log_lower_tail_far(z);
    }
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
    // exp(-x^2/2) within 2^-66.4 (as for Q), times 1/sqrt(2 pi) as a
    // double-double.
    DoublePair factor{};
    int scale = 0;
    double result = 0.0;
    if (gaussian_factor(x, factor, scale) &&
        round_scaled(dd::multiply(factor, dd::one_over_sqrt_2pi), scale, result)) {
        return result;
    }
    return round_wide(density(to_wide(x)));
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
