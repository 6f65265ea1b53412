// The accurate family's functions as the core calls them.
#ifndef QUORVANTA_CORE_ACCURATE_ACCURATE_H
#define QUORVANTA_CORE_ACCURATE_ACCURATE_H

#include "extended_arithmetic.h"

namespace quorvanta::accurate {

double upper_tail_probability(double x) noexcept;      // Q(x)
double lower_tail_probability(double x) noexcept;      // Phi(x)
double log_lower_tail_probability(double x) noexcept;  // log Phi(x)
double normal_density(double x) noexcept;              // phi(x)
double logarithm(double x) noexcept;                   // log(x)

// log x unrounded, within 2^-67.8 relative, for finite x > 0
// (logarithm.cpp); the fast paths of the family's logarithms build on it.
quorvanta::extended::DoublePair log_parts(double x) noexcept;

}  // namespace quorvanta::accurate

#endif
