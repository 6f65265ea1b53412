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
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "method_steps.h"

namespace {

// Owen's series for |a| < 1 as a running sum S that starts at V = 1 - E:
// iteration j (j = 1, 2, ...) forms
//   H <- H - F,  F <- F q/(j+1),  K <- (-K) a^2,  M = K H / (2j + 1),  S <- S + M
// and stops after the first M with |M| <= tolerance.  F and K are set to 0
// once they are negligible (|F| <= 1e-15, a^2 <= 1e-15) and stay 0.
// (-K) a^2 is computed as K (-a^2), the same product.
//
// The method writes its two tests as differences against zero, V - tau > 0
// and |M| - tau > 0.  With subnormals kept (the default environment) a
// difference of doubles is zero only when they are equal, so these decide
// exactly as V > tau and |M| > tau, which are cheaper; a NaN fails both.

Series start_series(double v, double e, double q, double a2, double tolerance)
{
    return Series{v, e * q, 1.0, 1.0, v, q, -a2, tolerance, a2 <= quorvanta::method::negligible};
}

bool series_runs(const Series& s) { return s.sum > s.tolerance; }

// One T term split in two: what does not depend on the running sum (the
// regime, the reflection's tails, the series and its T value), and folding
// that into the sum.  Two terms can be prepared together and folded one
// after the other.
//
// Only the members a term's kind uses are set; the rest stay unwritten, as
// zeroing the whole record on every call costs more than the term itself
// in the simplest regimes.
struct Term {
    enum Kind { zero_slope, unit_slope, series, reflected } kind = zero_slope;
    double slope;      // series and reflected: the slope after the reflection
    double t;          // unit slope: the closed form; otherwise the T value
    double atan_slope; // series and reflected
    double g, g2;      // reflected: the lower tails at w and at w a
    Series state;      // the series, while it is still to be run (sum 0 otherwise)
    bool runs = false; // whether its loop is entered
};

// Whether the term's value comes from a series (after a reflection or not).
bool has_series(const Term& term) { return term.kind == Term::series || term.kind == Term::reflected; }

// A term is prepared in two steps: its kind, the reflection and atan of the
// slope first, then the series set-up.  Two terms prepared together take
// the first step for both before the second, so that the second term's
// reflection (a normal tail, the longest dependent chain of a call) starts
// while the first term's exponential is still being computed.
//
// w becomes the abscissa after the reflection.  known is an exponential
// factor computed before, by the normal tail of the term's limit; the
// reflection's own normal tail replaces it when it computes one.  Either is
// used only for a q equal to its y, so whichever is left there is right.
Term classify(double& w, double a, double g, TailExponential& known)
{
    Term term;
    // Zero slope (either sign of zero): the term vanishes.  A NaN slope is
    // not zero and goes on, to come out as NaN.
    if (a == 0.0) {
        term.kind = Term::zero_slope;
        return term;
    }
    // Unit slope: closed form, w is not needed.
    if (std::fabs(a) == 1.0) {
        term.kind = Term::unit_slope;
        term.t = ((a * g) * (1.0 - g)) * 0.5;
        return term;
    }
    // Reflection of a slope beyond +-1; the series value then enters the sum
    // with a plus sign instead of a minus.
    term.kind = Term::series;
    if (std::fabs(a) > 1.0) {
        w = w * a;
        term.g = g;
        term.g2 = normal_tail(w, 0, known);
        a = 1.0 / a;
        term.kind = Term::reflected;
    }
    term.slope = a;
    // Needed only with the series sum, but taken here: ahead of the series
    // loop it runs while the loop does, and not after the loop's exit.
    term.atan_slope = quorvanta::math::atan(a);
    return term;
}

// Series set-up.  Past q = 87 the exponential factor is taken as zero (exp
// would be below 1.7e-38 there); an overflowed or NaN q goes the same way
// and then poisons the first series step, as it must.
//
// A normal tail of this abscissa in its tail range has computed exp(-y)
// with y = (|w| 0.5) |w|, the same double as q = (w w) 0.5 (halving is
// exact), so exp(-q) is taken from it when the two are equal.
void set_up_series(Term& term, double w, double c, const TailExponential& known)
{
    if (!has_series(term)) {
        return;
    }
    const double a = term.slope;
    const double q = (w * w) * 0.5;
    const double a2 = a * a;
    double e = 0.0;
    double v = 1.0;
    if (q < quorvanta::method::exponent_limit) {
        e = q == known.y ? known.value : quorvanta::math::exp(-q);
        v = 1.0 - e;
    }
    term.state = start_series(v, e, q, a2, std::fabs(c / a));
    term.runs = series_runs(term.state);
}

// The T value from the series sum S.
void complete(Term& term, double series)
{
    if (has_series(term)) {
        term.t = (term.atan_slope - term.slope * series) / 6.283185307179587;
    }
}

double fold(double sum, const Term& term)
{
    switch (term.kind) {
    case Term::zero_slope:
        return sum;
    case Term::unit_slope:
    case Term::series:
        return sum - term.t;
    case Term::reflected:
        // From a = -inf the new slope is -0.0, which is not below zero.  The
        // sign goes either way as often, so the sum is chosen, not branched
        // to.
        sum = quorvanta::extended::choose(term.slope < 0.0, sum + 0.5, sum);
        sum = (term.g * term.g2) + (sum - (term.g + term.g2) * 0.5);
        return sum + term.t;
    }
    return sum;
}

}  // namespace

double tterm(double running_sum, double w, double a, double g, double c, const TailExponential& known) noexcept
{
    TailExponential factor = known;
    Term term = classify(w, a, g, factor);
    set_up_series(term, w, c, factor);
    if (has_series(term)) {
        complete(term, term.runs ? finish_series(term.state) : term.state.sum);
    }
    return fold(running_sum, term);
}

double tterm_pair(double running_sum, double w1, double a1, double g1, double w2, double a2, double g2, double c,
                  const TailExponential& known1, const TailExponential& known2) noexcept
{
    TailExponential factor1 = known1;
    TailExponential factor2 = known2;
    Term first = classify(w1, a1, g1, factor1);
    Term second = classify(w2, a2, g2, factor2);
    set_up_series(first, w1, c, factor1);
    set_up_series(second, w2, c, factor2);
    double first_series = first.state.sum;
    double second_series = second.state.sum;
    if (first.runs && second.runs) {
        finish_two_series(first.state, second.state, first_series, second_series);
    } else if (first.runs) {
        first_series = finish_series(first.state);
    } else if (second.runs) {
        second_series = finish_series(second.state);
    }
    complete(first, first_series);
    complete(second, second_series);
    return fold(fold(running_sum, first), second);
}
