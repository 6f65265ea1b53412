// tterm: one Owen T term of the bivariate normal probability.
//
//   T(w, a) = 1/(2 pi) * integral from 0 to a of
//             exp(-w^2 (1 + x^2) / 2) / (1 + x^2) dx
//
// Method.  a = 0 adds nothing and |a| = 1 has the closed form
// +-Phi(w) (1 - Phi(w)) / 2.  A slope beyond +-1 is moved to 1/a by the
// reflection
//   T(w, a) = (Phi(w) + Phi(aw)) / 2 - Phi(w) Phi(aw) - T(aw, 1/a) - [a < 0]/2,
// whose terms are folded into the running sum one rounding at a time.  What
// is left, |a| < 1, is Owen's series
//   T(w, a) = (atan a - a * sum_j (-a^2)^j H_j / (2j + 1)) / (2 pi),
//   H_j = 1 - exp(-q) * sum_{i <= j} q^i / i!,   q = w^2 / 2,
// summed until a term falls to the tolerance c / |a|.  Tiny factors of the
// series are set to zero rather than carried into subnormal range.
//
// Accuracy: the truncated series is within about c of T; the running sum
// carries the roundings of exp, atan and of the normal tail.  The 2 pi
// constant is one unit in the last place above the double nearest 2 pi, as
// the method defines it.
#include <cmath>

#include "core.h"
#include "math_functions.h"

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
