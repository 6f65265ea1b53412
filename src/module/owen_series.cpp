// The loops of Owen's series (owen_t.cpp defines the series and its
// iteration): the one-case loop, which takes its iterations in groups, and
// two series side by side in the two lanes of a vector (lanes.h).  Both
// perform, for every series, exactly the iterations of its definition, one
// rounded operation at a time in the defined order; what they change is
// only which operations are issued together and where the end is tested.
#include <cmath>

#include "core.h"
#include "lanes.h"
#include "method_steps.h"

namespace {

// Two doubles side by side (lanes.h): pairs let two independent divisions
// share one instruction (divpd on x86-64), which halves their cost.
using pair = quorvanta::lanes::Width<2>::Vector;
using lanes = quorvanta::lanes::Width<2>::Mask;
using quorvanta::method::negligible;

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
        const double f1 = std::fabs(f) <= negligible ? 0.0 : f * ratios[0];
        const double k1 = slope_negligible ? 0.0 : k * negated_a2;
        const double h2 = h1 - f1;
        const double f2 = std::fabs(f1) <= negligible ? 0.0 : f1 * ratios[1];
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
void finish_two_series(const Series& a, const Series& b, double& sum_a, double& sum_b) noexcept
{
    using quorvanta::method::SeriesLanes;
    // K's factor is -a^2, or +0 where the slope is negligible (K is +1 at
    // first, so +0 from the first iteration on, as the one-case loop sets
    // it).
    auto factor = [](const Series& s) { return s.slope_negligible ? 0.0 : s.negated_a2; };
    SeriesLanes<pair, lanes> s{{a.sum, b.sum}, {a.f, b.f},         {a.k, b.k},
                               {a.h, b.h},     {a.q, b.q},         {factor(a), factor(b)},
                               {a.tolerance, b.tolerance},         {-1LL, -1LL}};
    double l = 1.0;
    auto step = [&]() {
        const double n = l + 1.0;
        quorvanta::method::series_step(s, pair{n, n}, pair{l + n, l + n});
        l = n;
    };
    for (int i = 0; i < quorvanta::method::two_series_steps; ++i) {
        step();
        if ((s.going[0] | s.going[1]) == 0) {
            sum_a = s.sum[0];
            sum_b = s.sum[1];
            return;
        }
    }
    do {
        step();
    } while ((s.going[0] & s.going[1]) != 0);
    // At most one lane is still going: the single loop finishes it.
    auto rest_of = [&](int lane, const Series& series) {
        return s.going[lane] == 0 ? s.sum[lane]
                                  : finish_series(Series{s.sum[lane], s.f[lane], s.k[lane], l, s.h[lane], series.q,
                                                         series.negated_a2, series.tolerance,
                                                         series.slope_negligible});
    };
    sum_a = rest_of(0, a);
    sum_b = rest_of(1, b);
}
