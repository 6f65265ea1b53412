// The logarithms of the normal densities, accurate family: log phi(x),
// correctly rounded, and log phi2(x, y; rho), within 1 unit in the last
// place; both finite wherever the density underflows and its logarithm is
// a double.
//
// Method.  log phi(x) = -(x^2/2 + log sqrt(2 pi)): x (x/2) = s + s' exactly
// (two_prod; x/2 is exact but for subnormal x, whose square is far below
// the constant's last place), and the two terms, of one sign, summed in
// double-double with the constant to 2^-107: within 2^-104 of the value,
// which is rounded when every value within 2^-100 of it rounds alike (an
// exact sum is never a midpoint: the constant is transcendental).  Where
// the test does not decide, the same sum in 192-bit wide precision is
// rounded (within 2^-180; decided at 2^-151).  From |x| = 2^53 on, x^2/2 is
// a multiple of 2 and the constant only breaks a tie, which is done
// directly.  Beyond |x| = 1.9e154 the value is below -1.8e308: -inf.
//
// log phi2(x, y; rho) = log(1 / (2 pi s)) - E, s = sqrt(1 - rho^2), E =
// (x^2 - 2 rho x y + y^2) / (2 s^2): both as the density forms them (E a
// sum of terms that are never negative, within 2^-100), the first's log
// from the family's log (within 2^-67.8 relative) as a double-double.  Their
// difference is rounded when decided within its bound, 2^-66 |log| + 2^-98
// E; elsewhere (the two near each other, where the value is near 0) the
// whole is formed in wide precision: x^2, x y, y^2 and s^2 exactly, the
// quotient and the logarithm within 2^-175.  Limits beyond 2^500 are
// scaled by 2^-600 for the form, whose value is then the result's whole
// magnitude (the logarithm of the scale is below 2^-900 of it).  rho = +-1
// gives +inf on the line x = +-y and -inf off it.
#include "quorvanta_accurate.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "accurate.h"
#include "double_double.h"
#include "extended_arithmetic.h"
#include "bivariate_scaled.h"
#include "normal_wide.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {
namespace {

using quorvanta::extended::DoublePair;
using quorvanta::extended::fast_two_sum;
using quorvanta::extended::two_prod;
using quorvanta::extended::two_sum;

constexpr double infinity = std::numeric_limits<double>::infinity();
// log sqrt(2 pi) and log(2 pi) as double-doubles (to 2^-107).
constexpr DoublePair log_sqrt_2pi{0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};

// The double nearest to hi + lo when every value within error of it rounds
// the same way.
bool round_decided(DoublePair value, double error, double& result)
{
    double rounded = 0.0;
    if (value.hi > 0.0) {
        if (!quorvanta::extended::round_if_decided(value.hi, value.lo, error, rounded)) {
            return false;
        }
        result = rounded;
        return true;
    }
    if (value.hi < 0.0) {
        if (!quorvanta::extended::round_if_decided(-value.hi, -value.lo, error, rounded)) {
            return false;
        }
        result = -rounded;
        return true;
    }
    return false;
}

constexpr std::uint64_t rounding_margin = 1ull << 40;  // 2^-151 of the significand

double round_wide(const Wide& value)
{
    bool decided = false;
    return to_double(value, rounding_margin, decided);
}

inline double magnitude(double x) { return x < 0.0 ? -x : x; }

}  // namespace

double log_normal_density(double x) noexcept
{
    if (x != x) {
        return x + x;
    }
    const double z = magnitude(x);
    if (z > 1.8961503816218355e154) {
        return -infinity;  // x^2/2 beyond the largest double
    }
    const DoublePair half_square = two_prod(z, 0.5 * z);
    if (z >= 0x1p53) {
        // x^2/2 = s + s' is a multiple of 2 here, so log sqrt(2 pi) < 1
        // decides nothing but a tie: the value rounds to s, or to the next
        // double up where s' is exactly half a unit of s.  (Neither the
        // double-double sum nor the 192-bit one, beyond 2^96, holds the
        // constant beside such a square, and both gave the tie to even.)
        const double s = half_square.hi;
        const double half_unit = quorvanta::extended::power_of_two(
            static_cast<int>(quorvanta::extended::bits_of(s) >> 52) - 1023 - 53);
        return -(half_square.lo == half_unit ? quorvanta::extended::from_bits(quorvanta::extended::bits_of(s) + 1) : s);
    }
    const DoublePair sum = two_sum(half_square.hi, log_sqrt_2pi.hi);
    const DoublePair value = fast_two_sum(sum.hi, sum.lo + (half_square.lo + log_sqrt_2pi.lo));
    double result = 0.0;
    if (round_decided(value, value.hi * 0x1p-100, result)) {
        return -result;
    }
    const Wide w = to_wide(z);
    return round_wide(negated(scaled(w * w, -1) + wide_log_sqrt_2pi()));
}

double log_bivariate_density(double x, double y, double rho) noexcept
{
    if (x != x || y != y || rho != rho || !(rho >= -1.0 && rho <= 1.0)) {
        return x + y + rho + std::numeric_limits<double>::quiet_NaN();
    }
    if (rho == 1.0 || rho == -1.0) {
        const bool on_line = rho == 1.0 ? x == y : x == -y;
        return on_line ? infinity : -infinity;
    }
    if (magnitude(x) == infinity || magnitude(y) == infinity) {
        return -infinity;
    }
    // Limits beyond 2^500: the form of x 2^-600 and y 2^-600, times 2^1200.
    const bool far = magnitude(x) > 0x1p500 || magnitude(y) > 0x1p500;
    const double scale_down = far ? 0x1p-600 : 1.0;
    const double u = x * scale_down, v = y * scale_down;

    // phi2 = (1 / (2 pi s)) exp(-E) as the density forms it.
    const bivariate::Scaled density = bivariate::density_value(u, v, rho);
    const DoublePair exponent = density.a;
    if (far) {
        // -E 2^1200 alone: rounded, or -inf beyond the largest double.
        return -((((exponent.hi + exponent.lo) * 0x1p400) * 0x1p400) * 0x1p400);
    }
    // log(1 / (2 pi s)) from the family's log (2^-67.8).
    const DoublePair log_scale = dd::add(log_parts(density.m.hi), density.m.lo / density.m.hi);
    const DoublePair value = dd::subtract(log_scale, exponent);
    const double error = (magnitude(log_scale.hi) + 2.0) * 0x1p-66 + exponent.hi * 0x1p-98;
    double result = 0.0;
    if (round_decided(value, error, result)) {
        return result;
    }
    // Wide: s^2 = (1 - rho)(1 + rho) and the form from exact squares.
    const Wide wx = to_wide(x), wy = to_wide(y), wr = to_wide(rho);
    const Wide one = to_wide(1.0);
    const Wide ws2 = (one - wr) * (one + wr);
    const Wide form = wx * wx + wy * wy - scaled(wr * (wx * wy), 1);
    const Wide log_2pi_wide = scaled(wide_log_sqrt_2pi(), 1);
    const Wide wide_value = negated(log_2pi_wide + scaled(wide_log(ws2), -1) + scaled(form / ws2, -1));
    return round_wide(wide_value);
}

}  // namespace quorvanta::accurate

extern "C" {

double quorvanta_norm_logpdf(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::log_normal_density(x); }
double quorvanta_bvn_logpdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT
{
    return quorvanta::accurate::log_bivariate_density(x, y, rho);
}
}
