// Owen's T function, accurate family:
//   T(h, a) = (1/2 pi) int_0^a exp(-h^2 (1 + x^2)/2) / (1 + x^2) dx,
// within 1 unit in the last place in relative terms for every double h and
// a, tails included, and log |T(h, a)|, finite wherever T is not 0 but
// underflows (T(40, 0.5) is about 1e-350).
//
// Symmetry.  T is even in h and odd in a: T(h, a) = sign(a) T(|h|, |a|).
// T(h, 0) = 0, T(h, inf) = Q(|h|)/2, T(inf, a) = 0.
//
// Method, h >= 0 and 0 < a <= 1.  With x = a u,
//   T(h, a) = exp(-h^2/2) (a / 2 pi) K(a h, a),
//   K(c, b) = int_0^1 exp(-c^2 u^2/2) / (1 + b^2 u^2) du,
// a Gaussian in u of width 1/c times a factor whose poles u = +-i/b lie at
// least 1 from [0, 1].  Past u = 10/c the Gaussian is below e^-50 and the
// rest of the integral below 2^-74 of K, so K is integrated over [0,
// min(1, 10/c)], in at most three pieces over which c u grows by at most
// 3.5, each by the 21-point Kronrod rule.  On such a piece the rule's error
// is below 2^-69 of K: the Gaussian is entire and of modest growth, the
// factor's poles lie outside the Bernstein ellipse of parameter 4.6 of all
// of [0, 1], and the error measured with the rule's own nodes and weights
// against mpmath is 2^-74 for the Gaussian alone on any piece, 2^-69.7 for
// the product at c = 3.5, b = 1 on [0, 1].  Every node is taken in
// double-double arithmetic, the exponential within 2^-66.5: K is within
// 2^-64 relative.
//
// Method, a > 1.  Owen's identity, for h >= 0,
//   T(h, a) = (Phi(h) Q(a h) + Phi(a h) Q(h))/2 - T(a h, 1/a),
// where T(a h, 1/a) = exp(-(a h)^2/2) (b / 2 pi) K(h, b), b = 1/a (a
// double-double), so the same kernel takes it with the Gaussian's scale h
// exact.  The subtraction loses at most one bit: T(a h, 1/a) <= T(a h, 1)
// <= T(h, 1) <= T(h, a), so the first term is at most twice the result.
// a h is a double-double, and Q(a h) is formed from it to 2^-70: Q(z) =
// F(z) exp(-z^2/2) with F from z's high part, moved to first order by its
// low part, and z^2 exact.
//
// Values are kept as m exp(-A) (double-double m and A), so nothing
// underflows before the result is rounded once: the value is within 2^-60
// relative before that rounding, the logarithm within 2^-60 of |log T| >=
// log 4.  Beyond h = 1.9e154, h^2/2 overflows: T is 0 there, its
// logarithm -inf.
#include "quorvanta_accurate.h"

#include <cmath>
#include <limits>

#include "accurate.h"
#include "bivariate_scaled.h"
#include "double_double.h"
#include "extended_arithmetic.h"

namespace quorvanta::accurate {
namespace {

using bivariate::Scaled;
using bivariate::half_square;
using bivariate::lower_tail;
using bivariate::upper_tail;
using bivariate::zero_value;
using quorvanta::extended::DoublePair;
using quorvanta::extended::two_prod;
namespace dd = quorvanta::accurate::dd;

constexpr double infinity = std::numeric_limits<double>::infinity();
// The Gaussian's reach in the kernel, and the most it grows over a piece.
constexpr double gaussian_reach = 10.0;
constexpr double piece_growth = 3.5;

// K(c, b) for c >= 0 (a double-double, its square formed from it) and
// 0 < b <= 1: as above, within 2^-64 relative.
DoublePair kernel(DoublePair c, DoublePair b)
{
    // The end of the range of integration, and the number of pieces.
    double end = 1.0;
    int pieces = 1;
    if (c.hi > piece_growth) {
        end = c.hi > gaussian_reach ? gaussian_reach / c.hi : 1.0;
        pieces = static_cast<int>(std::ceil(c.hi * end / piece_growth));
    }
    const double width = end / pieces;
    const DoublePair b_squared = dd::multiply(b, b);
    DoublePair total = dd::of(0.0);
    for (int piece = 0; piece < pieces; ++piece) {
        const double start = width * piece;
        DoublePair sum = dd::of(0.0);
        for (const bivariate::KronrodNode& node : bivariate::kronrod_rule) {
            // u = start + width t as a double-double: the node where the
            // weights were computed for it (u's rounding would move the
            // Gaussian by up to 2^-46 relative at c u = 10).
            const DoublePair u = dd::add(two_prod(width, node.node), start);
            const DoublePair cu = dd::multiply(c, u);
            const DoublePair gaussian = bivariate::exp_negative(dd::scaled(dd::multiply(cu, cu), 0.5));
            const DoublePair factor = dd::add(dd::multiply(b_squared, dd::multiply(u, u)), 1.0);
            const DoublePair value = dd::divide(gaussian, factor);
            sum = dd::add(sum, dd::multiply(value, DoublePair{node.weight_hi, node.weight_lo}));
        }
        total = dd::add(total, sum);
    }
    return dd::multiply(total, width);
}

// Q(z)/2 for z >= 0: T(z, inf), and T(h, a) where a h overflows.
Scaled half_upper_tail(DoublePair z)
{
    Scaled half = upper_tail(z);
    half.m = dd::scaled(half.m, 0.5);
    return half;
}

// T(h, a) for h >= 0, 0 < a, both finite: the method above.
Scaled owen_t_value(double h, double a)
{
    const DoublePair exact_h = dd::of(h);
    const DoublePair ah = two_prod(a, h);
    if (a <= 1.0) {
        const DoublePair exponent = half_square(exact_h);
        if (!(exponent.hi < infinity)) {
            return zero_value;
        }
        const DoublePair integral = kernel(ah, dd::of(a));
        if (a < 0x1p-900) {
            // As (a 2^1000 ...) exp(-(A + 1000 ln 2)), so that a subnormal
            // product keeps its bits until the one rounding at the end.
            return {dd::multiply(dd::multiply(integral, bivariate::one_over_2pi), a * 0x1p1000),
                    dd::add(exponent, dd::multiply(bivariate::ln2, 1000.0))};
        }
        return {dd::multiply(dd::multiply(integral, bivariate::one_over_2pi), a), exponent};
    }
    const DoublePair b = dd::divide(dd::of(1.0), dd::of(a));
    if (!(ah.hi < infinity)) {
        // Q(a h) = 0, Phi(a h) = 1 and T(a h, 1/a) = 0.
        return half_upper_tail(exact_h);
    }
    const Scaled q_h = upper_tail(exact_h);
    const Scaled q_ah = upper_tail(ah);
    const Scaled both =
        bivariate::sum(bivariate::product(lower_tail(exact_h), q_ah), bivariate::product(lower_tail(ah), q_h));
    const Scaled first{dd::scaled(both.m, 0.5), both.a};
    const DoublePair exponent = half_square(ah);
    if (!(exponent.hi < infinity)) {
        return first;
    }
    const Scaled reflected{dd::multiply(dd::multiply(kernel(exact_h, b), bivariate::one_over_2pi), b), exponent};
    return bivariate::difference(first, reflected);
}

// T(|h|, |a|) as a value, for every argument but NaN and a = 0.
Scaled owen_t_magnitude(double h, double a)
{
    h = std::fabs(h);
    a = std::fabs(a);
    if (h == infinity) {
        return zero_value;
    }
    if (a == infinity) {
        return half_upper_tail(dd::of(h));
    }
    return owen_t_value(h, a);
}

}  // namespace

double owens_t(double h, double a) noexcept
{
    if (std::isnan(h) || std::isnan(a)) {
        return h + a;
    }
    if (a == 0.0) {
        return a;  // +-0, a's sign
    }
    const double magnitude = bivariate::to_double(owen_t_magnitude(h, a));
    return a < 0.0 ? -magnitude : magnitude;
}

double log_owens_t(double h, double a) noexcept
{
    if (std::isnan(h) || std::isnan(a)) {
        return h + a;
    }
    if (a == 0.0) {
        return -infinity;
    }
    const Scaled value = owen_t_magnitude(h, a);
    if (bivariate::is_zero(value)) {
        return -infinity;
    }
    const DoublePair log = bivariate::log_of(value);
    return log.hi + log.lo;
}

}  // namespace quorvanta::accurate

double quorvanta_owens_t(double h, double a) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::owens_t(h, a);
}

double quorvanta_owens_t_log(double h, double a) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::log_owens_t(h, a);
}
