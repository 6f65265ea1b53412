// Double-double arithmetic for the accurate family's bivariate functions: a
// value is hi + lo with |lo| <= ulp(hi)/2, and each operation below errs by
// a few units of 2^-104 relative to its result (the sums relative to the
// sum of the magnitudes); the integrands need 2^-60.  Only binary64 +, -, * and / and the correctly
// rounded square root are used, so every platform gives the same bits.
#ifndef QUORVANTA_CORE_ACCURATE_DOUBLE_DOUBLE_H
#define QUORVANTA_CORE_ACCURATE_DOUBLE_DOUBLE_H

#include "extended_arithmetic.h"
#include "math_functions.h"

namespace quorvanta::accurate::dd {

using quorvanta::extended::DoublePair;
using quorvanta::extended::fast_two_sum;
using quorvanta::extended::two_prod;
using quorvanta::extended::two_sum;

inline DoublePair of(double x) { return {x, 0.0}; }

// 1 / sqrt(2 pi) to 2^-107, the normal density's factor.
constexpr DoublePair one_over_sqrt_2pi{0x1.9884533d43651p-2, -0x1.cbc0d30ebfd15p-56};

// The low parts are added as doubles: the sum errs by a few units of
// 2^-104 of |a| + |b|, which is all the callers need (where a and b cancel
// the result keeps that absolute accuracy).
inline DoublePair add(DoublePair a, DoublePair b)
{
    const DoublePair s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline DoublePair add(DoublePair a, double b)
{
    const DoublePair s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

inline DoublePair negated(DoublePair a) { return {-a.hi, -a.lo}; }

inline DoublePair subtract(DoublePair a, DoublePair b) { return add(a, negated(b)); }

inline DoublePair multiply(DoublePair a, DoublePair b)
{
    const DoublePair p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoublePair multiply(DoublePair a, double b)
{
    const DoublePair p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + a.lo * b);
}

// Exact for a power of two b whose product stays normal.
inline DoublePair scaled(DoublePair a, double power_of_two) { return {a.hi * power_of_two, a.lo * power_of_two}; }

// Two quotient digits: within a few units of 2^-104 relative.
inline DoublePair divide(DoublePair a, DoublePair b)
{
    const double q1 = a.hi / b.hi;
    const DoublePair r = subtract(a, multiply(b, q1));
    return fast_two_sum(q1, r.hi / b.hi);
}

// sqrt(a) for a >= 0: one Newton step from the rounded root.
inline DoublePair square_root(DoublePair a)
{
    if (!(a.hi > 0.0)) {
        return {0.0, 0.0};
    }
    const double s = quorvanta::math::sqrt(a.hi);
    const DoublePair residual = subtract(a, two_prod(s, s));
    return fast_two_sum(s, residual.hi / (2.0 * s));
}

inline bool is_negative(DoublePair a) { return a.hi < 0.0; }

}  // namespace quorvanta::accurate::dd

#endif
