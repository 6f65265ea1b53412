// The bivariate functions' values and univariate pieces, shared by their
// two methods (bivariate_short_rule.cpp, bivariate_general.cpp) and their
// entry points (bivariate_distribution.cpp).
//
// P(p < X <= q) is Q(p) - Q(q) from the Mills-ratio function where
// Q(q) <= Q(p)/2, and the 16-point Gauss-Legendre rule on exp(-p v -
// v^2/2) otherwise.  Values are kept as m exp(-A) with double-double m and
// A, so that nothing underflows before the result is rounded and the
// logarithms are finite wherever the probability is positive.
#ifndef QUORVANTA_ACCURATE_BIVARIATE_SCALED_H
#define QUORVANTA_ACCURATE_BIVARIATE_SCALED_H

#include <cstdint>
#include <limits>

#include "accurate.h"
#include "double_double.h"
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "portable_math.h"

namespace quorvanta::accurate::bivariate {

using quorvanta::extended::bits_of;
using quorvanta::extended::DoublePair;
using quorvanta::extended::fast_two_sum;
using quorvanta::extended::from_bits;
using quorvanta::extended::power_of_two;
using quorvanta::extended::two_prod;
using quorvanta::extended::two_sum;
namespace dd = quorvanta::accurate::dd;

struct TanhSinhNode {
    double from_0;       // the node's distance from 0 on [0, 1]
    double from_1;       // and from 1
    double weight;
    double offset;       // -log(from_1), the tail map's D p
    double tail_weight;  // weight / from_1
};

struct LegendreNode {
    double node;
    double weight;
};

struct KronrodNode {
    double node;
    double weight_hi;  // the Kronrod weight as a double-double
    double weight_lo;
    double gauss_weight;  // the embedded Gauss rule's, 0 off its nodes
};

#include "bivariate_tables.inc"

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr DoublePair one_over_2pi{0x1.45f306dc9c883p-3, -0x1.6b01ec5417056p-57};
using dd::one_over_sqrt_2pi;
constexpr DoublePair one_over_pi{0x1.45f306dc9c883p-2, -0x1.6b01ec5417056p-56};
constexpr DoublePair ln2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};


// ---- values m exp(-A) ---------------------------------------------------

struct Scaled {
    DoublePair m;  // m >= 0
    DoublePair a;  // the exponent
};

constexpr Scaled zero_value{{0.0, 0.0}, {0.0, 0.0}};

inline bool is_zero(const Scaled& v) { return !(v.m.hi > 0.0); }

// exp(-d) for d >= 0 as a double-double; 0 beyond d = 700, where it is
// only ever a factor below every other term's 2^-1000.
inline DoublePair exp_negative(DoublePair d)
{
    if (!(d.hi < 700.0)) {
        return {0.0, 0.0};
    }
    if (d.hi < 0x1p-50) {
        // 1 - d + d^2/2, the next term below 2^-152
        return dd::add(dd::add(dd::of(1.0), dd::negated(d)), 0.5 * d.hi * d.hi);
    }
    double hi = 0.0, lo = 0.0;
    int scale = 0;
    if (!quorvanta::portable::exp_parts(-d.hi, hi, lo, scale)) {
        return {0.0, 0.0};
    }
    const DoublePair value = fast_two_sum(hi, lo - hi * d.lo);
    return dd::scaled(value, power_of_two(scale));
}

// exp(w) for |w| < 700 as a double-double.
inline DoublePair exp_of(DoublePair w)
{
    if (w.hi < 0.0) {
        return exp_negative(dd::negated(w));
    }
    if (w.hi < 0x1p-50) {
        return dd::add(dd::add(dd::of(1.0), w), 0.5 * w.hi * w.hi);
    }
    double hi = 0.0, lo = 0.0;
    int scale = 0;
    if (!quorvanta::portable::exp_parts(w.hi, hi, lo, scale)) {
        return {0.0, 0.0};  // beyond the range: not reached by the callers
    }
    const DoublePair value = fast_two_sum(hi, lo + hi * w.lo);
    return dd::scaled(value, power_of_two(scale));
}

inline Scaled sum(const Scaled& p, const Scaled& q)
{
    if (is_zero(p)) {
        return q;
    }
    if (is_zero(q)) {
        return p;
    }
    const DoublePair d = dd::subtract(q.a, p.a);
    if (!dd::is_negative(d)) {
        return {dd::add(p.m, dd::multiply(q.m, exp_negative(d))), p.a};
    }
    return {dd::add(q.m, dd::multiply(p.m, exp_negative(dd::negated(d)))), q.a};
}

// p - q for p >= q, at the larger of the two exponents (the smaller
// factor), whichever value's it is: 0 where the difference is not positive.
inline Scaled difference(const Scaled& p, const Scaled& q)
{
    if (is_zero(q)) {
        return p;
    }
    const DoublePair d = dd::subtract(q.a, p.a);
    if (dd::is_negative(d)) {
        // p's exponent is the larger: p = p.m exp(-(p.a - q.a)) exp(-q.a)
        const DoublePair m = dd::subtract(dd::multiply(p.m, exp_negative(dd::negated(d))), q.m);
        return {m.hi > 0.0 ? m : DoublePair{0.0, 0.0}, q.a};
    }
    const DoublePair m = dd::subtract(p.m, dd::multiply(q.m, exp_negative(d)));
    return {m.hi > 0.0 ? m : DoublePair{0.0, 0.0}, p.a};
}

inline Scaled product(const Scaled& p, const Scaled& q) { return {dd::multiply(p.m, q.m), dd::add(p.a, q.a)}; }

// The double nearest to m exp(-A) (within 2^-1074 where it is subnormal).
inline double to_double(const Scaled& v)
{
    if (is_zero(v)) {
        return 0.0;
    }
    // m exp(-A) = m' 2^-k exp(-(A - k ln2)), k chosen so that the
    // exponential stays in the normal range.
    DoublePair a = v.a;
    int k = 0;
    if (a.hi > 600.0) {
        if (a.hi > 2000.0) {
            return 0.0;  // m < 2^100 here, so the value is below 2^-2700
        }
        k = static_cast<int>((a.hi - 300.0) * 1.4426950408889634);
        a = dd::subtract(a, dd::multiply(ln2, static_cast<double>(k)));
    } else if (a.hi < -600.0) {
        return infinity;  // never reached: every value is at most 1
    }
    const DoublePair value = dd::multiply(v.m, a.hi < 0.0 ? exp_of(dd::negated(a)) : exp_negative(a));
    if (k > 1022) {
        return 0.0;  // below 2^-1300
    }
    // value 2^-k: exact while normal, rounded once more where subnormal.
    return (value.hi + value.lo) * power_of_two(-k);
}

// p / q as a double, for p, q > 0 (+inf where q is 0).
inline double ratio_of(const Scaled& p, const Scaled& q)
{
    if (is_zero(q)) {
        return infinity;
    }
    const DoublePair d = dd::subtract(p.a, q.a);  // the ratio is (p.m / q.m) exp(-d)
    if (d.hi > 700.0) {
        return 0.0;
    }
    if (d.hi < -700.0) {
        return infinity;
    }
    return (p.m.hi / q.m.hi) * exp_of(dd::negated(d)).hi;
}

// log(m exp(-A)) = log m - A, for m > 0.
inline DoublePair log_of(const Scaled& v)
{
    const DoublePair log_m = dd::add(log_parts(v.m.hi), v.m.lo / v.m.hi);
    return dd::subtract(log_m, v.a);
}

// log(1 - v) for 0 <= v <= 1/2.
inline DoublePair log1p_negative(const Scaled& v)
{
    if (v.a.hi > 600.0) {
        // log(1 - v) = -v to far below a unit; v rounded where it is
        // subnormal, -0 below the doubles
        return {-to_double(v), 0.0};
    }
    const DoublePair value = dd::multiply(v.m, exp_negative(v.a));
    if (value.hi < 0x1p-60) {
        return dd::negated(value);  // -v - v^2/2 - ...: -v is within 2^-60
    }
    const DoublePair complement = dd::add(dd::of(1.0), dd::negated(value));
    return dd::add(log_parts(complement.hi), complement.lo / complement.hi);
}

// ---- the normal distribution ---------------------------------------------

// F(z) = exp(z^2/2) Q(z) for 0 <= z < 1e150.
inline DoublePair mills_of(double z)
{
    if (z < 40.0) {
        return mills_parts(z);
    }
    // F(z) sqrt(2 pi) = (1/z)(1 - 1/z^2 + 3/z^4 - 15/z^6 + ...), whose
    // terms fall below 2^-80 by the ninth for z >= 40.
    const DoublePair w = dd::divide(dd::of(1.0), two_prod(z, z));
    DoublePair series = dd::of(0.0);
    for (int n = 9; n >= 1; --n) {
        // 1 - (2n - 1) w (1 - (2n + 1) w (...))
        series = dd::multiply(dd::multiply(w, static_cast<double>(2 * n - 1)), dd::add(dd::of(1.0), dd::negated(series)));
    }
    const DoublePair ratio = dd::divide(dd::add(dd::of(1.0), dd::negated(series)), dd::of(z));
    return dd::multiply(ratio, one_over_sqrt_2pi);
}

// Q(z) for z >= 0: below 8.5 Q itself (within 2^-69.4, with no
// exponential), beyond it F(z) exp(-z^2/2).
inline Scaled upper_tail(double z)
{
    if (z < upper_tail_parts_end) {
        return {upper_tail_parts(z), {0.0, 0.0}};
    }
    if (!(z < 1e150)) {
        return zero_value;  // below 2^-10^299
    }
    const DoublePair square = two_prod(z, z);
    return {mills_of(z), {0.5 * square.hi, 0.5 * square.lo}};
}

// P(p < X <= p + width) for p >= 0 and width >= 0, both double-doubles,
// so that a narrow interval keeps its relative accuracy.
inline Scaled interval_of_width(DoublePair p, DoublePair width)
{
    if (!(width.hi > 0.0)) {
        return zero_value;
    }
    if (width.hi == infinity) {
        return upper_tail(p.hi);
    }
    const DoublePair q = dd::add(width, p);
    if (!(q.hi < infinity)) {
        return upper_tail(p.hi);
    }
    // (Past a width of 2 the spread is above 2, and is not formed: its
    // square may overflow, and its halves be NaN.)
    const DoublePair spread = width.hi > 2.0 ? dd::of(2.0) : dd::scaled(dd::multiply(width, dd::add(q, p)), 0.5);
    if (spread.hi > 0.7) {
        // Q(q) < Q(p) e^-0.7 < Q(p)/2: the difference keeps its bits (and
        // the low parts of the ends move it by less than 2^-100).
        return difference(upper_tail(p.hi), upper_tail(q.hi));
    }
    // phi(p) int_0^width exp(-p v - v^2/2) dv, the exponent below 0.7.
    DoublePair total = dd::of(0.0);
    for (const LegendreNode& node : legendre_rule) {
        const DoublePair v = dd::multiply(width, node.node);
        const DoublePair exponent = dd::multiply(v, dd::add(dd::scaled(v, 0.5), p));
        total = dd::add(total, dd::multiply(exp_negative(exponent), node.weight));
    }
    const DoublePair exponent = dd::scaled(dd::multiply(p, p), 0.5);
    if (width.hi < 0x1p-1000) {
        // A value that may be subnormal: as (m 2^1000) exp(-(A + 1000 ln 2)),
        // so that m keeps its bits (the halves of a subnormal product are
        // not exact, and came out 1.4 units off) and the value is rounded
        // once, at the end.
        return {dd::multiply(dd::multiply(total, one_over_sqrt_2pi), dd::scaled(width, 0x1p1000)),
                dd::add(exponent, dd::multiply(ln2, 1000.0))};
    }
    return {dd::multiply(dd::multiply(total, width), one_over_sqrt_2pi), exponent};
}

// P(p < X <= q) for 0 <= p <= q <= inf.
inline Scaled interval(double p, double q)
{
    if (!(q > p)) {
        return zero_value;
    }
    return interval_of_width(dd::of(p), q == infinity ? DoublePair{infinity, 0.0} : two_sum(q, -p));
}

// Phi(x) for any finite or infinite x.
inline Scaled lower_tail(double x)
{
    if (x <= 0.0) {
        return upper_tail(-x);
    }
    // 1 - Q(x), at least 1/2: as exact as Q (2^-72), where 1/2 + P(0 < X
    // <= x) would carry the 16-point rule's rounded weights (2^-58)
    return difference({{1.0, 0.0}, {0.0, 0.0}}, upper_tail(x));
}

// z^2/2 for z >= 0 as a double-double, finite up to z = 1.9e154 (formed as
// 2 (z/2)^2 so that z^2 itself need not be a double).
inline DoublePair half_square(DoublePair z)
{
    const DoublePair half = dd::scaled(z, 0.5);
    return dd::scaled(dd::multiply(half, half), 2.0);
}

// Q(z) for a double-double z >= 0, within 2^-70 relative; 0 where z^2/2
// is not a double.
inline Scaled upper_tail(DoublePair z)
{
    const DoublePair a = half_square(z);
    if (!(a.hi < infinity)) {
        return zero_value;
    }
    DoublePair f;
    if (z.hi < 1e150) {
        f = mills_of(z.hi);
        // F(z.hi + z.lo) = F(z.hi) + z.lo F'(z.hi), the next term below
        // 2^-100 of F.  F' = z F - 1/sqrt(2 pi), which cancels for large z,
        // where F' = -(F/z)(1 + O(1/z^2)) is taken instead (z.lo F'/F is
        // below 2^-53, so F' needs only a few bits).
        const double slope = z.hi < 40.0 ? z.hi * f.hi - one_over_sqrt_2pi.hi : -f.hi / z.hi;
        f = dd::add(f, z.lo * slope);
    } else {
        // F(z) sqrt(2 pi) = 1/z, the next term 1/z^3 below 2^-998 of it
        f = dd::divide(one_over_sqrt_2pi, z);
    }
    return {f, a};
}

// Phi(z) = 1 - Q(z) for z >= 0.
inline Scaled lower_tail(DoublePair z)
{
    return difference({{1.0, 0.0}, {0.0, 0.0}}, upper_tail(z));
}

// Phi2(x, y; -1) = P(-y < X <= x) for x + y > 0, else 0, for |x| <= |y|
// (so y > 0 and -y < x <= y where it is positive).
inline Scaled degenerate_at_minus_one(double x, double y)
{
    if (!(x + y > 0.0)) {
        return zero_value;
    }
    return x >= 0.0 ? sum(interval(0.0, x), interval(0.0, y)) : interval(-x, y);
}

// ---- the two methods --------------------------------------------------------

// int_{-1}^{rho} phi2(x, y; r) dr for |x| <= |y|, y != 0, |rho| < 1
// (bivariate_general.cpp).
Scaled plackett_integral(double x, double y, double rho);

// Phi2 next to the origin, |x| <= |y| <= 2^-24 sqrt(1 - rho^2): true with
// the value; false elsewhere (bivariate_general.cpp).
bool near_origin(double x, double y, double rho, Scaled& value);

// Phi2 by the short rule where it certifies its result: true with the
// value; false where the general method must be used
// (bivariate_short_rule.cpp).  lanes picks the nodes' copy, for the tests
// that hold the copies against each other: 0 the one the loader chose, or
// 2, 4 or 8 lanes (false where the processor has no such copy).
bool by_short_rule(double x, double y, double rho, bool from_end, Scaled& value, int lanes = 0);

// by_short_rule from both starts, the one likelier to certify cheaply
// first (bivariate_short_rule.cpp).
bool by_short_rule_either(double x, double y, double rho, Scaled& value, int lanes = 0);

// Phi2 for |rho| next to 1 with x -+ y next to 0, from the conditional
// distribution (bivariate_conditional.cpp): true with the value where it
// is certified (to 2^-56 before rounding); false elsewhere.
// lanes picks the nodes' copy, as for by_short_rule.
bool by_conditional_integral(double x, double y, double rho, Scaled& value, int lanes = 0);

// ---- the entry points' pieces (bivariate_distribution.cpp) -----------------

// A NaN argument or |rho| > 1.
bool bad_arguments(double x, double y, double rho);
void order_by_magnitude(double& x, double& y);

// Limits beyond 2^500 as infinite: Q(2^500) is below 2^-10^300.
double clamped(double x);

// Phi2(x, y; rho) for finite x, y and |rho| <= 1 (lower_orthant), and for
// any limits, clamped (lower_orthant_value); *close, where given, is set
// true where the value is within 2^-56 of the exact one before its
// rounding.
Scaled lower_orthant(double x, double y, double rho, bool* close = nullptr);
Scaled lower_orthant_value(double x, double y, double rho, bool* close = nullptr);

// phi2(x, y; rho) as m exp(-A), within 2^-100, for |x|, |y| <= 2^500 and
// |rho| < 1.
Scaled density_value(double x, double y, double rho);

}  // namespace quorvanta::accurate::bivariate

#endif
