// The bivariate normal distribution, accurate family: the lower orthant
// Phi2(x, y; rho) = P(X <= x, Y <= y), the upper orthant P(X > h, Y > k),
// their logarithms, the density and the gradient of Phi2, for standard
// normal X and Y with correlation rho, with full relative accuracy in the
// tails.
//
// Method.  Plackett's identity d Phi2 / d rho = phi2 integrates from the
// degenerate distribution at rho = -1, where Phi2 = P(-y < X <= x) for
// x + y > 0 and 0 otherwise:
//
//   Phi2(x, y; rho) = P(-y < X <= x)+ + int_{-1}^{rho} phi2(x, y; r) dr,
//
// two terms that are never negative, so that nothing cancels anywhere.
// With |x| <= |y| (the function is symmetric), a = x/y, c = sqrt(1 - a^2)
// and the substitution u = (a - r) / sqrt(1 - r^2), the integral is
//
//   exp(-y^2/2) / (2 pi) int_{u0}^{inf} exp(-y^2 u^2/2) g(u) du,
//   g(u) = (1 + a u / S) / (1 + u^2) = c^2 / (S (S - a u)),  S = sqrt(c^2 + u^2),
//
// with u0 = (a - rho) / sqrt(1 - rho^2): a Gaussian of width 1/|y| against
// a positive g, taken in whichever of its two forms has no cancellation
// (the first where a u >= 0).  g steps from 1 - |a| to 1 + |a| over a width
// c around u = 0.  The integral is taken by the tanh-sinh rule (step 1/16,
// 113 nodes) on pieces chosen so that each integrand is smooth on its
// scale:
//
// - a tail, |y| u0 >= 2: u = u0 + D with exp(-D p) = 1 - s for s in
//   [0, 1), p the power of two nearest y^2 u0 + |y|, which takes the
//   integrand's exponential decay from u0 into the rule's end point;
// - otherwise the two sides of u = 0 up to where the Gaussian is below
//   e^-46 of its peak: in u where c >= 1/4 or |y| c >= 1 (g is then
//   smooth on the Gaussian's scale), with u = 1/v beyond u = 1 where the
//   Gaussian is wide (g's decay as 1/u^2 is smooth in v; above v = |y| in
//   v = |y| e^t, where the Gaussian's turn at v = |y| is); and where g's
//   step is narrower than the Gaussian, in u = c sinh(w) up to u = 1/|y|
//   (the step and its power-law sides are smooth in w) and in u beyond.
//
// Every node's integrand is formed in double-double arithmetic from exact
// offsets (the Gaussian's exponent from two_prod, the end points and u0 as
// double-doubles), so that the exponent, which reaches 800 where the
// result is still a normal number, errs by less than 2^-90 absolutely; an
// end point rounded to a double would move the result by up to a unit
// where the integrand is large there.
// P(p < X <= q) is Q(p) - Q(q) from the Mills-ratio function where
// Q(q) <= Q(p)/2, and the 16-point Gauss-Legendre rule on exp(-p v -
// v^2/2) otherwise.  Values are kept as m exp(-A) with double-double m and
// A, so that nothing underflows before the result is rounded and the
// logarithms are finite wherever the probability is positive.
//
// Limits within +-2^20 go first to a short rule (by_short_rule below): the
// same identity from rho = 0, or from rho = +-1 where that is not
// certified, in tau = tan(theta / 2), by the 21-point Kronrod rule on a
// few pieces, which certifies its own result (to 2^-56 before rounding) or
// gives the call to the method above.  Almost every typical call ends there, at a tenth of
// the cost.
//
// Accuracy.  The rule's discretization error on these pieces is below
// 2^-54 relative (against an independent 50-digit reference on hard
// cases: tails to 40, rho within 1e-15 of +-1, h close to k: at most
// 3.7e-17, typically below 1e-20); every node's integrand and weight err
// by a few units of 2^-100, the Mills-ratio function by 2^-72 and the
// exponential by 2^-64.  Before the final rounding the value is within
// 2^-53.5 relative, so the result is within 1 unit in the last place of
// the exact value (0.5 from the rounding, under 0.5 from the rest), and
// within 2^-1074 absolutely where it is subnormal.  The logarithms are
// within 1 unit in the last place too.  phi2 is within 1 unit in the last
// place, and each component of the gradient within 2.
//
// The limits: an infinite limit gives Phi (correctly rounded) or 0; rho = 0
// gives Phi(x) Phi(y) from unrounded factors (within 1 unit); rho = +-1
// the degenerate distributions; |rho| > 1 or a NaN argument gives NaN.
#include "quorvanta_accurate.h"

#include <cstdint>
#include <limits>

#include "accurate.h"
#include "double_double.h"
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "portable_math.h"

namespace quorvanta::accurate {
namespace {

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
constexpr DoublePair one_over_sqrt_2pi{0x1.9884533d43651p-2, -0x1.cbc0d30ebfd15p-56};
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
DoublePair exp_negative(DoublePair d)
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
DoublePair exp_of(DoublePair w)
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

Scaled sum(const Scaled& p, const Scaled& q)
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
Scaled difference(const Scaled& p, const Scaled& q)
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

Scaled product(const Scaled& p, const Scaled& q) { return {dd::multiply(p.m, q.m), dd::add(p.a, q.a)}; }

// The double nearest to m exp(-A) (within 2^-1074 where it is subnormal).
double to_double(const Scaled& v)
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

// log(m exp(-A)) = log m - A, for m > 0.
DoublePair log_of(const Scaled& v)
{
    const DoublePair log_m = dd::add(log_parts(v.m.hi), v.m.lo / v.m.hi);
    return dd::subtract(log_m, v.a);
}

// log(1 - v) for 0 <= v <= 1/2.
DoublePair log1p_negative(const Scaled& v)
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

// Q(z) = F(z) exp(-z^2/2) for z >= 0.
Scaled upper_tail(double z)
{
    if (!(z < 1e150)) {
        return zero_value;  // below 2^-10^299
    }
    const DoublePair square = two_prod(z, z);
    const DoublePair a{0.5 * square.hi, 0.5 * square.lo};
    if (z < 40.0) {
        return {mills_parts(z), a};
    }
    // F(z) sqrt(2 pi) = (1/z)(1 - 1/z^2 + 3/z^4 - 15/z^6 + ...), whose
    // terms fall below 2^-80 by the ninth for z >= 40.
    const DoublePair w = dd::divide(dd::of(1.0), square);
    DoublePair series = dd::of(0.0);
    for (int n = 9; n >= 1; --n) {
        // 1 - (2n - 1) w (1 - (2n + 1) w (...))
        series = dd::multiply(dd::multiply(w, static_cast<double>(2 * n - 1)), dd::add(dd::of(1.0), dd::negated(series)));
    }
    const DoublePair ratio = dd::divide(dd::add(dd::of(1.0), dd::negated(series)), dd::of(z));
    return {dd::multiply(ratio, one_over_sqrt_2pi), a};
}

// P(p < X <= p + width) for p >= 0 and width >= 0, both double-doubles,
// so that a narrow interval keeps its relative accuracy.
Scaled interval_of_width(DoublePair p, DoublePair width)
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
Scaled interval(double p, double q)
{
    if (!(q > p)) {
        return zero_value;
    }
    return interval_of_width(dd::of(p), q == infinity ? DoublePair{infinity, 0.0} : two_sum(q, -p));
}

// Phi(x) for any finite or infinite x.
Scaled lower_tail(double x)
{
    if (x <= 0.0) {
        return upper_tail(-x);
    }
    // 1 - Q(x), at least 1/2: as exact as Q (2^-72), where 1/2 + P(0 < X
    // <= x) would carry the 16-point rule's rounded weights (2^-58)
    return difference({{1.0, 0.0}, {0.0, 0.0}}, upper_tail(x));
}

// Phi2(x, y; -1) = P(-y < X <= x) for x + y > 0, else 0, for |x| <= |y|
// (so y > 0 and -y < x <= y where it is positive).
Scaled degenerate_at_minus_one(double x, double y)
{
    if (!(x + y > 0.0)) {
        return zero_value;
    }
    return x >= 0.0 ? sum(interval(0.0, x), interval(0.0, y)) : interval(-x, y);
}

// ---- the integral ---------------------------------------------------------

// What the integrand needs of (x, y): |y| >= |x|, y != 0.
struct Shape {
    DoublePair a;         // x / y
    DoublePair c2;        // 1 - a^2
    DoublePair c;         // sqrt(1 - a^2)
    DoublePair y2;        // y^2
    double lambda;        // |y|
};

// g(u) = (1 + a u/S) / (1 + u^2) or c^2 / (S (S - a u)), S = sqrt(c^2 + u^2),
// given u^2 too.
DoublePair g_of(const Shape& s, DoublePair u, DoublePair u2)
{
    const DoublePair root = dd::square_root(dd::add(s.c2, u2));
    const DoublePair au = dd::multiply(s.a, u);
    if (!dd::is_negative(au)) {
        return dd::divide(dd::add(root, au), dd::multiply(root, dd::add(u2, 1.0)));
    }
    return dd::divide(s.c2, dd::multiply(root, dd::subtract(root, au)));
}

// exp(-y^2 u^2/2) g(u).
DoublePair integrand_u(const Shape& s, DoublePair u)
{
    const DoublePair u2 = dd::multiply(u, u);
    const DoublePair exponent = dd::scaled(dd::multiply(s.y2, u2), 0.5);
    const DoublePair gaussian = exp_negative(exponent);
    if (gaussian.hi == 0.0) {
        return gaussian;
    }
    return dd::multiply(gaussian, g_of(s, u, u2));
}

// u = 1/v: exp(-y^2/(2 v^2)) (1 + a/sqrt(1 + c^2 v^2)) / (1 + v^2), the
// integrand of du with its sign of u given by side.
DoublePair integrand_v(const Shape& s, DoublePair v, double side)
{
    const DoublePair v2 = dd::multiply(v, v);
    const DoublePair exponent = dd::scaled(dd::divide(s.y2, v2), 0.5);
    const DoublePair gaussian = exp_negative(exponent);
    if (gaussian.hi == 0.0) {
        return gaussian;
    }
    const DoublePair root = dd::square_root(dd::add(dd::multiply(s.c2, v2), 1.0));
    // 1 + side a/root without cancellation: (root + side a)/root, or where
    // side a < 0, c^2 (1 + v^2) / (root (root - side a)).
    const DoublePair a = side > 0 ? s.a : dd::negated(s.a);
    if (dd::is_negative(a)) {
        return dd::multiply(gaussian, dd::divide(s.c2, dd::multiply(root, dd::subtract(root, a))));
    }
    return dd::multiply(gaussian, dd::divide(dd::add(root, a), dd::multiply(root, dd::add(v2, 1.0))));
}

// u = side c sinh(w): the integrand of dw.
DoublePair integrand_w(const Shape& s, DoublePair w, double side)
{
    const DoublePair e = exp_of(w);
    const DoublePair inverse = dd::divide(dd::of(1.0), e);
    const DoublePair sinh_w = dd::scaled(dd::subtract(e, inverse), 0.5);
    const DoublePair cosh_w = dd::scaled(dd::add(e, inverse), 0.5);
    const DoublePair u = dd::multiply(s.c, sinh_w);
    const DoublePair u2 = dd::multiply(u, u);
    const DoublePair exponent = dd::scaled(dd::multiply(s.y2, u2), 0.5);
    const DoublePair gaussian = exp_negative(exponent);
    if (gaussian.hi == 0.0) {
        return gaussian;
    }
    const DoublePair a_sinh = dd::multiply(side > 0 ? s.a : dd::negated(s.a), sinh_w);
    DoublePair value;
    if (dd::is_negative(a_sinh)) {
        // g = c^2 / (S (S - a u)): c / (cosh w - side a sinh w)
        value = dd::divide(s.c, dd::subtract(cosh_w, a_sinh));
    } else {
        value = dd::divide(dd::multiply(s.c, dd::add(cosh_w, a_sinh)), dd::add(u2, 1.0));
    }
    return dd::multiply(gaussian, value);
}

// The tanh-sinh rule on [start, start + length] of f(position).
template <typename F>
DoublePair on_interval(DoublePair start, DoublePair length, F f)
{
    if (!(length.hi > 0.0)) {
        return dd::of(0.0);
    }
    const DoublePair end = dd::add(start, length);
    DoublePair total = dd::of(0.0);
    for (int j = 0; j < tanh_sinh_nodes; ++j) {
        const TanhSinhNode& node = tanh_sinh_rule[j];
        const DoublePair position = j <= tanh_sinh_nodes / 2 ? dd::add(start, dd::multiply(length, node.from_0))
                                                              : dd::subtract(end, dd::multiply(length, node.from_1));
        total = dd::add(total, dd::multiply(f(position), node.weight));
    }
    return dd::multiply(total, length);
}

// asinh(z) for z >= 0 as a double-double.
DoublePair asinh_of(DoublePair z)
{
    const DoublePair root = dd::square_root(dd::add(dd::multiply(z, z), 1.0));
    const DoublePair argument = dd::add(z, root);
    return dd::add(log_parts(argument.hi), argument.lo / argument.hi);
}

// int_from^to exp(-y^2 u^2/2) g(side u) du for 0 <= from < to, in u or,
// beyond u = 1 where the interval is long, in v = 1/u.  The ends are
// double-doubles: where the integrand is not small at an end (u0 between
// the Gaussian's centre and its reach), a rounded end would move the
// result by a unit.
DoublePair side_in_u(const Shape& s, double side, DoublePair from, DoublePair to)
{
    if (!(to.hi > from.hi)) {
        return dd::of(0.0);
    }
    const auto in_u = [&s, side](DoublePair u) { return integrand_u(s, side > 0 ? u : dd::negated(u)); };
    const auto in_v = [&s, side](DoublePair v) { return integrand_v(s, v, side); };
    if (to.hi <= 4.0 || to.hi <= 16.0 * from.hi) {
        return on_interval(from, dd::subtract(to, from), in_u);
    }
    DoublePair total = dd::of(0.0);
    DoublePair v_top = dd::of(1.0);
    if (from.hi < 1.0) {
        total = on_interval(from, dd::subtract(dd::of(1.0), from), in_u);
    } else {
        v_top = dd::divide(dd::of(1.0), from);
    }
    const DoublePair v_bottom = dd::divide(dd::of(1.0), to);
    const DoublePair lambda = dd::of(s.lambda);
    // From a start v1 on whose scale the integrand turns (the factor's turn
    // lies there), up to a top far above it: smooth in v = v1 e^t.
    const auto in_log_v = [&s, side, &v_top](DoublePair v1) {
        const DoublePair ratio = dd::divide(v_top, v1);
        const DoublePair span = dd::add(log_parts(ratio.hi), ratio.lo / ratio.hi);
        return on_interval(dd::of(0.0), span, [&s, side, v1](DoublePair t) {
            const DoublePair v = dd::multiply(exp_of(t), v1);
            return dd::multiply(integrand_v(s, v, side), v);
        });
    };
    // Where the Gaussian is wide its factor exp(-y^2/(2 v^2)) turns at
    // v = |y|: a piece on each side of it.
    if (s.lambda > v_bottom.hi && s.lambda < v_top.hi) {
        total = dd::add(total, on_interval(v_bottom, dd::subtract(lambda, v_bottom), in_v));
        if (v_top.hi > 8.0 * s.lambda) {
            total = dd::add(total, in_log_v(lambda));
        } else {
            total = dd::add(total, on_interval(lambda, dd::subtract(v_top, lambda), in_v));
        }
    } else if (s.lambda <= v_bottom.hi && v_top.hi > 8.0 * v_bottom.hi) {
        // The turn lies at or below the start, and the factor still changes
        // on the start's scale there (by e^-1/2 where v_bottom = |y|).
        total = dd::add(total, in_log_v(v_bottom));
    } else {
        total = dd::add(total, on_interval(v_bottom, dd::subtract(v_top, v_bottom), in_v));
    }
    return total;
}

// int_from^to of the same in u = c sinh(w), 0 <= from < to, cut at u = 1,
// over which g's poles at u = +-i lie.
DoublePair side_in_w(const Shape& s, double side, DoublePair from, DoublePair to)
{
    const auto in_w = [&s, side](DoublePair w) { return integrand_w(s, w, side); };
    const DoublePair w_from = asinh_of(dd::divide(from, s.c));
    const DoublePair w_to = asinh_of(dd::divide(to, s.c));
    if (from.hi < 1.0 && to.hi > 1.0) {
        const DoublePair w_one = asinh_of(dd::divide(dd::of(1.0), s.c));
        return dd::add(on_interval(w_from, dd::subtract(w_one, w_from), in_w),
                       on_interval(w_one, dd::subtract(w_to, w_one), in_w));
    }
    return on_interval(w_from, dd::subtract(w_to, w_from), in_w);
}

// int_{-1}^{rho} phi2(x, y; r) dr for |x| <= |y|, y != 0, |rho| < 1.
Scaled plackett_integral(double x, double y, double rho)
{
    Shape s{};
    s.lambda = y < 0.0 ? -y : y;
    s.y2 = two_prod(y, y);
    {
        const double q = x / y;
        const DoublePair back = two_prod(q, y);
        s.a = fast_two_sum(q, ((x - back.hi) - back.lo) / y);
    }
    s.c2 = dd::multiply(dd::add(dd::negated(s.a), 1.0), dd::add(s.a, 1.0));
    s.c = dd::square_root(s.c2);
    // u0 = (a - rho) / sqrt((1 - rho)(1 + rho))
    const DoublePair spread = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const DoublePair u0 = dd::divide(dd::add(s.a, -rho), spread);
    const DoublePair base_exponent = dd::scaled(s.y2, 0.5);

    if (s.lambda * u0.hi >= 2.0) {
        // The tail: u = u0 + D, D = offset / p.
        const double rate = s.y2.hi * u0.hi + s.lambda;
        const int e = static_cast<int>((bits_of(rate) >> 52) & 0x7FF) - 1023;
        const double p = power_of_two(rate >= 1.4142135623730951 * power_of_two(e) ? e + 1 : e);
        const double inverse_p = 1.0 / p;
        // y^2 / p, exact: y^2 itself cannot be split into halves beyond
        // 2^996 (limits beyond 2^498), y^2 / p is near 1/u0.
        const DoublePair y2_over_p = dd::scaled(s.y2, inverse_p);
        DoublePair total = dd::of(0.0);
        for (const TanhSinhNode& node : tanh_sinh_rule) {
            const double d = node.offset * inverse_p;  // exact: a power of two
            // y^2 (u0 D + D^2/2) = (y^2/p) offset (u0 + D/2)
            const DoublePair exponent = dd::multiply(dd::multiply(y2_over_p, node.offset), dd::add(u0, 0.5 * d));
            const DoublePair gaussian = exp_negative(exponent);
            if (gaussian.hi == 0.0) {
                continue;
            }
            const DoublePair u = dd::add(u0, d);
            const DoublePair term = dd::multiply(gaussian, g_of(s, u, dd::multiply(u, u)));
            total = dd::add(total, dd::multiply(term, node.tail_weight));
        }
        total = dd::multiply(dd::multiply(total, inverse_p), one_over_2pi);
        const DoublePair u0_square = dd::multiply(u0, u0);
        return {total, dd::add(base_exponent, dd::scaled(dd::multiply(y2_over_p, u0_square), 0.5 * p))};
    }

    const double reach = 9.591663046625438 / s.lambda;  // sqrt(92): e^-46 of the peak
    const DoublePair lo = u0.hi > 0.0 ? u0 : dd::of(0.0);
    const DoublePair top = dd::of(quorvanta::math::sqrt(lo.hi * lo.hi + reach * reach));
    // the negative side's end: -u0, or the Gaussian's reach
    const DoublePair below = u0.hi < 0.0 ? (-u0.hi < reach ? dd::negated(u0) : dd::of(reach)) : dd::of(0.0);
    DoublePair total = dd::of(0.0);
    if (s.c.hi > 0.0 && s.c.hi < 0.25 && s.lambda * s.c.hi < 1.0) {
        // g's step is narrower than the Gaussian: in w up to 1/|y|.
        const DoublePair split = dd::of(1.0 / s.lambda);
        const DoublePair beyond = dd::of(quorvanta::math::sqrt(split.hi * split.hi + reach * reach));
        if (lo.hi < split.hi) {
            total = side_in_w(s, 1.0, lo, split);
            total = dd::add(total, side_in_u(s, 1.0, split, beyond));
        } else {
            total = side_in_u(s, 1.0, lo, top);
        }
        if (below.hi > 0.0) {
            if (below.hi > split.hi) {
                total = dd::add(total, side_in_w(s, -1.0, dd::of(0.0), split));
                total = dd::add(total, side_in_u(s, -1.0, split, below));
            } else {
                total = dd::add(total, side_in_w(s, -1.0, dd::of(0.0), below));
            }
        }
    } else {
        total = side_in_u(s, 1.0, lo, top);
        total = dd::add(total, side_in_u(s, -1.0, dd::of(0.0), below));
    }
    return {dd::multiply(total, one_over_2pi), base_exponent};
}

// sin and cos of theta, |theta| <= pi/2, as double-doubles: their Taylor
// series to theta^37, whose tail is below 2^-112, by Horner's rule in
// theta^2 with exact integer divisors.
void sine_and_cosine(double theta, DoublePair& sine, DoublePair& cosine)
{
    const DoublePair square = two_prod(theta, theta);
    DoublePair s = dd::of(1.0);
    DoublePair c = dd::of(1.0);
    for (int n = 18; n >= 1; --n) {
        const double even = 2.0 * n;
        s = dd::add(dd::negated(dd::divide(dd::multiply(square, s), dd::of(even * (even + 1.0)))), 1.0);
        c = dd::add(dd::negated(dd::divide(dd::multiply(square, c), dd::of((even - 1.0) * even))), 1.0);
    }
    sine = dd::multiply(s, theta);
    cosine = c;
}

// Phi2(0, 0; rho) = atan(t) / pi, t = sqrt((1 + rho)/(1 - rho)), |rho| < 1,
// to about 2^-100 relative.  atan(t) is the correctly rounded angle plus
// delta = tan(atan t - angle) = (t cos - sin)/(cos + t sin) at the angle:
// delta is below 2^-53 of it, so atan(delta) = delta to 2^-159.
Scaled centre(double rho)
{
    const DoublePair ratio = dd::divide(two_sum(1.0, rho), two_sum(1.0, -rho));
    const DoublePair t = dd::square_root(ratio);
    const double angle = quorvanta::portable::atan_accurate(t.hi);
    DoublePair sine{}, cosine{};
    sine_and_cosine(angle, sine, cosine);
    const DoublePair delta = dd::divide(dd::subtract(dd::multiply(t, cosine), sine),
                                        dd::add(cosine, dd::multiply(t, sine)));
    const DoublePair value = dd::add(delta, angle);
    return {dd::multiply(value, one_over_pi), {0.0, 0.0}};
}

// Phi2(x, y; rho) near the origin, |x| <= |y| <= 2^-24 s, s = sqrt(1 - rho^2):
// its Taylor polynomial to third order,
//
//   Phi2(0, 0; rho) + (x + y)/(2 sqrt(2 pi)) + (x y - rho (x^2 + y^2)/2)/(2 pi s)
//                   - (x^3 + y^3)/(12 sqrt(2 pi)).
//
// (The first derivatives at 0 are phi(0)/2, the second -rho/(2 pi s) and
// 1/(2 pi s) = phi2(0, 0), the third -phi(0)/2 for d^3/dx^3 and d^3/dy^3 and
// 0 for the mixed ones.)  The terms of order k >= 4 carry 1/s^(k-1), so
// the remainder is of order (|y|/s)^4 s relative to Phi2(0, 0) >= s/(2 pi):
// below 2^-90.  The correction beside Phi2(0, 0) is at most 2^-20 of it and
// is formed in doubles.  Here the integral's Gaussian would be 2^24/s wide
// and its pieces too long for the rule; the expansion is exact enough.
bool near_origin(double x, double y, double rho, Scaled& value)
{
    const double s = quorvanta::math::sqrt((1.0 - rho) * (1.0 + rho));
    const double magnitude = y < 0.0 ? -y : y;
    if (!(magnitude <= 0x1p-24 * s)) {
        return false;
    }
    const double first = (x + y) * (0.5 * one_over_sqrt_2pi.hi);
    const double second = (x * y - rho * (0.5 * (x * x + y * y))) * (one_over_2pi.hi / s);
    const double third = (x * x * x + y * y * y) * (one_over_sqrt_2pi.hi / 12.0);
    const Scaled origin = centre(rho);
    value = {dd::add(origin.m, (first + second) - third), {0.0, 0.0}};
    return true;
}

// p / q as a double, for p, q > 0 (+inf where q is 0).
double ratio_of(const Scaled& p, const Scaled& q)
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

// Phi2(x, y; rho) by a short rule, for 0 < |rho| < 1 and |x| <= |y| <= 2^20
// (where every square and exponent below is far inside the range of the
// exact products): where the rule's result is certified,
// true with the value; false where the general method must be used.
//
// Plackett's identity, with r = sin(theta) and tau = tan(theta / 2), so
// that r = 2 tau / (1 + tau^2), sqrt(1 - r^2) = (1 - tau^2) / (1 + tau^2)
// and dr / sqrt(1 - r^2) = 2 dtau / (1 + tau^2), is
//
//   Phi2(x, y; rho) = Phi2(x, y; r0) + (1/pi) exp(-y^2/2) int_{tau0}^{tau_rho} exp(-D) / (1 + tau^2) dtau,
//   D = ((x (1 + tau^2) - 2 y tau) / (1 - tau^2))^2 / 2 = (x - r y)^2 / (2 (1 - r^2)),
//
// tau0 = tan(asin(r0) / 2), tau_rho = rho / (1 + sqrt(1 - rho^2)).  The
// exponent of phi2 is y^2/2 + D (y^2 (1 - r^2) + (x - r y)^2 = x^2 - 2 r x
// y + y^2), so the factor common to every node is exact, and D, never
// negative, is 0 at r = x/y, where the integrand peaks.  The integrand is
// analytic but at tau = +-1 (r = +-1, where D has an essential singularity
// unless x = +-y) and tau = +-i; in tau, unlike r or theta, nothing but +,
// -, *, / is needed.  Three starts are used:
//
// - the independent case r0 = 0, Phi(x) Phi(y), the integral added for
//   rho > 0 and subtracted for rho < 0, where it is the smaller part;
// - where that is not certified, the degenerate case at the end of rho's
//   side: for rho < 0, r0 = -1, P(-y < X <= x) for x + y > 0 and 0
//   otherwise, the integral added (both limits in the lower tail, where
//   the subtraction from Phi(x) Phi(y) cancels, and rho next to -1); for
//   rho > 0, r0 = 1, Phi(min(x, y)), the integral subtracted (rho next to
//   1).  The integrand vanishes at tau = -+1 like exp(-(x -+ y)^2 / (2
//   (1 -+ tau)^2)), and is cut off where what is left of it is below 2^-70
//   of the result; with x -+ y next to 0 it does not vanish, and the rule
//   is not tried.
//
// The 21-point Kronrod rule takes the integral on pieces, each node in
// double-double (a few units of 2^-100 of the node's value); the embedded
// 10-point Gauss rule, in doubles, gives each piece's error estimate |G -
// K|.  Each piece is at most as long as half its distance to the
// singularity at tau = +-1 (the last one from 0, and pieces short of it
// that the checks below ask to be cut), where both rules converge
// geometrically, K's error like |G - K|^(3/2): measured on 1,200 pieces
// against 40-digit integrals, K's error was below 2^-19.5 of |G - K|
// wherever that was below 2^-6 of K (and falls with it: 2^-23 at 2^-8),
// and up to |G - K| itself above.  The value is accepted where
//
// - the bound on K's error is below 2^-57 of the result: on each piece
//   2^-16 |G - K| where that is below 2^-6 of the piece's K, else |G - K|
//   itself;
// - on each piece K is at least 1/256 of its bound, the piece's length
//   times the integrand's largest value on it (at the peak, or at one of
//   its ends: D is monotone on either side of the peak), or the bounds of
//   the pieces where it is not sum to below 2^-60 of the result: a peak or
//   a steep side narrower than the nodes' spacing gives K and G near 0
//   alike, and is caught here (and the piece cut where D has risen by 8
//   from its larger end, until the rest's bound is negligible);
// - or, in place of both, the whole bound is below 2^-60 of the result, so
//   that the integral does not matter;
// - where the integral is subtracted, the result is at least 1/32 of the
//   value it is subtracted from, so that that value's errors (2^-72) and
//   the exponentials' (2^-64) grow to no more than 2^-59.
//
// The result is then within 2^-56 relative before its rounding (within 1
// unit in the last place after it).

// The variable of integration t: tau = side t from the independent case,
// tau = side (1 - t) from the degenerate one at r = side, side the sign of
// rho.
struct ShortRule {
    double x;
    double twice_y;
    double side;
    bool from_end;
    DoublePair least;  // the least D on the interval, taken out of every node
    double t_peak;     // where D = 0, if it lies in the interval (else outside)
};

struct Piece {
    DoublePair start;
    DoublePair length;
    DoublePair kronrod;  // the Kronrod sum over the piece
    double error;        // |G - K|
    double bound;        // the integral's bound: the length times the integrand's largest value
};

constexpr int most_pieces = 24;

// q = N/M with N = x (1 + tau^2) - 2 y tau and M = 1 - tau^2 at t, and
// dq/dt, in doubles.  From an end, in t itself (tau = side (1 - t) would
// lose t's low bits next to the end, where the integrand may change by e^8
// over a few units of t): N = 2 (x - side y)(1 - t) + x t^2, M = t (2 - t).
struct Offset {
    double q;
    double dq;
};

Offset offset_at(const ShortRule& rule, double t)
{
    double n = 0.0, m = 0.0, dn = 0.0, dm = 0.0;
    if (rule.from_end) {
        const double c = rule.x - rule.side * 0.5 * rule.twice_y;
        if (c == 0.0) {
            // x = side y: q = x t / (2 - t), smooth at t = 0
            const double d = 2.0 - t;
            return {rule.x * t / d, 2.0 * rule.x / (d * d)};
        }
        n = 2.0 * c * (1.0 - t) + rule.x * t * t;
        m = t * (2.0 - t);
        dn = 2.0 * rule.x * t - 2.0 * c;
        dm = 2.0 - 2.0 * t;
    } else {
        const double tau = rule.side * t;
        n = rule.x * (1.0 + tau * tau) - rule.twice_y * tau;
        m = (1.0 - tau) * (1.0 + tau);
        dn = rule.side * (2.0 * rule.x * tau - rule.twice_y);
        dm = -2.0 * t;
    }
    return {n / m, (dn * m - n * dm) / (m * m)};
}

// D at t, in doubles, for the cut-off and the bounds.
double exponent_at(const ShortRule& rule, double t)
{
    const double q = offset_at(rule, t).q;
    return 0.5 * q * q;
}

// |dD/dt| = |q dq/dt| at t, in doubles.
double slope_at(const ShortRule& rule, double t)
{
    const Offset o = offset_at(rule, t);
    const double slope = o.q * o.dq;
    return slope < 0.0 ? -slope : slope;
}

// The Kronrod and Gauss sums over one piece.  Stage by stage over all
// the nodes, each stage's values in arrays of high and of low parts, so
// that the nodes' long chains of dependent operations overlap and the
// compiler may take two or four nodes in one vector register: each node
// sees the same operations in the same order as in one loop over the
// nodes, so the bits are the same.
void take_piece(const ShortRule& rule, Piece& piece)
{
    double tau_hi[kronrod_nodes], tau_lo[kronrod_nodes];
    double plus_hi[kronrod_nodes], plus_lo[kronrod_nodes];
    double minus_hi[kronrod_nodes], minus_lo[kronrod_nodes];
    for (int j = 0; j < kronrod_nodes; ++j) {
        const DoublePair t = dd::add(dd::multiply(piece.length, kronrod_rule[j].node), piece.start);
        tau_hi[j] = t.hi;
        tau_lo[j] = t.lo;
    }
    if (rule.from_end) {
        // t = 1 - |tau|: 1 - tau^2 = t (2 - t), tau = side (1 - t)
        for (int j = 0; j < kronrod_nodes; ++j) {
            const DoublePair t{tau_hi[j], tau_lo[j]};
            const DoublePair minus = dd::multiply(dd::add(dd::negated(t), 2.0), t);
            const DoublePair from_one = dd::add(dd::negated(t), 1.0);
            const DoublePair tau = rule.side > 0.0 ? from_one : dd::negated(from_one);
            minus_hi[j] = minus.hi;
            minus_lo[j] = minus.lo;
            tau_hi[j] = tau.hi;
            tau_lo[j] = tau.lo;
        }
    } else {
        // t = |tau|: 1 - tau^2 = (1 - t)(1 + t), tau = side t
        for (int j = 0; j < kronrod_nodes; ++j) {
            const DoublePair t{tau_hi[j], tau_lo[j]};
            const DoublePair minus = dd::multiply(dd::add(dd::negated(t), 1.0), dd::add(t, 1.0));
            minus_hi[j] = minus.hi;
            minus_lo[j] = minus.lo;
            tau_hi[j] = rule.side * t.hi;
            tau_lo[j] = rule.side * t.lo;
        }
    }
    double exponent_hi[kronrod_nodes], exponent_lo[kronrod_nodes];
    for (int j = 0; j < kronrod_nodes; ++j) {
        const DoublePair tau{tau_hi[j], tau_lo[j]};
        const DoublePair plus = dd::add(dd::multiply(tau, tau), 1.0);
        const DoublePair numerator = dd::subtract(dd::multiply(plus, rule.x), dd::multiply(tau, rule.twice_y));
        const DoublePair offset = dd::divide(numerator, DoublePair{minus_hi[j], minus_lo[j]});
        const DoublePair exponent = dd::subtract(dd::scaled(dd::multiply(offset, offset), 0.5), rule.least);
        plus_hi[j] = plus.hi;
        plus_lo[j] = plus.lo;
        exponent_hi[j] = exponent.hi;
        exponent_lo[j] = exponent.lo;
    }
    double f_hi[kronrod_nodes], f_lo[kronrod_nodes];
    for (int j = 0; j < kronrod_nodes; ++j) {
        const DoublePair f = exp_negative(DoublePair{exponent_hi[j], exponent_lo[j]});
        f_hi[j] = f.hi;
        f_lo[j] = f.lo;
    }
    for (int j = 0; j < kronrod_nodes; ++j) {
        // the integrand times the Kronrod weight
        const DoublePair f = dd::divide(DoublePair{f_hi[j], f_lo[j]}, DoublePair{plus_hi[j], plus_lo[j]});
        const DoublePair term = dd::multiply(f, DoublePair{kronrod_rule[j].weight_hi, kronrod_rule[j].weight_lo});
        f_hi[j] = f.hi;
        plus_hi[j] = term.hi;
        plus_lo[j] = term.lo;
    }
    DoublePair kronrod = dd::of(0.0);
    double gauss = 0.0;
    for (int j = 0; j < kronrod_nodes; ++j) {
        kronrod = dd::add(kronrod, DoublePair{plus_hi[j], plus_lo[j]});
        gauss += kronrod_rule[j].gauss_weight * f_hi[j];
    }
    piece.kronrod = dd::multiply(kronrod, piece.length);
    const double difference_of_rules = gauss * piece.length.hi - piece.kronrod.hi;
    piece.error = difference_of_rules < 0.0 ? -difference_of_rules : difference_of_rules;
    // D is monotone on either side of the peak, so on a piece without it
    // the integrand is largest at an end (and 1/(1 + tau^2) <= 1); D in
    // doubles errs far below the factor 2 allowed for it.
    const double low = piece.start.hi;
    const double high = low + piece.length.hi;
    double largest = 1.0;
    if (!(rule.t_peak > low && rule.t_peak < high)) {
        const double at_low = exponent_at(rule, low);
        const double at_high = exponent_at(rule, high);
        largest = 2.0 * exp_negative(dd::of((at_low < at_high ? at_low : at_high) - rule.least.hi)).hi;
    }
    piece.bound = piece.length.hi * (largest < 1.0 ? largest : 1.0);
}

// Cuts the piece, on which the integrand is monotone, into layers from its
// end of the larger integrand over each of which D rises by about 8 (the
// first two) or 16, up to where it has risen by 64 from the least D, and
// what is left: the layers are smooth on the rule's scale, and what is
// left has its bound below e^-64 of the largest value.  Where the piece is
// not steep (D rises by less than 16 over a quarter of it) nothing is cut.
// The layers' ends are double-doubles: next to a singular end a layer may
// be far narrower than a unit of t.  Returns the number of pieces written
// at out (the layers, then what is left if anything), at most room; 0
// where nothing was cut.
int cut_into_layers(const ShortRule& rule, const Piece& piece, Piece* out, int room)
{
    const double low = piece.start.hi;
    const double high = low + piece.length.hi;
    if (rule.t_peak > low && rule.t_peak < high) {
        return 0;
    }
    const bool from_high = exponent_at(rule, high) < exponent_at(rule, low);
    const DoublePair far_end = dd::add(piece.start, piece.length);
    DoublePair edge = from_high ? far_end : piece.start;
    int made = 0;
    while (made < room - 1) {
        const double rise = made < 2 ? 8.0 : 16.0;
        const double slope = slope_at(rule, edge.hi);
        const double step = slope > 0.0 ? rise / slope : infinity;  // no division by 0 (and its flag)
        if (!(step < (made == 0 ? 0.125 : 0.5) * (high - low)) ||
            !((from_high ? edge.hi - step > low : edge.hi + step < high)) ||
            exponent_at(rule, edge.hi) - rule.least.hi >= 64.0) {
            break;
        }
        const DoublePair next = dd::add(edge, from_high ? -step : step);
        out[made++] = from_high ? Piece{next, dd::subtract(edge, next), {}, 0.0, 0.0}
                                : Piece{edge, dd::subtract(next, edge), {}, 0.0, 0.0};
        edge = next;
    }
    if (made > 0) {
        out[made++] = from_high ? Piece{piece.start, dd::subtract(edge, piece.start), {}, 0.0, 0.0}
                                : Piece{edge, dd::subtract(far_end, edge), {}, 0.0, 0.0};
    }
    return made;
}

bool by_short_rule(double x, double y, double rho, bool from_end, Scaled& value)
{
    const double magnitude = y < 0.0 ? -y : y;
    const double size = rho < 0.0 ? -rho : rho;
    if (!(magnitude <= 0x1p20) || !(size >= 0x1p-500)) {
        return false;
    }
    ShortRule rule{x, 2.0 * y, rho < 0.0 ? -1.0 : 1.0, from_end, {0.0, 0.0}, -1.0};
    // |tau_rho| = |rho| / (1 + s), s = sqrt((1 - rho)(1 + rho))
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const DoublePair end = dd::divide(dd::of(size), dd::add(s, 1.0));
    DoublePair exponent = dd::scaled(two_prod(y, y), 0.5);
    // t runs over [0, length]; the integrand peaks at r = a = x/y, t_peak.
    const DoublePair length = from_end ? dd::add(dd::negated(end), 1.0) : end;
    const double a = x / y;
    const double tau_peak = a / (1.0 + quorvanta::math::sqrt((1.0 - a) * (1.0 + a)));
    const double t_peak = from_end ? 1.0 - rule.side * tau_peak : rule.side * tau_peak;
    const bool peak_inside = t_peak >= 0.0 && t_peak <= length.hi;
    rule.t_peak = peak_inside ? t_peak : -1.0;
    // The least D on the interval: 0 at the peak, else at the nearer end,
    // D(0) = x^2/2 from the independent case or D(rho) = (x - rho y)^2 /
    // (2 s^2) (D(+-1) is infinite unless the peak is there).  Taken out of
    // every node and into the common factor, it keeps the nodes' values
    // from underflowing where the probability is far below the doubles
    // (its logarithm is not).
    bool least_at_zero = false;  // else at rho (or at the peak)
    if (!peak_inside) {
        const DoublePair off = dd::divide(dd::add(two_prod(-rho, y), x), s);
        const DoublePair at_rho = dd::scaled(dd::multiply(off, off), 0.5);
        const DoublePair at_0 = dd::scaled(two_prod(x, x), 0.5);
        least_at_zero = !from_end && at_0.hi < at_rho.hi;
        rule.least = least_at_zero ? at_0 : at_rho;
    }
    exponent = dd::add(exponent, rule.least);

    // The value the integral is added to or subtracted from.
    Scaled start = zero_value;
    const bool subtracted = from_end ? rho > 0.0 : rho < 0.0;
    if (!from_end) {
        start = product(lower_tail(x), lower_tail(y));
    } else if (rho > 0.0) {
        start = lower_tail(x < y ? x : y);  // Phi2(x, y; 1)
    } else {
        start = degenerate_at_minus_one(x, y);
    }
    // Where even the integral's bound, its length times the integrand's
    // largest value, is below 2^-60 of that value, no node is needed.
    if (!is_zero(start) && ratio_of(Scaled{dd::multiply(length, one_over_pi), exponent}, start) <= 0x1p-60) {
        value = start;
        return true;
    }

    // The pieces, from the end down.  From rho = +-1 each is as long as
    // half its distance to t = 0, down to where the integrand is below
    // e^-52 of its largest value and falling towards t = 0 (D increases
    // towards t = 0 below the peak), so that the rest is at most its length
    // times exp(-D) at its top, checked against the sum below.  From rho = 0 each is as long as
    // half its distance to tau = +-1, down to above 1/8 (where the end is
    // below 5/12, one piece).  Where that takes more than half the room
    // (rho next to +-1, or x -+ y next to 0 from rho = +-1, where the
    // integrand does not vanish at t = 0), the rule is not tried.
    Piece pieces[most_pieces];
    int count = 0;
    double rest_from = 0.0;  // the bottom of the lowest piece from rho = +-1
    // e^-52 below the integrand's largest value, at the peak or at rho
    const double cut_off = rule.least.hi + 52.0;
    DoublePair top = from_end ? length : end;
    if (from_end && x == rule.side * y) {
        // x = side y: D = (x t / (2 - t))^2 / 2 has no singularity at t = 0
        // (the integrand peaks there), and one piece covers it.
        pieces[count++] = {dd::of(0.0), length, {}, 0.0, 0.0};
        top = dd::of(0.0);
    }
    while (top.hi > 0.0) {
        if (count == most_pieces / 2) {
            return false;
        }
        DoublePair bottom{};
        if (from_end) {
            bottom = dd::multiply(top, 0x1.5555555555555p-1);  // 2/3
        } else {
            const DoublePair next = dd::subtract(top, dd::scaled(dd::add(dd::negated(top), 1.0), 0.5));
            bottom = next.hi > 0.125 ? next : dd::of(0.0);
        }
        pieces[count++] = {bottom, dd::subtract(top, bottom), {}, 0.0, 0.0};
        top = bottom;
        if (from_end && (bottom.hi < t_peak || !peak_inside) && exponent_at(rule, bottom.hi) >= cut_off) {
            rest_from = bottom.hi;
            break;
        }
    }
    // Where the integrand is monotone and falls steeply from its larger end
    // (the top, at rho, or t = 0 from the independent case), the piece at
    // that end is cut into layers.
    if (!peak_inside) {
        const int steep = least_at_zero ? count - 1 : 0;
        Piece layers[most_pieces / 4];
        const int made = cut_into_layers(rule, pieces[steep], layers, most_pieces / 2 - count + 1 < most_pieces / 4
                                                                            ? most_pieces / 2 - count + 1
                                                                            : most_pieces / 4);
        if (made > 0) {
            pieces[steep] = layers[made - 1];  // what is left
            for (int j = 0; j < made - 1; ++j) {
                pieces[count++] = layers[j];
            }
        }
    }
    DoublePair kronrod = dd::of(0.0);
    for (int j = 0; j < count; ++j) {
        take_piece(rule, pieces[j]);
        kronrod = dd::add(kronrod, pieces[j].kronrod);
    }
    if (from_end &&
        !(rest_from * exp_negative(dd::of(exponent_at(rule, rest_from) - rule.least.hi)).hi <= 0x1p-70 * kronrod.hi)) {
        return false;
    }

    // Cut (into layers where it is steep, else in halves) the piece of the
    // largest estimate until the estimates are small enough, then the
    // unresolved piece of the largest bound, at most twelve times in all.
    int splits = 0;
    for (;;) {
        double bound = 0.0;  // the integral is at most this
        for (int j = 0; j < count; ++j) {
            bound += pieces[j].bound;
        }
        if (!(kronrod.hi > 0.0)) {
            // Every node below the doubles: the integral does not matter
            // where its bound is below 2^-60 of the value it joins.
            const Scaled most{dd::of(bound * one_over_pi.hi), exponent};
            if (!is_zero(start) && ratio_of(most, start) <= 0x1p-60) {
                value = start;
                return true;
            }
            return false;
        }
        const Scaled integral{dd::multiply(kronrod, one_over_pi), exponent};
        const Scaled total = subtracted ? difference(start, integral) : sum(start, integral);
        if (is_zero(total)) {
            return false;
        }
        if (subtracted && !(ratio_of(start, total) <= 32.0)) {
            return false;
        }
        const double share = ratio_of(integral, total);  // of the integral in the result
        const double result = kronrod.hi / share;          // the result in units of K
        if (bound <= 0x1p-60 * result) {
            value = total;  // the integral is below 2^-60 of it, whatever K is
            return true;
        }
        // Where a piece's estimate is below 2^-6 of its K, K's error is below
        // 2^-16 of the estimate (measured: at most 2^-19.5 on 1,200 pieces
        // against 40-digit integrals, and smaller as the estimate falls);
        // of any other piece only the estimate itself bounds K's error (and
        // that only where no peak is missed, checked next).
        // Each piece's K must be at least 1/256 of its bound, or the bounds
        // of those whose K is not must sum to below 2^-60 of the result.
        double error = 0.0;
        double unresolved = 0.0;
        int worst = 0;
        int widest = -1;
        for (int j = 0; j < count; ++j) {
            const Piece& piece = pieces[j];
            error += piece.error <= 0x1p-6 * piece.kronrod.hi ? 0x1p-16 * piece.error : piece.error;
            worst = piece.error > pieces[worst].error ? j : worst;
            if (!(piece.kronrod.hi >= piece.bound / 256.0)) {
                unresolved += piece.bound;
                widest = widest < 0 || piece.bound > pieces[widest].bound ? j : widest;
            }
        }
        const bool estimated = error <= 0x1p-57 * result;
        const bool resolved = unresolved <= 0x1p-60 * result;
        if (estimated && resolved) {
            value = total;
            return true;
        }
        if (count == most_pieces || ++splits > 12) {
            return false;
        }
        // The piece is cut into layers where D rises steeply on it, else
        // halved.
        const int chosen = estimated ? widest : worst;  // widest >= 0 where !resolved
        Piece layers[most_pieces / 4];
        int made = cut_into_layers(rule, pieces[chosen], layers,
                                   most_pieces - count + 1 < most_pieces / 4 ? most_pieces - count + 1 : most_pieces / 4);
        if (made == 0) {
            const Piece& whole = pieces[chosen];
            const DoublePair half = dd::scaled(whole.length, 0.5);
            layers[0] = {whole.start, half, {}, 0.0, 0.0};
            layers[1] = {dd::add(whole.start, half), half, {}, 0.0, 0.0};
            made = 2;
        }
        kronrod = dd::subtract(kronrod, pieces[chosen].kronrod);
        for (int j = 0; j < made; ++j) {
            Piece& piece = j == 0 ? pieces[chosen] : pieces[count++];
            piece = layers[j];
            take_piece(rule, piece);
            kronrod = dd::add(kronrod, piece.kronrod);
        }
    }
}

// Phi2(x, y; rho) for finite x, y and |rho| <= 1; *close, where given, is
// set true where the value is within 2^-56 of the exact one before its
// rounding (all but the general method and rho = -1).
Scaled lower_orthant(double x, double y, double rho, bool* close = nullptr)
{
    if ((x < 0.0 ? -x : x) > (y < 0.0 ? -y : y)) {
        const double t = x;
        x = y;
        y = t;
    }
    if (close != nullptr) {
        *close = true;
    }
    if (rho == 1.0) {
        return lower_tail(x < y ? x : y);
    }
    if (rho == 0.0) {
        return product(lower_tail(x), lower_tail(y));
    }
    Scaled value{};
    if (rho != -1.0 && (near_origin(x, y, rho, value) || by_short_rule(x, y, rho, false, value) ||
                        by_short_rule(x, y, rho, true, value))) {
        return value;
    }
    if (close != nullptr) {
        *close = false;
    }
    const Scaled base = degenerate_at_minus_one(x, y);
    if (rho == -1.0) {
        return base;
    }
    return sum(base, plackett_integral(x, y, rho));
}

// A NaN is caught by equality before the ordered comparisons, which would
// raise the invalid flag for a quiet NaN.
bool bad_arguments(double x, double y, double rho)
{
    return !(x == x) || !(y == y) || !(rho == rho) || !(rho >= -1.0 && rho <= 1.0);
}

// Phi2 with infinite limits: true when the value is decided without the
// integral.
bool infinite_limits(double x, double y, Scaled& value)
{
    if (x == -infinity || y == -infinity) {
        value = zero_value;
        return true;
    }
    if (x == infinity) {
        value = lower_tail(y);
        return true;
    }
    if (y == infinity) {
        value = lower_tail(x);
        return true;
    }
    return false;
}

// Limits beyond 2^500 are taken as infinite: Q(2^500) is below 2^-10^300.
double clamped(double x)
{
    if (x > 0x1p500) {
        return infinity;
    }
    return x < -0x1p500 ? -infinity : x;
}

Scaled lower_orthant_value(double x, double y, double rho, bool* close = nullptr)
{
    x = clamped(x);
    y = clamped(y);
    Scaled value{};
    if (infinite_limits(x, y, value)) {
        if (close != nullptr) {
            *close = true;
        }
        return value;
    }
    return lower_orthant(x, y, rho, close);
}

// 1 - Phi2(x, y; rho) = Q(x) + Q(y) - P(X > x, Y > y), at least
// max(Q(x), Q(y)), so the difference keeps its bits.
Scaled complement(double x, double y, double rho)
{
    const Scaled tails = sum(lower_tail(-x), lower_tail(-y));
    return difference(tails, lower_orthant_value(-x, -y, rho));
}

double rounded(DoublePair v) { return v.hi + v.lo; }

// log Phi2: log of the value where it is at most 1/2, or at most 0.7 and
// within 2^-56 (its logarithm's absolute error is then below 2^-56, a
// quarter of a unit of |log| >= 0.357); above, log1p of minus the
// complement, whose own terms keep the digits that 1 - Phi2 would lose.
double log_lower_orthant(double x, double y, double rho)
{
    bool close = false;
    const Scaled value = lower_orthant_value(x, y, rho, &close);
    if (is_zero(value)) {
        return -infinity;
    }
    const double rounded_value = to_double(value);
    if (rounded_value > 0.5 && !(close && rounded_value <= 0.7)) {
        return rounded(log1p_negative(complement(x, y, rho)));
    }
    return rounded(log_of(value));
}

// Phi(t) for a double-double t: Phi(t) + phi(t) dt.
double lower_tail_of(DoublePair t)
{
    if (t.hi > 40.0) {
        return 1.0;  // 1 - Q(40), Q(40) below 2^-1150
    }
    const double value = to_double(lower_tail(t.hi));
    const double density = to_double({one_over_sqrt_2pi, {0.5 * t.hi * t.hi, 0.0}});
    return value + density * t.lo;
}

// P(lo < Z <= lo + width) for any lo (-inf included) and width > 0.
Scaled any_interval(DoublePair lo, DoublePair width)
{
    if (lo.hi == -infinity) {
        return width.hi == infinity ? Scaled{{1.0, 0.0}, {0.0, 0.0}} : lower_tail(width.hi);
    }
    if (width.hi == infinity) {
        return lower_tail(-lo.hi);
    }
    const DoublePair hi = dd::add(lo, width);
    if (lo.hi >= 0.0) {
        return interval_of_width(lo, width);
    }
    if (hi.hi <= 0.0) {
        return interval_of_width(dd::negated(hi), width);
    }
    return sum(interval(0.0, -lo.hi), interval(0.0, hi.hi));
}

// P(a1 < X <= b1, a2 < Y <= b2) as int_{a1}^{b1} phi(t) P(a2 < Y <= b2 | X = t) dt,
// each conditional probability an interval of the normal distribution,
// with its lower end and width as double-doubles.
Scaled rectangle_integral(double a1, double b1, double a2, double b2, double rho)
{
    const double low = a1 > -40.0 ? a1 : -40.0;
    const double high = b1 < 40.0 ? b1 : 40.0;
    if (!(high > low)) {
        return zero_value;
    }
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const DoublePair width = b2 == infinity || a2 == -infinity ? DoublePair{infinity, 0.0}
                                                                : dd::divide(two_sum(b2, -a2), s);
    const DoublePair length = two_sum(high, -low);
    Scaled total = zero_value;
    for (int j = 0; j < tanh_sinh_nodes; ++j) {
        const TanhSinhNode& node = tanh_sinh_rule[j];
        const DoublePair t = j <= tanh_sinh_nodes / 2 ? dd::add(dd::multiply(length, node.from_0), low)
                                                       : dd::add(dd::negated(dd::multiply(length, node.from_1)), high);
        // (a2 - rho t)/s, or from the upper end where a2 = -inf
        const DoublePair lo = a2 == -infinity
                                  ? (b2 == infinity ? DoublePair{-infinity, 0.0}
                                                    : dd::divide(dd::add(dd::multiply(t, -rho), b2), s))
                                  : dd::divide(dd::add(dd::multiply(t, -rho), a2), s);
        const Scaled conditional = a2 == -infinity && b2 != infinity
                                       ? lower_tail(lo.hi)
                                       : any_interval(lo, width);
        const Scaled density{dd::multiply(dd::multiply(length, node.weight), one_over_sqrt_2pi),
                             dd::scaled(dd::multiply(t, t), 0.5)};
        total = sum(total, product(density, conditional));
    }
    return total;
}

Scaled rectangle(double a1, double b1, double a2, double b2, double rho)
{
    if (!(b1 > a1) || !(b2 > a2)) {
        return zero_value;
    }
    // A strip over the whole line in one variable is an interval of the
    // other; a quadrant (an infinite limit in each variable) is an orthant,
    // reflected where its infinite limit is an upper one.  Taken as
    // differences of orthants, these cancel.
    const bool whole1 = a1 == -infinity && b1 == infinity;
    const bool whole2 = a2 == -infinity && b2 == infinity;
    if (whole1 || whole2) {
        const double p = whole1 ? a2 : a1;
        const double q = whole1 ? b2 : b1;
        // any_interval takes the upper end in place of the width below -inf
        const DoublePair width = q == infinity      ? DoublePair{infinity, 0.0}
                                 : p == -infinity ? dd::of(q)
                                                  : two_sum(q, -p);
        return any_interval(dd::of(p), width);
    }
    if ((a1 == -infinity || b1 == infinity) && (a2 == -infinity || b2 == infinity)) {
        const bool upper1 = b1 == infinity;
        const bool upper2 = b2 == infinity;
        return lower_orthant_value(upper1 ? -a1 : b1, upper2 ? -a2 : b2, upper1 == upper2 ? rho : -rho);
    }
    if (a1 == -infinity || b1 == infinity || a2 == -infinity || b2 == infinity) {
        // A half-strip: with the infinite limit's variable first and
        // reflected to (-inf, x], P(X <= x, p < Y <= q) is
        // Phi2(x, q) - Phi2(x, p), or with Y reflected Phi2(x, -p; -r) -
        // Phi2(x, -q; -r): the form whose subtracted orthant is the smaller
        // (the far end's), kept where the two cancel by less than 2^3.
        const bool first_infinite = a1 == -infinity || b1 == infinity;
        const double x = first_infinite ? (b1 == infinity ? -a1 : b1) : (b2 == infinity ? -a2 : b2);
        double p = first_infinite ? a2 : a1;
        double q = first_infinite ? b2 : b1;
        double r = (first_infinite ? b1 == infinity : b2 == infinity) ? -rho : rho;
        if (q > -p) {
            const double t = p;
            p = -q;
            q = -t;
            r = -r;
        }
        const Scaled whole = lower_orthant_value(x, q, r);
        const Scaled half = difference(whole, lower_orthant_value(x, p, r));
        if (!is_zero(half) && to_double(half) >= 0.125 * to_double(whole)) {
            return half;
        }
    }
    if (rho == 1.0 || rho == -1.0 || rho == 0.0) {
        // degenerate or independent: from the orthants (exact there)
        const Scaled plus = sum(lower_orthant_value(b1, b2, rho), lower_orthant_value(a1, a2, rho));
        const Scaled minus = sum(lower_orthant_value(a1, b2, rho), lower_orthant_value(b1, a2, rho));
        return difference(plus, minus);
    }
    const Scaled plus = sum(lower_orthant_value(b1, b2, rho), lower_orthant_value(a1, a2, rho));
    const Scaled minus = sum(lower_orthant_value(a1, b2, rho), lower_orthant_value(b1, a2, rho));
    const Scaled value = difference(plus, minus);
    // The four orthants are each within 2^-53.5: where they cancel by
    // less than 2^3 the difference is within 2^-50 and is kept; a smaller
    // rectangle is integrated directly.
    if (!is_zero(value) && to_double(value) >= 0.125 * to_double(plus)) {
        return value;
    }
    // Integrated over the variable whose interval (within +-40) is the
    // narrower: the conditional probability of the other then changes on a
    // scale at least as wide as the interval (|rho| <= 1).  Over the wider
    // one, a narrow interval of the other makes a bump that the rule's
    // nodes miss (a strip over the whole line came out as 1.57).
    const double width1 = (b1 < 40.0 ? b1 : 40.0) - (a1 > -40.0 ? a1 : -40.0);
    const double width2 = (b2 < 40.0 ? b2 : 40.0) - (a2 > -40.0 ? a2 : -40.0);
    if (width2 < width1) {
        return rectangle_integral(a2, b2, a1, b1, rho);
    }
    return rectangle_integral(a1, b1, a2, b2, rho);
}

}  // namespace

double bivariate_rectangle(double a1, double b1, double a2, double b2, double rho) noexcept
{
    if (bad_arguments(a1, b1, rho) || !(a2 == a2) || !(b2 == b2)) {
        return a1 + b1 + a2 + b2 + rho + std::numeric_limits<double>::quiet_NaN();
    }
    // A rectangle is a double, and a limit beyond +-64 moves it by less than
    // Q(64), below 2^-2900: far under the least subnormal.  As infinities,
    // such limits make quadrants, half-strips and strips; kept finite, a
    // conditional interval from them would lose its bits in its halves
    // (rect(1.5, 2^200, -2^300, -0.5, 0.3) came out four times too large).
    const auto beyond_reach = [](double limit) {
        return limit > 64.0 ? infinity : limit < -64.0 ? -infinity : limit;
    };
    return to_double(rectangle(beyond_reach(a1), beyond_reach(b1), beyond_reach(a2), beyond_reach(b2), rho));
}

namespace {

// The limits where Phi2 is a univariate value: an infinite limit and
// rho = 1, where the result is Phi's own, correctly rounded; false
// elsewhere.  (-inf limits give 0, and log 0 = -inf.)
bool univariate_limit(double x, double y, double rho, bool logarithm, double& result)
{
    x = clamped(x);
    y = clamped(y);
    double t = 0.0;
    if (x == -infinity || y == -infinity) {
        result = logarithm ? -infinity : 0.0;
        return true;
    }
    if (x == infinity) {
        t = y;
    } else if (y == infinity || rho == 1.0) {
        t = rho == 1.0 && y < x ? y : x;
    } else {
        return false;
    }
    result = logarithm ? quorvanta_norm_logcdf(t) : quorvanta_norm_cdf(t);
    return true;
}

// Phi2 or its logarithm: NaN for bad arguments, the univariate limits, or
// the integral.
double lower_orthant_entry(double x, double y, double rho, bool logarithm)
{
    if (bad_arguments(x, y, rho)) {
        return x + y + rho + std::numeric_limits<double>::quiet_NaN();
    }
    double result = 0.0;
    if (univariate_limit(x, y, rho, logarithm, result)) {
        return result;
    }
    return logarithm ? log_lower_orthant(x, y, rho) : to_double(lower_orthant_value(x, y, rho));
}

}  // namespace

double bivariate_lower_orthant(double x, double y, double rho) noexcept
{
    return lower_orthant_entry(x, y, rho, false);
}

bool bivariate_lower_orthant_by_short_rule(double x, double y, double rho, double& value, double& logarithm) noexcept
{
    if ((x < 0.0 ? -x : x) > (y < 0.0 ? -y : y)) {
        const double t = x;
        x = y;
        y = t;
    }
    Scaled v{};
    if (bad_arguments(x, y, rho) || !(x - x == 0.0) || !(y - y == 0.0) || !(rho > -1.0 && rho < 1.0) || rho == 0.0 ||
        near_origin(x, y, rho, v)) {
        return false;
    }
    if (by_short_rule(x, y, rho, false, v) || by_short_rule(x, y, rho, true, v)) {
        value = to_double(v);
        logarithm = is_zero(v) ? -infinity : rounded(log_of(v));
        return true;
    }
    return false;
}

bool bivariate_lower_orthant_by_general_method(double x, double y, double rho, double& value,
                                               double& logarithm) noexcept
{
    if ((x < 0.0 ? -x : x) > (y < 0.0 ? -y : y)) {
        const double t = x;
        x = y;
        y = t;
    }
    if (bad_arguments(x, y, rho) || !(x - x == 0.0) || !(y - y == 0.0) || !(rho > -1.0 && rho < 1.0) || y == 0.0) {
        return false;
    }
    const Scaled v = sum(degenerate_at_minus_one(x, y), plackett_integral(x, y, rho));
    value = to_double(v);
    logarithm = is_zero(v) ? -infinity : rounded(log_of(v));
    return true;
}

double bivariate_upper_orthant(double h, double k, double rho) noexcept
{
    return bivariate_lower_orthant(-h, -k, rho);
}

double log_bivariate_lower_orthant(double x, double y, double rho) noexcept
{
    return lower_orthant_entry(x, y, rho, true);
}

double log_bivariate_upper_orthant(double h, double k, double rho) noexcept
{
    return log_bivariate_lower_orthant(-h, -k, rho);
}

double bivariate_density(double x, double y, double rho) noexcept
{
    if (bad_arguments(x, y, rho)) {
        return x + y + rho + std::numeric_limits<double>::quiet_NaN();
    }
    if (rho == 1.0 || rho == -1.0) {
        // concentrated on a line: 0 off it, unbounded on it
        const bool on_line = rho == 1.0 ? x == y : x == -y;
        return on_line ? infinity : 0.0;
    }
    // The quadratic form is at least max(x^2, y^2) (its minimum over y is
    // x^2, at y = rho x), so beyond 2^27 the exponent is below -2^53, while
    // the scale 1/(2 pi s) is below 2^27 (s >= 2^-26.5 for |rho| < 1): the
    // density is far below the least subnormal, and +0 its correct rounding
    // (infinite limits included).  Returned here, the squares cannot
    // overflow (and raise overflow and invalid).
    if (x > 0x1p27 || x < -0x1p27 || y > 0x1p27 || y < -0x1p27) {
        return 0.0;
    }
    // exp(-(x^2 - 2 rho x y + y^2) / (2 (1 - rho)(1 + rho))) / (2 pi s)
    const DoublePair s2 = dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho));
    // x^2 - 2 rho x y + y^2 as a sum of terms that are never negative, so
    // that nothing cancels: (x - y)^2 + 2 (1 - rho) x y where rho and x y
    // are not negative, (x + y)^2 - 2 (1 + rho) x y where neither is
    // positive, and the form itself otherwise.  (Formed directly, x^2 + y^2
    // and 2 rho x y cancel to 2^-60 of each other where x is next to y and
    // rho to 1, and the density was 1.6 units off.)
    const DoublePair xy = two_prod(x, y);
    DoublePair quadratic{};
    if (rho >= 0.0 && xy.hi >= 0.0) {
        const DoublePair difference = two_sum(x, -y);
        quadratic = dd::add(dd::multiply(difference, difference), dd::scaled(dd::multiply(two_sum(1.0, -rho), xy), 2.0));
    } else if (rho <= 0.0 && xy.hi <= 0.0) {
        const DoublePair total = two_sum(x, y);
        quadratic = dd::add(dd::multiply(total, total), dd::negated(dd::scaled(dd::multiply(two_sum(1.0, rho), xy), 2.0)));
    } else {
        quadratic = dd::add(dd::add(two_prod(x, x), two_prod(y, y)), dd::negated(dd::scaled(dd::multiply(xy, rho), 2.0)));
    }
    const DoublePair exponent = dd::scaled(dd::divide(quadratic, s2), 0.5);
    const DoublePair scale = dd::divide(one_over_2pi, dd::square_root(s2));
    return to_double({scale, exponent});
}

void bivariate_gradient(double x, double y, double rho, double gradient[3]) noexcept
{
    if (bad_arguments(x, y, rho)) {
        const double nan = x + y + rho + std::numeric_limits<double>::quiet_NaN();
        gradient[0] = gradient[1] = gradient[2] = nan;
        return;
    }
    if (rho == 1.0 || rho == -1.0) {
        // d/dx Phi(min(x, y)) or d/dx max(0, Phi(x) + Phi(y) - 1)
        const double px = quorvanta_norm_pdf(x);
        const double py = quorvanta_norm_pdf(y);
        if (rho == 1.0) {
            gradient[0] = x < y ? px : (x == y ? 0.5 * px : 0.0);
            gradient[1] = y < x ? py : (x == y ? 0.5 * py : 0.0);
        } else {
            const bool inside = x + y > 0.0;
            gradient[0] = inside ? px : 0.0;
            gradient[1] = inside ? py : 0.0;
        }
        gradient[2] = bivariate_density(x, y, rho);
        return;
    }
    // d/dx = phi(x) Phi((y - rho x)/s), d/dy likewise, d/drho = phi2.
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const auto conditional = [&s, rho](double a, double b) {
        // Beyond 2^500 as infinite, as the orthants take them: (b - rho a)/s
        // from a larger b could overflow in its halves.
        a = clamped(a);
        b = clamped(b);
        if (a == infinity || a == -infinity) {
            return 0.0;
        }
        if (b == infinity || b == -infinity) {
            return b > 0 ? quorvanta_norm_pdf(a) : 0.0;
        }
        const DoublePair t = dd::divide(dd::add(two_prod(-rho, a), b), s);
        return to_double(product({one_over_sqrt_2pi, dd::scaled(two_prod(a, a), 0.5)},
                                 {{lower_tail_of(t), 0.0}, {0.0, 0.0}}));
    };
    gradient[0] = conditional(x, y);
    gradient[1] = conditional(y, x);
    gradient[2] = bivariate_density(x, y, rho);
}

}  // namespace quorvanta::accurate

extern "C" {

double quorvanta_bvn_cdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::bivariate_lower_orthant(x, y, rho);
}

double quorvanta_bvn_sf(double h, double k, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::bivariate_upper_orthant(h, k, rho);
}

double quorvanta_bvn_logcdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::log_bivariate_lower_orthant(x, y, rho);
}

double quorvanta_bvn_logsf(double h, double k, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::log_bivariate_upper_orthant(h, k, rho);
}

double quorvanta_bvn_rect(double a1, double b1, double a2, double b2, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::bivariate_rectangle(a1, b1, a2, b2, rho);
}

double quorvanta_bvn_pdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::bivariate_density(x, y, rho);
}

void quorvanta_bvn_cdf_gradient(double x, double y, double rho, double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT
{
    quorvanta::accurate::bivariate_gradient(x, y, rho, gradient);
}

}  // extern "C"
