// alnorm: tail areas of the standard normal distribution.
//
// Method (Hill's AS 66, Applied Statistics 1973).  The sign of x is folded
// into the tail selector so that only the upper tail of z = |x| is ever
// approximated.  Up to the branch point 1.28 that tail is 0.5 minus z times
// a continued fraction in y = z^2/2; above it, a constant times exp(-y)
// divided by a continued fraction in z.  Both fractions are evaluated in
// their nested form, innermost first, one rounded operation at a time
// (method_steps.h, where the lanes of the batch kernel take them too).
// Beyond 5 the lower tail is taken as exactly 1.0, and beyond 12.5 the
// upper tail as exactly 0.0.
//
// Accuracy: over 0 <= z <= 12.5 the upper tail is within 5e-12 absolutely
// and 5e-11 relatively of the exact value.  The two approximations do not
// join exactly at 1.28 (a step of about 1.4e-12), and the lower-tail cut-off
// makes a step of about 2.9e-7 at 5.  Results from the central range depend
// on nothing but IEEE 754 arithmetic; results from the tail range carry the
// rounding of exp.
#include <cmath>
#include <cstdint>

#include "core.h"
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "method_steps.h"

using namespace quorvanta::method;

double normal_tail(double x, std::int32_t upper, TailExponential& factor) noexcept
{
    // Fold the sign into the selector.  1 - upper exchanges 0 and 1 and maps
    // every other selector to one that is again neither; it wraps around in
    // 32 bits, so it is done in unsigned arithmetic.  A NaN and -0.0 are not
    // below zero and keep the selector as given.  z = |x| is -x for x < 0
    // and x otherwise, but for the sign of a NaN or of a zero, neither of
    // which shows in the result.
    const double z = std::fabs(x);
    const std::uint32_t flipped = 1u - static_cast<std::uint32_t>(upper);
    const std::int32_t selector = x < 0.0 ? static_cast<std::int32_t>(flipped) : upper;

    // Only the upper tail is computed past the lower-tail cut-off, and
    // nothing past the upper-tail cut-off.  NaN and +inf fail both tests.
    double tail = 0.0;
    if (z <= lower_cut_off || (selector == 1 && z <= upper_cut_off)) {
        const double y = (z * 0.5) * z;
        if (z <= central_limit) {
            tail = central_tail(z, y);
        } else {
            // y lies in (0.8192, 78.125] here, so exp neither overflows nor
            // underflows, and every divisor below stays above 1.75.  The
            // continued fraction does not need exp(-y) until its last step
            // and is written first, so that the two overlap.
            const double denominator = far_denominator(z);
            const double g = quorvanta::math::exp(-y);
            factor = TailExponential{y, g};
            tail = far_tail(g, denominator);
        }
    }

    // The selector is 0 for about half the limits of bivnor (the negative
    // ones), so the complement is chosen without a branch.
    return quorvanta::extended::choose(selector == 0, 1.0 - tail, tail);
}

extern "C" double alnorm(double x, std::int32_t upper) noexcept
{
    TailExponential unused;
    return normal_tail(x, upper, unused);
}
