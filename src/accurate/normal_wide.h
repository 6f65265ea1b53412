// The standard normal distribution's wide-precision pieces
// (normal_distribution.cpp), for the family's functions built on them: the
// quantiles decide their rounding with these.
#ifndef QUORVANTA_ACCURATE_NORMAL_WIDE_H
#define QUORVANTA_ACCURATE_NORMAL_WIDE_H

#include "wide_float.h"

namespace quorvanta::accurate {

// Q(w) for |w| <= 40, within 2^-160 relative; x is a double within a unit
// of w, w of up to 96 significant bits.
Wide wide_upper_tail(const Wide& w, double x);

// log Q(w) for 0 <= w <= 2^511, within 2^-160 relative; z as x above.
Wide wide_log_upper_tail(const Wide& w, double z);

// log sqrt(2 pi) to 192 bits.
Wide wide_log_sqrt_2pi();

}  // namespace quorvanta::accurate

#endif
