// The bivariate functions next to a degenerate correlation: |rho| next to
// 1 with x -+ y next to 0, the layer where Plackett's integrand is
// singular at the end it would start from (the short rule does not try it
// there, and the general method takes tens of microseconds).
//
// There Phi2 is the integral of the conditional distribution.  For rho < 0
// and c = -rho, Y = -c X + s Z with s = sqrt(1 - rho^2), so
//
//   Phi2(x, y; rho) = int_{-inf}^{x} phi(t) Phi((y + c t) / s) dt
//                   = (s / c) int_{-inf}^{u_x} phi(t(u)) Phi(u) du,
//   t(u) = (s u - y) / c,  u_x = (y + c x) / s,
//
// and for rho > 0, Phi2(x, y; rho) = Phi(x) - Phi2(x, -y; -rho).  In u
// the integrand g is smooth at the scale of 1 wherever s is small: phi(t(u))
// changes at the rate |t| s / c, Phi(u) at the rate of its Mills ratio,
// and log g, the sum of two concave functions, has curvature between
// -(1 + (s/c)^2) and 0, so it has one peak and no feature narrower than 1.
//
// The layer: |rho| within 2^-11 of 1, |u_x| <= 6, limits within 2^20 and
// x != -+y (which the short rule takes in one smooth piece).  The integral
// is taken down from u_x by the 21-point Kronrod rule, each node in
// double-double (the exponent's differences from its value at u_x as
// products, Phi(u) as F exp(-u^2/2) within 2^-70, the exponential within
// 2^-64), on pieces over which log g changes by about 8 (the first, at
// most 2.5 long) or 24 (the others, at most 3), until what is left below
// the lowest piece is below 2^-60 of the sum:
//
//   int_{-inf}^{v} g  <=  (s / c) max_{t <= t(v)} phi(t) int_{-inf}^{v} Phi
//                     <=  (s / c) max_{t <= t(v)} phi(t) phi(v) / (1 + v^2)   (v < 0).
//
// The result is accepted by the short rule's certificate
// (bivariate_short_rule.cpp): the error estimates |G - K| of the embedded
// 10-point Gauss rule, counted at 2^-16 where they are below 2^-6 of K,
// sum to at most 2^-57 of the result, and a subtraction cancels by less
// than 32; no peak can fall between nodes spaced below 0.25.  The value
// is then within 2^-56 before its rounding, as the short rule's.
// Against the general method on 18,000 draws of the layer, and against
// 50-digit references, every value and logarithm is within a unit.
#include "bivariate_scaled.h"
#include "bivariate_nodes.h"

namespace quorvanta::accurate::bivariate {

namespace {

constexpr int most_conditional_pieces = 16;

}  // namespace

bool by_conditional_integral(double x, double y, double rho, Scaled& value, int lanes)
{
    const double size = rho < 0.0 ? -rho : rho;
    const double magnitude = (x < 0.0 ? -x : x) > (y < 0.0 ? -y : y) ? (x < 0.0 ? -x : x) : (y < 0.0 ? -y : y);
    // x = -+y itself is the short rule's, in one smooth piece from the end.
    if (!(size >= 1.0 - 0x1p-11 && size < 1.0) || !(magnitude <= 0x1p20) || x == (rho < 0.0 ? -y : y)) {
        return false;
    }
    const TakeConditional take = node_copies(lanes).conditional;
    if (take == nullptr) {
        return false;
    }
    Conditional rule{};
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    const double other = rho > 0.0 ? -y : y;
    rule.x = x;
    rule.slope = dd::divide(s, dd::of(size));
    rule.u_x = dd::divide(dd::add(two_prod(size, x), other), s);
    if (!(rule.u_x.hi >= -6.0 && rule.u_x.hi <= 6.0)) {
        return false;  // x -+ y not next to 0: the short rule's ground
    }
    rule.base = dd::scaled(two_prod(x, x), 0.5);
    if (rule.u_x.hi <= 0.0) {
        rule.base = dd::add(rule.base, half_square(rule.u_x));
    }
    const double s_over_c = rule.slope.hi;

    // The pieces, from u_x down, until the rest is negligible.
    struct Sums {
        DoublePair kronrod;
        double error;
    } pieces[most_conditional_pieces];
    int count = 0;
    DoublePair total = dd::of(0.0);
    DoublePair w = dd::of(0.0);
    double u = rule.u_x.hi;
    double t = x;
    for (;;) {
        if (count == most_conditional_pieces) {
            return false;
        }
        // log Phi(u) falls at the rate of about |u| below 0, and hardly
        // changes above.  The first piece, where most of the integral is,
        // changes by at most 8 and is at most 2.5 long; the others, far
        // below the peak, by 24 and 3.  (On the benchmark's case the first
        // piece's estimate is 2^-34 of K at a length of 4, too coarse to
        // certify, and 2^-44 at 3, within a factor 10 of the limit.)
        const double rate = (u < 0.0 ? -u : 0.0) + (t < 0.0 ? -t : t) * s_over_c + 1.0;
        const double change = count == 0 ? 8.0 : 24.0;
        const double longest = count == 0 ? 2.5 : 3.0;
        const double length = change / rate < longest ? change / rate : longest;
        Sums& piece = pieces[count++];
        if (!take(rule, w, dd::of(length), piece.kronrod, piece.error)) {
            return false;
        }
        total = dd::add(total, piece.kronrod);
        w = dd::add(w, length);
        u = rule.u_x.hi - w.hi;
        t = x - s_over_c * w.hi;
        if (u < -1.0 && total.hi > 0.0) {
            // log of the rest's bound over the sum, both in units of
            // (s / c) exp(-base) / sqrt(2 pi), with a margin of 1 for the
            // roundings of the doubles here.
            const double phi_t = t < 0.0 ? 0.5 * t * t : 0.0;
            const double rest = rule.base.hi - phi_t - 0.5 * u * u - 0.9189385332046727 -
                                log_parts(1.0 + u * u).hi - log_parts(total.hi).hi;
            if (rest < -60.0 * 0.6931471805599453 - 1.0) {
                break;
            }
        }
    }

    // The integral, (s / c) exp(-base) total / sqrt(2 pi).
    const DoublePair scale = dd::multiply(rule.slope, one_over_sqrt_2pi);
    const Scaled integral{dd::multiply(total, scale), rule.base};
    Scaled result = integral;
    if (rho > 0.0) {
        const Scaled start = lower_tail(x);
        result = difference(start, integral);
        if (is_zero(result) || !(ratio_of(start, result) <= 32.0)) {
            return false;
        }
    }
    if (is_zero(result)) {
        return false;
    }
    // The certificate, in units of the Kronrod sum.
    const double in_units = total.hi / ratio_of(integral, result);
    double error = 0.0;
    for (int j = 0; j < count; ++j) {
        error += pieces[j].error <= 0x1p-6 * pieces[j].kronrod.hi ? 0x1p-16 * pieces[j].error : pieces[j].error;
    }
    if (!(error <= 0x1p-57 * in_units)) {
        return false;
    }
    value = result;
    return true;
}

}  // namespace quorvanta::accurate::bivariate
