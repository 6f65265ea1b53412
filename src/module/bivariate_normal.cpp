// bivnor: the upper-orthant probability P(X > h, Y > k) of two standard
// normal variates with correlation r.
//
// Method (Donnelly, ACM Algorithm 462).  With Q the upper normal tail and T
// Owen's function,
//   P = Q(h)/2 + Q(k)/2 - T(h, a_h) - T(k, a_k) - [h k < 0]/2,
//   a_h = (k/h - r) / sqrt(1 - r^2),  a_k = (h/k - r) / sqrt(1 - r^2),
// where a zero limit contributes no T term and no half tail of its own.  T
// is even in its first argument; each term is evaluated at the negated
// limit.  r = 0, r = +-1 and h = k = 0 have closed forms; |r| > 1 gives the
// error value -1.0.  The sum is accumulated in one running double, the term
// for h first, and clamped to [0, 1] at the end.
//
// Accuracy: for limits within +-5 and |r| <= 0.9999 within about 1e-9 of
// the exact probability, except where a normal tail past the cut-off at 5
// enters (up to about 3e-7).  The constants pi and 2 pi are one unit in the
// last place above the doubles nearest to them; the method defines them so.
#include "core.h"
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "method_steps.h"

namespace {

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

// The half tails uh = Q(h)/2 and uk = Q(k)/2, with the exponential factors
// their normal tails computed, which serve the T terms at the same
// abscissas.
struct HalfTails {
    double uh, uk;
    TailExponential eh, ek;
};

HalfTails half_tails(double h, double k)
{
    HalfTails tails;
    tails.uh = 0.5 * normal_tail(h, 1, tails.eh);
    tails.uk = 0.5 * normal_tail(k, 1, tails.ek);
    return tails;
}

// The running sum before the T terms (h not zero).  The sign tests look at
// the rounded product, as the method does: when h k underflows to zero the
// sum starts at the half tail of h alone.  A NaN product (an infinite limit
// times a zero one) counts as non-zero.  Subtracting +0.0 leaves every
// double as it is, -0.0 included, so the sign test chooses the operand
// instead of a branch (limits of opposite signs are as common as not).
double starting_sum(double uh, double uk, double h, double k)
{
    double sum = uh;
    const double p = h * k;
    sum = sum - quorvanta::extended::choose(p < 0.0, 0.5, 0.0);
    if (p != 0.0) {
        sum = sum + uk;
    }
    return sum;
}

// r = 0 and |r| >= 1 (d <= 0), from the half tails.
double closed_form(double uh, double uk, double h, double k, double r, double d)
{
    // Independence: the scalings by 0.5 and 4.0 are exact, so this is
    // Q(h) * Q(k) to the bit.
    if (r == 0.0) {
        return clamp_probability((4.0 * uh) * uk);
    }
    // |r| > 1, infinities included (r * r overflows to +inf), is reported in
    // the value and not clamped.
    if (d < 0.0) {
        return -1.0;
    }
    // d is exactly zero here: r = +1 or r = -1.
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

}  // namespace

extern "C" double bivnor(double h, double k, double r) noexcept
{
    // Both half tails are computed on every path, whatever r turns out to
    // be.
    const double d = 1.0 - r * r;
    if (r == 0.0 || d <= 0.0) {
        const HalfTails t = half_tails(h, k);
        return closed_form(t.uh, t.uk, h, k, r, d);
    }

    // General path; a NaN r arrives here with a NaN d.
    const double s = quorvanta::math::sqrt(d);
    // Folded by the compiler, whatever its floating-point options: clang
    // takes the core's (no unsafe math) as strict exception semantics and
    // would otherwise run the nine divisions in every call, under the
    // caller's rounding mode.
    constexpr double c = quorvanta::method::series_tolerance();

    if (h == 0.0 || k == 0.0) {
        const HalfTails t = half_tails(h, k);
        if (h == 0.0) {
            if (k == 0.0) {
                return clamp_probability((quorvanta::math::atan(r / s) / 6.283185307179587) + 0.25);
            }
            return clamp_probability(tterm(t.uk, -k, ((h / k) - r) / s, t.uk + t.uk, c, t.ek));
        }
        // k is zero: the term for h alone.
        return clamp_probability(
            tterm(starting_sum(t.uh, t.uk, h, k), -h, ((k / h) - r) / s, t.uh + t.uh, c, t.eh));
    }

    // Two terms, the one for h first.  Their slopes do not depend on the
    // half tails and are formed before them: the longest chain of a call
    // starts there (a reflection's normal tail, then its series), and it
    // then overlaps the computation of the tails instead of waiting for it.
    // Neither T value depends on the running sum, only their folding into it
    // does, so the two are computed together and folded in that order.
    const double a_h = ((k / h) - r) / s;
    const double a_k = ((h / k) - r) / s;
    const HalfTails t = half_tails(h, k);
    return clamp_probability(tterm_pair(starting_sum(t.uh, t.uk, h, k), -h, a_h, t.uh + t.uh, -k, a_k,
                                        t.uk + t.uk, c, t.eh, t.ek));
}
