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

namespace {

// Two doubles side by side.  Each lane is an ordinary IEEE 754 double, so an
// operation on a pair gives in each lane exactly what the same operation on
// the lane alone gives; pairs let two independent divisions share one
// instruction (divpd on x86-64), which halves their cost.
typedef double pair __attribute__((vector_size(16)));

// Owen's series for |a| < 1, as a running sum S that starts at V = 1 - E:
// iteration j (j = 1, 2, ...) forms
//   H <- H - F,  F <- F q/(j+1),  K <- (-K) a^2,  M = K H / (2j + 1),  S <- S + M
// and stops after the first M with |M| <= tolerance.  F and K are set to 0
// once they are negligible (|F| <= 1e-15, a^2 <= 1e-15) and stay 0.
//
// The iterations are taken two at a time.  Their quotients q/(j+1) depend on
// j alone and their terms K H / (2j + 1) on values two multiplications away,
// so each pair of divisions is one paired division off the chains; what
// remains on the chains is one multiplication of F, one subtraction from H,
// one multiplication of K and one addition to S per iteration.  (-K) a^2 is
// computed as K (-a^2), the same product.  Once F is 0, H no longer changes
// and an iteration is just K, a division and an addition: the long series of
// slopes next to +-1 run there.  Every operation is the one the loop above
// defines, in its order; only the second iteration of a pair is formed
// before the first has been tested, and discarded when the first stops.
double owen_series(double v, double e, double q, double a2, double tolerance)
{
    double sum = v;
    // The method writes its two tests as differences against zero, V - tau > 0
    // and |M| - tau > 0.  With subnormals kept (the default environment) a
    // difference of doubles is zero only when they are equal, so these decide
    // exactly as V > tau and |M| > tau, which are cheaper; a NaN fails both.
    if (!(v > tolerance)) {
        return sum;
    }
    const double negated_a2 = -a2;
    const bool slope_negligible = a2 <= 1e-15;
    double f = e * q;  // e q^(j+1) / (j+1)!
    double k = 1.0;    // (-a^2)^j
    double l = 1.0;    // j, held as a double
    double h = v;      // H_j

    // While F is in play.
    while (!(f == 0.0)) {
        const double n1 = l + 1.0;
        const double n2 = n1 + 1.0;
        const pair ratios = pair{q, q} / pair{n1, n2};

        const double h1 = h - f;
        const double f1 = std::fabs(f) <= 1e-15 ? 0.0 : f * ratios[0];
        const double k1 = slope_negligible ? 0.0 : k * negated_a2;
        const double h2 = h1 - f1;
        const double f2 = std::fabs(f1) <= 1e-15 ? 0.0 : f1 * ratios[1];
        const double k2 = slope_negligible ? 0.0 : k1 * negated_a2;
        const pair terms = pair{k1 * h1, k2 * h2} / pair{l + n1, n1 + n2};  // l + n is exactly 2j + 1

        sum = sum + terms[0];
        if (!(std::fabs(terms[0]) > tolerance)) {
            return sum;
        }
        sum = sum + terms[1];
        if (!(std::fabs(terms[1]) > tolerance)) {
            return sum;
        }
        f = f2;
        h = h2;
        k = k2;
        l = n2;
    }

    // F is 0: H - F is H itself from here on.  This is where the long series
    // of slopes next to +-1 run, so four iterations are taken at a time, with
    // two paired divisions and divisors that step by 8; the loop then holds
    // little beyond the two chains it cannot avoid, K and the sum.
    const pair hh = {h, h};
    const pair step = {8.0, 8.0};
    pair first_divisors = pair{l, l + 1.0} + pair{l + 1.0, l + 2.0};  // 2j + 1, 2j + 3
    pair second_divisors = first_divisors + pair{4.0, 4.0};           // 2j + 5, 2j + 7
    for (;;) {
        const double k1 = slope_negligible ? 0.0 : k * negated_a2;
        const double k2 = slope_negligible ? 0.0 : k1 * negated_a2;
        const double k3 = slope_negligible ? 0.0 : k2 * negated_a2;
        const double k4 = slope_negligible ? 0.0 : k3 * negated_a2;
        const pair first = (pair{k1, k2} * hh) / first_divisors;
        const pair second = (pair{k3, k4} * hh) / second_divisors;

        const double terms[4] = {first[0], first[1], second[0], second[1]};
        for (double term : terms) {
            sum = sum + term;
            if (!(std::fabs(term) > tolerance)) {
                return sum;
            }
        }
        k = k4;
        first_divisors = first_divisors + step;
        second_divisors = second_divisors + step;
    }
}

}  // namespace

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
    const double series = owen_series(v, e, q, a2, std::fabs(c / a));

    const double t = (quorvanta::math::atan(a) - a * series) / 6.283185307179587;
    return reflected ? sum + t : sum - t;
}
