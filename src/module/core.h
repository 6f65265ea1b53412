// Internal declarations shared by the three computations of the core.
#ifndef QUORVANTA_CORE_CORE_H
#define QUORVANTA_CORE_CORE_H

#include <cstdint>

#include "quorvanta.h"

#include "floating_point_rules.h"

// The exponential factor exp(-y), y = z^2 / 2, that a normal tail in its
// tail range computed.  A T term whose abscissa has the same half square
// needs the same exp(-q) and takes it from here; y is NaN, equal to no q,
// when no exponential was computed.
struct TailExponential {
    double y = __builtin_nan("");
    double value = 0.0;
};

// alnorm(x, upper), also reporting the exponential factor it computed (or
// none) in factor.  Defined in normal_tail.cpp.
double normal_tail(double x, std::int32_t upper, TailExponential& factor) noexcept;

// Folds one Owen T term T(w, a) into the running sum of the bivariate
// probability and returns the new sum.  g is Phi(w) and c the series
// tolerance.  Defined in owen_t.cpp.
// known is an exponential factor already computed, possibly for the same
// half square as the term's.
double tterm(double running_sum, double w, double a, double g, double c,
             const TailExponential& known = TailExponential{}) noexcept;

// Two T terms folded one after the other, computed together:
// tterm(tterm(running_sum, w1, a1, g1, c), w2, a2, g2, c) to the bit.
double tterm_pair(double running_sum, double w1, double a1, double g1,
                  double w2, double a2, double g2, double c,
                  const TailExponential& known1 = TailExponential{},
                  const TailExponential& known2 = TailExponential{}) noexcept;

// The state of Owen's series of one T term (see owen_t.cpp), after
// iteration j = l: the running sum S, F = E q^(j+1) / (j+1)!,
// K = (-a^2)^j, H_j, and the term's constants.
struct Series {
    double sum = 0.0;
    double f;
    double k;
    double l;  // j, held as a double
    double h;
    double q;
    double negated_a2;
    double tolerance;
    bool slope_negligible;
};

// Runs a series from the state given to its end and returns S.  Defined in
// owen_series.cpp; code that runs series in lanes hands the long ones on here.
double finish_series(Series s) noexcept;

// Runs two series side by side until both have ended; the sums come back in
// sum_a and sum_b, each finish_series's for its series.  Defined in
// owen_series.cpp.
void finish_two_series(const Series& a, const Series& b, double& sum_a, double& sum_b) noexcept;

#endif
