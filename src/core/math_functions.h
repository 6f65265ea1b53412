// The three functions of the platform's math library that the core uses.
//
// Every computation reaches exp, sqrt and atan through this header and
// nowhere else, so another implementation can be put in at build time:
// define QUORVANTA_MATH_HEADER to a header (in quotes or angle brackets)
// that provides quorvanta::math::exp, sqrt and atan with these signatures.
#ifndef QUORVANTA_CORE_MATH_FUNCTIONS_H
#define QUORVANTA_CORE_MATH_FUNCTIONS_H

#if defined(QUORVANTA_MATH_HEADER)
#include QUORVANTA_MATH_HEADER
#else
#include <cmath>

namespace quorvanta::math {

// exp receives only finite arguments in [-87, 0] and must give exactly 1 at
// +-0; atan receives finite values, +-0 or NaN.
inline double exp(double x) noexcept { return std::exp(x); }
inline double atan(double x) noexcept { return std::atan(x); }

// The square root must be correctly rounded, which every IEEE 754 platform
// gives; a NaN argument may set errno where the platform reports domain
// errors.
inline double sqrt(double x) noexcept { return std::sqrt(x); }

}  // namespace quorvanta::math
#endif

#endif
