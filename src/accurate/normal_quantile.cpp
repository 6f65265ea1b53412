// The standard normal quantiles, accurate family: Phi^-1(p), the upper-tail
// quantile Q^-1(q) (so that q = 1e-300 needs no 1 - q) and Phi^-1(e^y)
// from the logarithm of the probability, each the exact value rounded to
// nearest, for every argument where the value is finite (subnormal
// probabilities included).
//
// Method.  By symmetry every quantile is +-x for the x > 0 with Q(x) = q,
// q < 1/2 (given as a double, or as its logarithm t): Phi^-1(p) = -x for q
// = p <= 1/2, and x for q = 1 - p (exact for p >= 1/2, by Sterbenz's
// lemma); Q^-1 likewise; Phi^-1(e^y) = -x for log q = y < log 1/2, and x
// for q = -expm1(y) otherwise.
//
// 0. The fast start, wherever the target has a fast path and lies in the
//    tables (q from 1/2 down to e^-1024, so every normal probability): a
//    starting value x0 within 2^-43 relative from the polynomials of
//    quantile_tables.inc (next to 1/2 in d^2, in the tail in v = -2 log q),
//    then one Newton step in double-double from it (fast_step below): x0 +
//    e is within the step's bound of the quantile, its second-order term
//    included, and is rounded where that bound decides the rounding (with
//    x0 that close, the second-order term is below 2^-80 x0).  Where it
//    does not decide, x0 + e rounded is the candidate c of step 2.
// 1. A candidate in doubles, where there is no fast start: Abramowitz and
//    Stegun's 26.2.23 (within 4.5e-4), then Newton's method on the form
//    that keeps its relative
//    accuracy: on D(x) = Phi(x) - 1/2 = phi(x) S(x) (the series of the
//    family's Phi, in doubles) against d = 1/2 - q where x < 1/2, and on
//    log Q(x) (the family's correctly rounded log Phi(-x)) against t
//    elsewhere, with Mills' ratio Q/phi as the step's factor.  Each step's
//    value errs by about a unit of the difference it forms, so the
//    candidate ends within a few units of the quantile.
// 2. The decision, first from the fast path: one more Newton step in
//    double-double from the family's fast pieces places the quantile
//    relative to c's midpoints, within a bound (below, fast_position);
//    where that bound leaves the side open, the wide decision:
// 3. The decision, exact: the quantile rounds to the double c when it lies
//    between the midpoints m- and m+ around c, that is, as Q decreases,
//    when log Q(m+) < t <= log Q(m-).  Both sides are formed in 192-bit
//    wide precision (the midpoints are exact there) and compared with t;
//    while t lies beyond one of them, c moves one double that way.  The
//    wide values are within 2^-160 relative of the exact ones: a t within
//    2^-158 of log Q at a midpoint would be decided wrongly, which needs a
//    double nearer to that transcendental value than any is expected to
//    be (about 2^63 candidates, 2^-105 each).
//
// The quantile is 0 at q = 1/2, +-inf at q = 0 and 1 (and for y = -inf, y =
// 0), NaN outside [0, 1] (y > 0) and for NaN.  The largest finite quantile
// is that of the least subnormal, 38.60...; from the logarithm, up to
// sqrt(2 * 1.8e308) = 1.9e154.
#include "quorvanta_accurate.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "accurate.h"
#include "double_double.h"
#include "extended_arithmetic.h"
#include "normal_wide.h"
#include "portable_math.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double log_half = -0.6931471805599453;  // log(1/2) rounded, above it
// Below it, next to 1/2, the fast step is taken on Phi - 1/2 (which keeps
// the relative accuracy of small quantiles); above, on log Q.
constexpr double central_limit = 0.125;

#include "quantile_tables.inc"

using quorvanta::extended::DoublePair;

// Where the target comes from: Q(x) = q for a double q, log Q(x) = y for a
// double y, or Q(x) = 1 - e^y.
enum class Source { probability, logarithm, complement_of_exp };

// What the quantile solves for, Q(x) = q with q < 1/2: t = log q as a
// double for the candidate and as a double-double within t_error for the
// fast path (fast false where it has none); next to 1/2 (central) also d =
// 1/2 - q, within d_error.  The wide t is formed only when the fast path
// leaves the decision open.
struct Target {
    Source source;
    double argument;
    double t_double;
    bool fast;
    DoublePair t;
    double t_error;
    bool t_pending;  // t is formed on first need (next to 1/2 the fast start needs none)
    bool central;
    DoublePair d;
    double d_error;
};

Wide one_minus_exp(double y);

Wide wide_target(const Target& target)
{
    switch (target.source) {
    case Source::probability:
        return wide_log(to_wide(target.argument));
    case Source::logarithm:
        return to_wide(target.argument);
    case Source::complement_of_exp:
        break;
    }
    return wide_log(one_minus_exp(target.argument));
}

// S(x) = sum x^(2n+1) / (1 3 ... (2n+1)), |x| < 1, in doubles: D(x) =
// phi(x) S(x) within a few units relative.
double central_series(double x)
{
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (double odd = 3.0; odd < 80.0; odd += 2.0) {
        term = term * x2 / odd;
        sum += term;
        if (std::fabs(term) < 0x1p-60 * std::fabs(sum)) {
            break;
        }
    }
    return sum;
}

// Mills' ratio Q(x)/phi(x) for x > 0, in doubles (a few units).
double mills_ratio_of(double x)
{
    if (x < 38.0) {
        // F(x) = exp(x^2/2) Q(x) from the family's table; R = F sqrt(2 pi).
        return mills_parts(x).hi * 2.5066282746310002;
    }
    const double r = 1.0 / (x * x);
    return (1.0 - r * (1.0 - 3.0 * r)) / x;
}

// The candidate x > 0 for the target, within a few units.
double candidate(const Target& target)
{
    const double t = target.t_double;
    // Abramowitz and Stegun 26.2.23, for q < 1/2 (sqrt(-2 t) as sqrt 2
    // sqrt(-t): -2 t overflows for t below -9e307).
    const double s = 1.4142135623730951 * std::sqrt(-t);
    double x = s - (2.515517 + s * (0.802853 + s * 0.010328)) /
                       (1.0 + s * (1.432788 + s * (0.189269 + s * 0.001308)));
    if (!(x > 0.0)) {
        x = 0x1p-60;
    }
    for (int i = 0; i < 60; ++i) {
        double next = x;
        if (target.central && x < 0.5) {
            const double phi = 0.3989422804014327 * quorvanta::portable::exp(-0.5 * x * x);
            next = x - (phi * central_series(x) - target.d.hi) / phi;
        } else {
            const double log_q = log_lower_tail_probability(-x);
            next = x + (log_q - t) * mills_ratio_of(x);
        }
        if (!(next > 0.0)) {
            next = 0.5 * x;
        }
        if (next == x) {
            break;
        }
        const bool small_step = std::fabs(next - x) <= 0x1p-50 * x;
        x = next;
        if (small_step) {
            break;
        }
    }
    return x;
}

// log Q at the midpoint between c and its neighbour above (up) or below.
Wide log_tail_at_midpoint(double c, bool up)
{
    const std::uint64_t bits = quorvanta::extended::bits_of(c);
    const double neighbour = quorvanta::extended::from_bits(up ? bits + 1 : bits - 1);
    const Wide midpoint = scaled(to_wide(c) + to_wide(neighbour), -1);
    return wide_log_upper_tail(midpoint, c);
}

using quorvanta::extended::DoublePair;

// D(x) = Phi(x) - 1/2 = (x / sqrt(2 pi)) sum_n (-x^2/2)^n / (n! (2n+1)) as
// a double-double for 0 < x < 1/8, within 2^-76 relative: the terms from
// x^6 on, below 2^-26 of the sum, in doubles to x^18 (past which they are
// below 2^-85), the first three in double-double on their exact
// coefficients.  (The sum is at least 0.997.)
DoublePair central_difference(double x)
{
    constexpr double tail_coefficients[] = {-0x1.8618618618618p-9, 0x1.2f684bda12f68p-12, -0x1.8d3018d3018d3p-16,
                                            0x1.c01c01c01c01cp-20, -0x1.bbd779334ef0bp-24, 0x1.87a00187a0018p-28,
                                            -0x1.3777c55568ccdp-32};
    constexpr DoublePair second{0x1.999999999999ap-6, -0x1.999999999999ap-60};
    constexpr DoublePair first{-0x1.5555555555555p-3, -0x1.5555555555555p-57};
    const DoublePair x2 = quorvanta::extended::two_prod(x, x);
    const double y = x2.hi;
    double tail = 0.0;
    for (int i = 6; i >= 0; --i) {
        tail = tail * y + tail_coefficients[i];
    }
    DoublePair sum = dd::add(second, tail * y);
    sum = dd::add(dd::multiply(sum, x2), first);
    sum = dd::add(dd::multiply(sum, x2), 1.0);
    return dd::multiply(dd::multiply(sum, x), dd::one_over_sqrt_2pi);
}

// Newton's step e towards the quantile x* from a double c > 0, in
// double-double from the family's fast pieces, and a bound on |x* - (c +
// e)|: false where c is beyond the path.
//
// Next to 1/2 (c < central_limit), e = (d - D(c)) / phi(c) with D in
// double-double (2^-76 relative) and phi in doubles; in the tail, e = (log Q(c) - t) R(c),
// log Q(c) = -c^2/2 + log F(c) (F within 2^-72, its log within 2^-67.8), R
// = F sqrt(2 pi).  The step errs by its second-order term: next to 1/2, as
// D'' = -x phi, by (xi phi(xi) / 2 phi(c)) e^2 <= 0.51 (c + |e|) e^2; in
// the tail, as 0 < -(log Q)'' < 1 and R <= sqrt(pi/2), by R e^2 / 2 <=
// 0.64 e^2.  The bound adds that, the pieces' errors times the step's
// factor, 2^-50 |e| for the step's own roundings, and a margin of 2^-96 c
// (1 + c^2).
bool fast_step(const Target& target, double c, double& e, double& bound)
{
    if (!target.fast || !(c < 38.0)) {
        return false;
    }
    if (target.central && c < central_limit) {
        // phi(c) in doubles: the step's factor, within a few units
        const double phi = 0.3989422804014327 * quorvanta::portable::exp(-0.5 * c * c);
        const DoublePair d_of_c = central_difference(c);
        const DoublePair difference = dd::subtract(target.d, d_of_c);
        e = (difference.hi + difference.lo) / phi;
        const double size = e < 0.0 ? -e : e;
        bound = (target.d_error + d_of_c.hi * 0x1p-75) / phi * 1.01 + 0x1p-96 * c + 0x1p-50 * size +
                0.51 * (c + size) * size * size;
        return true;
    }
    const DoublePair f = mills_parts(c);
    const DoublePair log_f = dd::add(log_parts(f.hi), f.lo / f.hi);
    const DoublePair half_square = quorvanta::extended::two_prod(c, 0.5 * c);
    const DoublePair difference = dd::subtract(dd::subtract(log_f, half_square), target.t);
    const double ratio = f.hi * 2.5066282746310002;
    e = (difference.hi + difference.lo) * ratio;
    const double size = e < 0.0 ? -e : e;
    const double log_error = (log_f.hi < 0.0 ? -log_f.hi : log_f.hi) * 0x1p-67 + target.t_error +
                             half_square.hi * 0x1p-104 + 0x1p-104;
    bound = log_error * ratio * 1.01 + 0x1p-96 * c * (1.0 + c * c) + 0x1p-50 * size + 0.64 * size * size;
    return true;
}

// Where the quantile lies against c's midpoints, from the fast step: +1
// above the upper one, -1 below the lower one, 0 between them (c is the
// result), 2 where the bound leaves it open (or c is beyond the path).
int fast_position(const Target& target, double c)
{
    double e = 0.0, bound = 0.0;
    if (!fast_step(target, c, e, bound)) {
        return 2;
    }
    const std::uint64_t bits = quorvanta::extended::bits_of(c);
    const double above = 0.5 * (quorvanta::extended::from_bits(bits + 1) - c);
    const double below_gap = 0.5 * (c - quorvanta::extended::from_bits(bits - 1));
    if (e > above + bound) {
        return 1;
    }
    if (e < -below_gap - bound) {
        return -1;
    }
    if (e < above - bound && e > -below_gap + bound) {
        return 0;
    }
    return 2;
}

// Horner's rule on a table's polynomial.
template <int N>
double polynomial(const double (&coefficients)[N], double z)
{
    double value = coefficients[N - 1];
    for (int i = N - 2; i >= 0; --i) {
        value = value * z + coefficients[i];
    }
    return value;
}

// The starting value x0 > 0 from the tables, within 2^-43 relative: next
// to 1/2 from d, in the tail from v = -2 t for v in [2, 2048); false
// elsewhere.
bool starting_value(const Target& target, double& x0)
{
    if (target.central) {
        const double d = target.d.hi;
        x0 = d * polynomial(central_coefficients, (d * d - central_centre) / central_half_width);
        return x0 > 0.0;
    }
    const double v = -2.0 * target.t_double;
    const std::uint64_t bits = quorvanta::extended::bits_of(v);
    const int piece = (static_cast<int>(bits >> 52) - 1023 - tail_first_exponent) * 4 + static_cast<int>((bits >> 50) & 3);
    if (!(v >= 2.0) || piece >= tail_pieces) {
        return false;
    }
    const QuantilePiece& p = tail_rule[piece];
    x0 = polynomial(p.coefficients, (v - p.centre) / p.half_width);
    return true;
}

// a < b for wide numbers.
bool below(const Wide& a, const Wide& b)
{
    const Wide difference = a - b;
    return difference.negative && !is_zero(difference);
}

// log q for a probability target whose t is pending.
void form_t(Target& target)
{
    target.t = log_parts(target.argument);
    target.t_error = (target.t.hi < 0.0 ? -target.t.hi : target.t.hi) * 0x1p-67;
    target.t_double = target.t.hi;
    target.t_pending = false;
}

// The quantile x > 0 of the target, correctly rounded: the fast start
// where it decides, else the search from its candidate (or from the
// doubles' candidate where there is no fast start).
double solve(Target target)
{
    double x0 = 0.0, e = 0.0, bound = 0.0;
    const bool started = target.fast && starting_value(target, x0);
    // Next to 1/2 the fast step needs no log q.
    if (started && target.t_pending && !(target.central && x0 < central_limit)) {
        form_t(target);
    }
    const bool stepped = started && fast_step(target, x0, e, bound);
    const DoublePair x = quorvanta::extended::two_sum(x0, e);
    double rounded = 0.0;
    if (stepped && quorvanta::extended::round_if_decided(x.hi, x.lo, bound, rounded)) {
        return rounded;
    }
    if (target.t_pending) {
        form_t(target);
    }
    double c = stepped ? x.hi : candidate(target);
    for (int moves = 0; moves < 64; ++moves) {
        const int position = fast_position(target, c);
        if (position == 0) {
            return c;
        }
        if (position == 2) {
            break;
        }
        c = quorvanta::extended::from_bits(quorvanta::extended::bits_of(c) + (position > 0 ? 1 : -1));
    }
    const Wide t = wide_target(target);
    for (int moves = 0; moves < 64; ++moves) {
        // t > log Q(m-): the quantile lies below m-.
        if (c > 0x1p-1074 && below(log_tail_at_midpoint(c, false), t)) {
            c = quorvanta::extended::from_bits(quorvanta::extended::bits_of(c) - 1);
            continue;
        }
        // t <= log Q(m+): the quantile lies above m+.
        if (!below(log_tail_at_midpoint(c, true), t)) {
            c = quorvanta::extended::from_bits(quorvanta::extended::bits_of(c) + 1);
            continue;
        }
        return c;
    }
    return c;
}

// The quantile for Q(x) = q, 0 < q < 1/2.
double upper_quantile_below_half(double q)
{
    Target target{};
    target.source = Source::probability;
    target.argument = q;
    if (q >= 0x1p-1022) {
        // log q within 2^-67.8 (the family's log_parts), formed here for
        // the tail and on need next to 1/2.
        target.fast = true;
        target.t_pending = true;
        if (q < 0.25) {
            form_t(target);
        }
    } else {
        bool ignored = false;
        target.t_double = to_double(wide_target(target), 0, ignored);
    }
    target.central = q >= 0.25;
    target.d = dd::of(0.5 - q);  // exact for q in [1/4, 1/2]
    return solve(target);
}

// e^y as a double-double, y <= 0, within 2^-66 relative (the core's exp
// before its rounding); false near the subnormal range.
bool exp_dd(double y, DoublePair& value)
{
    double hi = 0.0, lo = 0.0;
    int scale = 0;
    if (!quorvanta::portable::exp_parts(y, hi, lo, scale)) {
        return false;
    }
    const double step = quorvanta::extended::power_of_two(scale);
    value = {hi * step, lo * step};
    return true;
}

// -expm1(y) = 1 - e^y as a double-double for -2^-8 < y < 0: the Taylor
// series of -y (1 + y/2 + y^2/6 + ...), whose terms fall by 2^-8 a step,
// to 2^-104 relative.
DoublePair one_minus_exp_small(double y)
{
    DoublePair term = dd::of(1.0);
    DoublePair sum = term;
    for (double n = 2.0; n <= 16.0; n += 1.0) {
        term = dd::divide(dd::multiply(term, y), dd::of(n));
        sum = dd::add(sum, term);
    }
    return dd::negated(dd::multiply(sum, y));
}

// -expm1(y) = 1 - e^y for log 1/2 <= y < 0, as a wide number: the Taylor
// series of e^y - 1 (alternating, |y| < 0.7, to y^70: below 2^-200).
Wide one_minus_exp(double y)
{
    const Wide w = to_wide(y);
    Wide term = w;
    Wide sum = w;
    for (std::uint64_t n = 2; n <= 70; ++n) {
        term = divided(term * w, n);
        sum = sum + term;
    }
    return negated(sum);
}

}  // namespace

double upper_quantile(double q) noexcept
{
    if (!(q >= 0.0 && q <= 1.0)) {
        return q != q ? q + q : std::numeric_limits<double>::quiet_NaN();
    }
    if (q == 0.0) {
        return infinity;
    }
    if (q == 1.0) {
        return -infinity;
    }
    if (q == 0.5) {
        return 0.0;
    }
    return q < 0.5 ? upper_quantile_below_half(q) : -upper_quantile_below_half(1.0 - q);
}

double lower_quantile(double p) noexcept
{
    // Phi^-1(p) = -Q^-1(p); +0 at p = 1/2.
    return p == 0.5 ? 0.0 : -upper_quantile(p);
}

double lower_quantile_of_log(double y) noexcept
{
    if (!(y <= 0.0)) {
        return y != y ? y + y : std::numeric_limits<double>::quiet_NaN();
    }
    if (y == 0.0) {
        return infinity;
    }
    if (y == -infinity) {
        return -infinity;
    }
    Target target{};
    target.argument = y;
    if (y < log_half) {
        // p = e^y < 1/2: Phi^-1(p) = -x with log Q(x) = y, exactly; next
        // to 1/2, d = 1/2 - e^y from e^y within 2^-66.
        target.source = Source::logarithm;
        target.fast = true;
        target.t = dd::of(y);
        target.t_double = y;
        DoublePair e{};
        target.central = y >= -1.3862943611198906 && exp_dd(y, e);  // log 1/4
        if (target.central) {
            target.d = dd::add(dd::negated(e), 0.5);
            target.d_error = e.hi * 0x1p-65;
        }
        return -solve(target);
    }
    // p >= 1/2: Phi^-1(p) = x with Q(x) = q = 1 - e^y, as a double-double
    // within q_error, and t = log q.
    target.source = Source::complement_of_exp;
    DoublePair q{}, e{};
    double q_error = 0.0;
    if (y > -0x1p-8) {
        q = one_minus_exp_small(y);
        q_error = q.hi * 0x1p-100;
    } else {
        exp_dd(y, e);
        q = dd::add(dd::negated(e), 1.0);
        q_error = e.hi * 0x1p-65;
    }
    target.fast = q.hi >= 0x1p-1000;
    if (target.fast) {
        target.t = dd::add(log_parts(q.hi), q.lo / q.hi);
        target.t_error = (target.t.hi < 0.0 ? -target.t.hi : target.t.hi) * 0x1p-67 + q_error / q.hi * 1.01;
        target.t_double = target.t.hi;
    } else {
        bool ignored = false;
        target.t_double = to_double(wide_target(target), 0, ignored);
    }
    target.central = q.hi >= 0.25;
    if (target.central) {
        target.d = dd::add(dd::negated(q), 0.5);
        target.d_error = q_error;
    }
    return solve(target);
}

}  // namespace quorvanta::accurate

extern "C" {

double quorvanta_norm_ppf(double p) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::lower_quantile(p); }
double quorvanta_norm_isf(double q) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::upper_quantile(q); }
double quorvanta_norm_ppf_log(double y) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::lower_quantile_of_log(y);
}
}
