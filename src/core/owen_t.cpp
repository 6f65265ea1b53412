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
#include "lanes.h"
#include "math_functions.h"

namespace {

// Two doubles side by side (lanes.h): pairs let two independent divisions
// share one instruction (divpd on x86-64), which halves their cost.
using pair = quorvanta::lanes::Width<2>::Vector;
using lanes = quorvanta::lanes::Width<2>::Mask;

pair select(lanes mask, pair if_set, pair if_clear) { return quorvanta::lanes::select(mask, if_set, if_clear); }

pair magnitude(pair x) { return quorvanta::lanes::magnitude<pair, lanes>(x); }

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
    return Series{v, e * q, 1.0, 1.0, v, q, -a2, tolerance, a2 <= 1e-15};
}

bool series_runs(const Series& s) { return s.sum > s.tolerance; }

}  // namespace

// Runs a series from its current state to its end and returns S.
//
// The iterations are taken two at a time.  Their quotients q/(j+1) depend on
// j alone and their terms K H / (2j + 1) on values two multiplications away,
// so each pair of divisions is one paired division off the chains; what
// remains on the chains is one multiplication of F, one subtraction from H,
// one multiplication of K and one addition to S per iteration.  Once F is 0,
// H no longer changes and an iteration is just K, a division and an
// addition: the long series of slopes next to +-1 run there.  Every
// operation is the one the method defines, in its order; only the later
// iterations of a group are formed before the earlier ones have been
// tested, and discarded when those stop.
double finish_series(Series s) noexcept
{
    double sum = s.sum, f = s.f, k = s.k, l = s.l, h = s.h;
    const double q = s.q, negated_a2 = s.negated_a2, tolerance = s.tolerance;
    const bool slope_negligible = s.slope_negligible;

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

    // F is 0: H - F is H itself from here on, and the terms no longer grow
    // in magnitude: |K| a^2 <= |K| as a^2 <= 1, and each rounding keeps
    // that order, as does the division by a larger 2j + 1.  So when the
    // last term of a group is above the tolerance, all of them are (a NaN
    // is above nothing), and the group is summed without testing the
    // others.  Groups are of eight iterations, with four paired divisions;
    // the loop then holds little beyond the two chains it cannot avoid, K
    // and the sum.
    //
    // A negligible slope makes K, and so every term from here on, zero: the
    // first of them ends the series.
    if (slope_negligible) {
        return sum + (0.0 * h) / (l + (l + 1.0));
    }
    const pair hh = {h, h};
    const pair step = {8.0, 8.0};
    pair first_divisors = pair{l, l + 1.0} + pair{l + 1.0, l + 2.0};  // 2j + 1, 2j + 3
    pair second_divisors = first_divisors + pair{4.0, 4.0};           // 2j + 5, 2j + 7
    // Four iterations: their terms in two pairs, with K and the divisors
    // moved past them.
    auto next_four = [&](pair& first, pair& second) {
        const double k1 = k * negated_a2;
        const double k2 = k1 * negated_a2;
        const double k3 = k2 * negated_a2;
        const double k4 = k3 * negated_a2;
        first = (pair{k1, k2} * hh) / first_divisors;
        second = (pair{k3, k4} * hh) / second_divisors;
        first_divisors = first_divisors + step;
        second_divisors = second_divisors + step;
        k = k4;
    };
    for (;;) {
        pair m12, m34, m56, m78;
        next_four(m12, m34);
        next_four(m56, m78);

        const double terms[8] = {m12[0], m12[1], m34[0], m34[1], m56[0], m56[1], m78[0], m78[1]};
        if (std::fabs(terms[7]) > tolerance) {
            for (double term : terms) {
                sum = sum + term;
            }
        } else {
            for (double term : terms) {
                sum = sum + term;
                if (!(std::fabs(term) > tolerance)) {
                    return sum;
                }
            }
        }
    }
}

namespace {

// Runs two series side by side, one in each lane, until both have stopped;
// the sums come back in sum_a and sum_b.  A lane that has stopped adds
// nothing more: its terms are masked to +0, and x + +0 is x for every x
// but -0.  A sum starts above the tolerance, and only rounding downwards
// can bring it to -0 (an exact zero of opposite addends), where -0 + +0 is
// -0 again.  Running the shorter series on masked costs nothing in the
// paired operations and saves a second loop exit: the exits depend on the
// terms and are mispredicted about half the time.
//
// Most series of a call end within a few iterations.  One still going after
// the first sixteen is likely to be long (a slope next to +-1, a large
// abscissa), and one iteration per step would leave it far slower than the
// single loop's groups of eight: from there on a lane that is left alone
// is handed back to that loop, in the state it has reached.
void finish_two_series(const Series& a, const Series& b, double& sum_a, double& sum_b)
{
    pair sum = {a.sum, b.sum}, f = {a.f, b.f}, k = {a.k, b.k}, h = {a.h, b.h};
    const pair q = {a.q, b.q}, negated_a2 = {a.negated_a2, b.negated_a2}, tolerance = {a.tolerance, b.tolerance};
    const lanes slope_negligible = {a.slope_negligible ? -1LL : 0LL, b.slope_negligible ? -1LL : 0LL};
    const pair zero = {0.0, 0.0};
    const pair f_guard = {1e-15, 1e-15};
    double l = 1.0;
    lanes going_on = {-1LL, -1LL};
    // One iteration of both lanes.
    auto step = [&]() {
        h = h - f;
        const double n = l + 1.0;
        const pair ratio = q / pair{n, n};
        f = select(magnitude(f) <= f_guard, zero, f * ratio);
        k = select(slope_negligible, zero, k * negated_a2);
        const pair term = (k * h) / pair{l + n, l + n};
        sum = sum + (pair)((lanes)term & going_on);
        going_on = going_on & (magnitude(term) > tolerance);
        l = n;
    };
    for (int i = 0; i < 16; ++i) {
        step();
        if ((going_on[0] | going_on[1]) == 0) {
            sum_a = sum[0];
            sum_b = sum[1];
            return;
        }
    }
    do {
        step();
    } while ((going_on[0] & going_on[1]) != 0);
    // At most one lane is still going: the single loop finishes it.
    auto rest_of = [&](int lane, const Series& s) {
        return going_on[lane] == 0 ? sum[lane]
                                   : finish_series(Series{sum[lane], f[lane], k[lane], l, h[lane], s.q, s.negated_a2,
                                                          s.tolerance, s.slope_negligible});
    };
    sum_a = rest_of(0, a);
    sum_b = rest_of(1, b);
}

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
    if (q < 87.0) {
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
