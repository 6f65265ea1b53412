// The bivariate normal distribution, accurate family: the lower orthant
// Phi2(x, y; rho) = P(X <= x, Y <= y), the upper orthant P(X > h, Y > k),
// their logarithms, the density and the gradient of Phi2, for standard
// normal X and Y with correlation rho, with full relative accuracy in the
// tails.
//
// The lower orthant comes from one of three methods: the short rule on
// Plackett's identity (bivariate_short_rule.cpp) and, next to |rho| = 1
// with x -+ y next to 0, the conditional integral
// (bivariate_conditional.cpp), each of which certifies its own result, and
// the general method on Plackett's identity (bivariate_general.cpp), which
// takes every call they give back; their values and the univariate pieces
// are in bivariate_scaled.h.  This file holds the entry points: the
// orthants, their logarithms, rectangles, the density and the gradient.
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

#include "bivariate_scaled.h"

namespace quorvanta::accurate {
using namespace bivariate;

namespace bivariate {

// Swaps x and y where that makes |x| <= |y| (Phi2 is symmetric in them),
// as the methods take them.
void order_by_magnitude(double& x, double& y)
{
    if ((x < 0.0 ? -x : x) > (y < 0.0 ? -y : y)) {
        const double t = x;
        x = y;
        y = t;
    }
}

// Phi2(x, y; rho) for finite x, y and |rho| <= 1; *close, where given, is
// set true where the value is within 2^-56 of the exact one before its
// rounding (all but the general method and rho = -1).
Scaled lower_orthant(double x, double y, double rho, bool* close)
{
    order_by_magnitude(x, y);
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
    if (rho != -1.0 && (near_origin(x, y, rho, value) || by_conditional_integral(x, y, rho, value) ||
                        by_short_rule_either(x, y, rho, value))) {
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

Scaled lower_orthant_value(double x, double y, double rho, bool* close)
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

// phi2(x, y; rho) as m exp(-A), for |x|, |y| <= 2^27 and |rho| < 1.
Scaled density_value(double x, double y, double rho)
{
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
    return {scale, exponent};
}

}  // namespace bivariate

namespace {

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

// Whether Phi2(x, y; rho) is certainly below 2^-1076, where it rounds to
// 0, from bounds that cost a few operations: Phi2 <= min(Phi(x), Phi(y)),
// and for rho <= 0 Phi2 <= Phi(x) Phi(y) (Phi2 grows with rho, Slepian);
// for t <= -1, log Phi(t) < -t^2/2 - log sqrt(2 pi) (Q(z) < phi(z)/z).
// The margin of 1 in the exponent covers every rounding of the test.
bool certainly_underflows(double x, double y, double rho)
{
    const double low = x < y ? x : y;
    const double high = x < y ? y : x;
    const double log_sqrt_2pi = 0.9189385332046727;
    const double limit = -746.0;  // log 2^-1076 = -745.8
    if (low <= -1.0 && -0.5 * low * low - log_sqrt_2pi < limit) {
        return true;
    }
    if (rho <= 0.0 && high <= -1.0 && -0.5 * (low * low + high * high) - 2.0 * log_sqrt_2pi < limit) {
        return true;
    }
    // X + Y is normal with variance 2 (1 + rho), and the orthant lies in X + Y
    // <= x + y = s: below 2^-1076 where s < 0 and s^2 / (2 (1 + rho)) / 2 +
    // log sqrt(2 pi) > 746 (rho next to -1 with x + y not next to 0; the
    // margin, 0.2 in the exponent, is far above the roundings here).
    const double s = x + y;
    return s < 0.0 && s * s > 2.0 * (-limit - log_sqrt_2pi) * (2.0 + 2.0 * rho);
}

// Phi2 or its logarithm: NaN for bad arguments, the univariate limits, 0
// where the value certainly underflows, or the integral.
double lower_orthant_entry(double x, double y, double rho, bool logarithm)
{
    if (bad_arguments(x, y, rho)) {
        return x + y + rho + std::numeric_limits<double>::quiet_NaN();
    }
    double result = 0.0;
    if (univariate_limit(x, y, rho, logarithm, result)) {
        return result;
    }
    if (!logarithm && certainly_underflows(x, y, rho)) {
        return 0.0;
    }
    return logarithm ? log_lower_orthant(x, y, rho) : to_double(lower_orthant_value(x, y, rho));
}

}  // namespace

double bivariate_lower_orthant(double x, double y, double rho) noexcept
{
    return lower_orthant_entry(x, y, rho, false);
}

namespace {

// For the test hooks below: whether one method alone may be asked, finite
// limits (ordered as the methods take them) and |rho| < 1; and a value with
// its rounded logarithm.
bool method_applies(double& x, double& y, double rho)
{
    order_by_magnitude(x, y);
    return !bad_arguments(x, y, rho) && x - x == 0.0 && y - y == 0.0 && rho > -1.0 && rho < 1.0;
}

bool with_logarithm(const Scaled& v, double& value, double& logarithm)
{
    value = to_double(v);
    logarithm = is_zero(v) ? -infinity : rounded(log_of(v));
    return true;
}

}  // namespace

bool bivariate_lower_orthant_by_short_rule(double x, double y, double rho, double& value, double& logarithm) noexcept
{
    return bivariate_lower_orthant_by_short_rule_in_lanes(0, x, y, rho, value, logarithm);
}

bool bivariate_lower_orthant_by_short_rule_in_lanes(int lanes, double x, double y, double rho, double& value,
                                                    double& logarithm) noexcept
{
    Scaled v{};
    if (!method_applies(x, y, rho) || rho == 0.0 || near_origin(x, y, rho, v)) {
        return false;
    }
    return by_short_rule_either(x, y, rho, v, lanes) && with_logarithm(v, value, logarithm);
}

bool bivariate_lower_orthant_by_conditional_integral(double x, double y, double rho, double& value,
                                                     double& logarithm) noexcept
{
    return bivariate_lower_orthant_by_conditional_integral_in_lanes(0, x, y, rho, value, logarithm);
}

bool bivariate_lower_orthant_by_conditional_integral_in_lanes(int lanes, double x, double y, double rho,
                                                              double& value, double& logarithm) noexcept
{
    Scaled v{};
    return method_applies(x, y, rho) && !near_origin(x, y, rho, v) && by_conditional_integral(x, y, rho, v, lanes) &&
           with_logarithm(v, value, logarithm);
}

bool bivariate_lower_orthant_by_general_method(double x, double y, double rho, double& value,
                                               double& logarithm) noexcept
{
    return method_applies(x, y, rho) && y != 0.0 &&
           with_logarithm(sum(degenerate_at_minus_one(x, y), plackett_integral(x, y, rho)), value, logarithm);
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
    return to_double(density_value(x, y, rho));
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


}  // extern "C"
