// The library's computations in their straightforward form, one statement
// per step of the method, kept as the reference that the optimised core
// must match bit for bit (tests/optimised_equality_test.cpp).  Same
// arithmetic, same math functions; only the structure differs.
#include <cmath>
#include <cstdint>

#include "math_functions.h"
#include "straightforward.h"

namespace straightforward {

double alnorm(double x, std::int32_t upper) noexcept
{
    // Fold the sign into the selector.  1 - upper exchanges 0 and 1 and maps
    // every other selector to one that is again neither; it wraps around in
    // 32 bits, so it is done in unsigned arithmetic.  A NaN and -0.0 are not
    // below zero and keep the selector as given.
    double z = x;
    std::int32_t selector = upper;
    if (x < 0.0) {
        z = -x;
        selector = static_cast<std::int32_t>(1u - static_cast<std::uint32_t>(upper));
    }

    // Only the upper tail is computed past the lower-tail cut-off, and
    // nothing past the upper-tail cut-off.  NaN and +inf fail both tests.
    double tail = 0.0;
    if (z <= 5.0 || (selector == 1 && z <= 12.5)) {
        const double y = (z * 0.5) * z;
        if (z <= 1.28) {
            double t = 48.6959930692 / (y + 5.92885724438);
            t = 29.8213557808 / ((y + 2.62433121679) + t);
            t = (0.399903438504 * y) / ((y + 5.75885480458) - t);
            tail = 0.5 - z * (0.398942280444 - t);
        } else {
            // y lies in (0.8192, 78.125] here, so exp neither overflows nor
            // underflows, and every divisor below stays above 1.75.
            const double g = quorvanta::math::exp(-y);
            double t = 30.789933034 / (z + 3.99019417011);
            t = 15.1508972451 / ((z + 0.742380924027) + t);
            t = 5.29330324926 / ((z + 4.8385912808) - t);
            t = 1.98615381364 / ((z - 0.151679116635) + t);
            t = 1.00000615302 / ((z + 0.000398064794) + t);
            tail = (0.398942280385 * g) / ((z - 3.8052e-08) + t);
        }
    }

    return selector == 0 ? 1.0 - tail : tail;
}

double tterm(double running_sum, double w, double a, double g, double c) noexcept
{
    double sum = running_sum;

    // Zero slope (either sign of zero): the term vanishes.  A NaN slope is
    // not zero and goes on, to come out as NaN.
    if (a == 0.0) {
        return sum;
    }

    // Unit slope: closed form, w is not needed.
    if (std::fabs(a) == 1.0) {
        const double t = ((a * g) * (1.0 - g)) * 0.5;
        return sum - t;
    }

    // Reflection of a slope beyond +-1; the series value then enters the sum
    // with a plus sign instead of a minus.
    bool reflected = false;
    if (std::fabs(a) > 1.0) {
        w = w * a;
        const double g2 = alnorm(w, 0);
        a = 1.0 / a;
        // From a = -inf the new slope is -0.0, which is not below zero.
        if (a < 0.0) {
            sum = sum + 0.5;
        }
        sum = (g * g2) + (sum - (g + g2) * 0.5);
        reflected = true;
    }

    // Series set-up.  Past q = 87 the exponential factor is taken as zero
    // (exp would be below 1.7e-38 there); an overflowed or NaN q goes the
    // same way and then poisons the first series step, as it must.
    const double q = (w * w) * 0.5;
    const double a2 = a * a;
    double e = 0.0;
    double v = 1.0;
    if (q < 87.0) {
        e = quorvanta::math::exp(-q);
        v = 1.0 - e;
    }
    double series = v;
    const double tolerance = std::fabs(c / a);

    // The tests are written as differences against zero, the way the method
    // defines them; with subnormals kept this decides as v > tolerance and
    // |term| > tolerance would, and a NaN difference ends the loop.
    if (v - tolerance > 0.0) {
        double f = e * q;  // e q^(j+1) / (j+1)!
        double k = 1.0;    // (-a^2)^j
        double l = 1.0;    // j, held as a double
        double h = v;      // H_j
        for (;;) {
            h = h - f;
            const double n = l + 1.0;
            // Once a factor is negligible it is set to zero and stays there;
            // this keeps the loop out of subnormal arithmetic.
            if (std::fabs(f) <= 1e-15) {
                f = 0.0;
            } else {
                f = f * (q / n);
            }
            if (a2 <= 1e-15) {
                k = 0.0;
            } else {
                k = (-k) * a2;
            }
            const double term = (k * h) / (l + n);  // l + n is exactly 2j + 1
            series = series + term;
            if (!(std::fabs(term) - tolerance > 0.0)) {
                break;
            }
            l = n;
        }
    }

    const double t = (quorvanta::math::atan(a) - a * series) / 6.283185307179587;
    return reflected ? sum + t : sum - t;
}

namespace {

// The tolerance of the T series: pi divided by ten nine times over, each
// quotient rounded.  This is one unit in the last place below pi / 1e9
// formed with a single division, and the method defines this one.
constexpr double series_tolerance()
{
    double c = 3.1415926535897936;
    for (int i = 0; i < 9; ++i) {
        c = c / 10.0;
    }
    return c;
}
static_assert(series_tolerance() == 3.1415926535897923e-09,
              "series tolerance is 0x3E2AFC6F70213BE3");

// Probabilities a little outside [0, 1] come from the roundings of the
// terms; a NaN and -0.0 pass unchanged.
double clamp_probability(double p)
{
    if (p < 0.0) {
        return 0.0;
    }
    if (p > 1.0) {
        return 1.0;
    }
    return p;
}

}  // namespace

double bivnor(double h, double k, double r) noexcept
{
    // Both half tails first, whatever r turns out to be.
    const double uh = 0.5 * alnorm(h, 1);
    const double uk = 0.5 * alnorm(k, 1);

    // Independence: the scalings by 0.5 and 4.0 are exact, so this is
    // Q(h) * Q(k) to the bit.
    if (r == 0.0) {
        return clamp_probability((4.0 * uh) * uk);
    }

    // |r| > 1, infinities included (r * r overflows to +inf), is reported in
    // the value and not clamped.
    const double d = 1.0 - r * r;
    if (d < 0.0) {
        return -1.0;
    }

    // d is exactly zero only for r = +1 and r = -1.
    if (d == 0.0) {
        if (r < 0.0) {
            if (h + k < 0.0) {
                return clamp_probability(((uh + uk) + (uh + uk)) - 1.0);
            }
            return 0.0;  // also for a NaN h + k
        }
        if (h - k < 0.0) {
            return clamp_probability(uk + uk);
        }
        return clamp_probability(uh + uh);  // also for a NaN h - k
    }

    // General path; a NaN r arrives here with a NaN d.
    const double s = quorvanta::math::sqrt(d);
    const double c = series_tolerance();

    if (h == 0.0) {
        if (k == 0.0) {
            return clamp_probability((quorvanta::math::atan(r / s) / 6.283185307179587) + 0.25);
        }
        const double sum = tterm(uk, -k, ((h / k) - r) / s, uk + uk, c);
        return clamp_probability(sum);
    }

    // The sign tests look at the rounded product, as the method does: when
    // h k underflows to zero the sum starts at the half tail of h alone.  A
    // NaN product (an infinite limit times a zero one) counts as non-zero.
    double sum = uh;
    const double p = h * k;
    if (p < 0.0) {
        sum = sum - 0.5;
    }
    if (p != 0.0) {
        sum = sum + uk;
    }
    sum = tterm(sum, -h, ((k / h) - r) / s, uh + uh, c);
    if (k == 0.0) {
        return clamp_probability(sum);
    }
    sum = tterm(sum, -k, ((h / k) - r) / s, uk + uk, c);
    return clamp_probability(sum);
}

}  // namespace straightforward
