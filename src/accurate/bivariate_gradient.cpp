// The gradients of the bivariate normal distribution, accurate family: of
// Phi2(x, y; rho) in (x, y, rho), and of the logarithms of Phi2 and of the
// upper orthant, whose components are ratios that a likelihood needs far
// into the tails, finite where the probability itself underflows.
//
// Method.  d Phi2/dx = phi(x) Phi((y - rho x)/s), d Phi2/dy likewise, and
// d Phi2/d rho = phi2(x, y; rho) (Plackett's identity), s = sqrt(1 - rho^2).
// The argument of Phi is formed in double-double (rounded to a double it
// would move Phi by up to |t|^2 2^-53 relative in its lower tail) and
// Phi(t + t') = Phi(t) (1 + t' phi(t)/Phi(t)) to 2^-100.  Every factor is
// kept as m exp(-A), as the orthants are, so that the logarithms' gradient
// d log Phi2 = (d Phi2) / Phi2 is formed as one ratio of such values, the
// exponents subtracted before any exponential: finite wherever its value
// is a double (at x = -40, y = 0 it is about 40, where Phi2 is 1e-350).
//
// Accuracy.  Phi of a double within 2^-72, its correction 2^-100, phi's
// exponent exact, phi2 within 2^-100; Phi2 within 2^-53.5 (2^-56 where the
// short rule gave it); the ratio's exponential 2^-64.  Each component of
// the gradients of the logarithms is within 2 units in the last place (0.5
// from the rounding, below 1.2 from the rest); of the gradient of Phi2
// within 2.
//
// The limits: at rho = +-1 the degenerate distributions' gradients (the
// derivative in rho is +inf on their line, 0 off it); where the probability
// is 0 (a limit of -inf, or outside the degenerate support) the gradient of
// its logarithm is NaN; NaN or |rho| > 1 gives NaN.
#include "quorvanta_accurate.h"

#include <cstdint>
#include <limits>

#include "bivariate_scaled.h"

namespace quorvanta::accurate {
using namespace bivariate;
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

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

// phi(a) as m exp(-A).
Scaled normal_density_value(double a) { return {one_over_sqrt_2pi, dd::scaled(two_prod(a, a), 0.5)}; }

// Phi(t) for a double-double t as m exp(-A): Phi(t) (1 + t' phi(t)/Phi(t)),
// the ratio phi/Phi in doubles (its error is below 2^-50 of a correction
// below 2^-50).
Scaled lower_tail_value(DoublePair t)
{
    const Scaled value = lower_tail(t.hi);
    if (t.lo == 0.0 || is_zero(value)) {
        return value;
    }
    const Scaled density = normal_density_value(t.hi);
    const Scaled ratio{dd::divide(density.m, value.m), dd::subtract(density.a, value.a)};
    return product(value, {dd::of(1.0 + t.lo * to_double(ratio)), {0.0, 0.0}});
}

// d Phi2 / da at (a, b): phi(a) Phi((b - rho a)/s), the limits clamped.
Scaled partial_value(double a, double b, double rho, DoublePair s)
{
    a = clamped(a);
    b = clamped(b);
    if (a == infinity || a == -infinity || b == -infinity) {
        return zero_value;
    }
    if (b == infinity) {
        return normal_density_value(a);
    }
    const DoublePair t = dd::divide(dd::add(two_prod(-rho, a), b), s);
    return product(normal_density_value(a), lower_tail_value(t));
}

// The gradient of Phi2 at (x, y; rho) as m exp(-A) values, and Phi2 itself,
// for arguments that are not NaN and |rho| <= 1.
void gradient_values(double x, double y, double rho, Scaled parts[3], Scaled& value)
{
    if (rho == 1.0 || rho == -1.0) {
        // Phi(min(x, y)), or P(-y < X <= x) = max(0, Phi(x) + Phi(y) - 1).
        const Scaled px = normal_density_value(x), py = normal_density_value(y);
        const Scaled half{{0.5, 0.0}, {0.0, 0.0}};
        if (rho == 1.0) {
            parts[0] = x < y ? px : (x == y ? product(px, half) : zero_value);
            parts[1] = y < x ? py : (x == y ? product(py, half) : zero_value);
            value = lower_tail(x < y ? x : y);
        } else {
            const bool inside = x + y > 0.0;
            parts[0] = inside ? px : zero_value;
            parts[1] = inside ? py : zero_value;
            const double a = clamped(x), b = clamped(y);
            value = (a < 0 ? -a : a) <= (b < 0 ? -b : b) ? lower_orthant_value(a, b, rho)
                                                         : lower_orthant_value(b, a, rho);
        }
        const bool on_line = rho == 1.0 ? x == y : x == -y;
        parts[2] = on_line ? Scaled{{infinity, 0.0}, {0.0, 0.0}} : zero_value;
        return;
    }
    const DoublePair s = dd::square_root(dd::multiply(two_sum(1.0, -rho), two_sum(1.0, rho)));
    parts[0] = partial_value(x, y, rho, s);
    parts[1] = partial_value(y, x, rho, s);
    const double cx = clamped(x), cy = clamped(y);
    const bool infinite = cx == infinity || cx == -infinity || cy == infinity || cy == -infinity;
    parts[2] = infinite ? zero_value : density_value(cx, cy, rho);
    value = lower_orthant_value(x, y, rho);
}

// p / q as a double, for m exp(-A) values with q > 0.
double ratio(const Scaled& p, const Scaled& q)
{
    if (is_zero(p)) {
        return 0.0;
    }
    if (p.m.hi == infinity) {
        return infinity;
    }
    return to_double({dd::divide(p.m, q.m), dd::subtract(p.a, q.a)});
}

void log_gradient(double x, double y, double rho, double sign, double gradient[3])
{
    Scaled parts[3], value{};
    gradient_values(x, y, rho, parts, value);
    if (is_zero(value)) {
        gradient[0] = gradient[1] = gradient[2] = nan;
        return;
    }
    gradient[0] = sign * ratio(parts[0], value);
    gradient[1] = sign * ratio(parts[1], value);
    gradient[2] = ratio(parts[2], value);
}

}  // namespace

void bivariate_gradient(double x, double y, double rho, double gradient[3]) noexcept
{
    if (bad_arguments(x, y, rho)) {
        const double nan_of_arguments = x + y + rho + nan;
        gradient[0] = gradient[1] = gradient[2] = nan_of_arguments;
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
        return to_double(product(normal_density_value(a), {{lower_tail_of(t), 0.0}, {0.0, 0.0}}));
    };
    gradient[0] = conditional(x, y);
    gradient[1] = conditional(y, x);
    gradient[2] = bivariate_density(x, y, rho);
}

void log_bivariate_gradient(double x, double y, double rho, double gradient[3]) noexcept
{
    if (bad_arguments(x, y, rho)) {
        const double nan_of_arguments = x + y + rho + nan;
        gradient[0] = gradient[1] = gradient[2] = nan_of_arguments;
        return;
    }
    log_gradient(x, y, rho, 1.0, gradient);
}

void log_bivariate_upper_gradient(double h, double k, double rho, double gradient[3]) noexcept
{
    if (bad_arguments(h, k, rho)) {
        const double nan_of_arguments = h + k + rho + nan;
        gradient[0] = gradient[1] = gradient[2] = nan_of_arguments;
        return;
    }
    // P(X > h, Y > k) = Phi2(-h, -k): d/dh = -(d Phi2/dx)(-h, -k), and
    // d/drho = phi2(-h, -k) = phi2(h, k).
    log_gradient(-h, -k, rho, -1.0, gradient);
}

}  // namespace quorvanta::accurate

extern "C" {

void quorvanta_bvn_cdf_gradient(double x, double y, double rho, double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT
{
    quorvanta::accurate::bivariate_gradient(x, y, rho, gradient);
}
void quorvanta_bvn_logcdf_gradient(double x, double y, double rho, double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT
{
    quorvanta::accurate::log_bivariate_gradient(x, y, rho, gradient);
}
void quorvanta_bvn_logsf_gradient(double h, double k, double rho, double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT
{
    quorvanta::accurate::log_bivariate_upper_gradient(h, k, rho, gradient);
}
}
