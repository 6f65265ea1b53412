// The three math functions that the core uses.
//
// The module's one-case code reaches exp, sqrt and atan through this
// header.  (The batch kernel computes the same functions lane by lane, as
// quorvanta::portable::exp and atan do, and the accurate family calls the
// portable functions and their parts directly: both need the library's own
// functions whatever this header is given.)  With QUORVANTA_PORTABLE_MATH
// (the default build) exp and
// atan are the library's own correctly rounded ones, which give the same
// bits on every platform, thread and CPU; otherwise they are the
// platform's.  Another implementation can be put in at build time by
// defining QUORVANTA_MATH_HEADER to a header that provides
// quorvanta::math::exp, sqrt and atan with these signatures.
#ifndef QUORVANTA_CORE_MATH_FUNCTIONS_H
#define QUORVANTA_CORE_MATH_FUNCTIONS_H

#if defined(QUORVANTA_MATH_HEADER)
#include QUORVANTA_MATH_HEADER
#else
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if QUORVANTA_PORTABLE_MATH
#include "portable_math.h"
#endif

namespace quorvanta::math {

// exp receives only finite arguments in [-87, 0]; atan finite values, +-0
// or NaN.
#if QUORVANTA_PORTABLE_MATH
inline double exp(double x) noexcept { return quorvanta::portable::exp(x); }
inline double atan(double x) noexcept { return quorvanta::portable::atan(x); }
#else
inline double exp(double x) noexcept { return std::exp(x); }
inline double atan(double x) noexcept { return std::atan(x); }
#endif

// The square root is correctly rounded on every IEEE 754 platform.  The
// portable build uses the SSE2 instruction itself, which never touches
// errno; the platform's sqrt may set errno for a NaN argument.
#if QUORVANTA_PORTABLE_MATH && defined(__SSE2__)
inline double sqrt(double x) noexcept { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))); }
#else
inline double sqrt(double x) noexcept { return std::sqrt(x); }
#endif

}  // namespace quorvanta::math
#endif

#endif
