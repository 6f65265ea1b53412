// The bivariate functions' general method: the lower orthant for every
// finite limit and |rho| < 1, which the short rule gives its calls to where
// it cannot certify its own.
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
#include "bivariate_scaled.h"

namespace quorvanta::accurate::bivariate {

namespace {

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

}  // namespace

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

namespace {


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

}  // namespace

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

}  // namespace quorvanta::accurate::bivariate
