/*
 * Quorvanta, accurate family: the standard normal distribution as true
 * probabilities, each result the exact value rounded to nearest.
 *
 * These functions are not the module's alnorm, bivnor and fastbivnor,
 * whose results are defined by their method and accurate in absolute terms
 * only.  Here every result is the double nearest to the exact value
 * (correctly rounded), tails and subnormal results included, with the same
 * bits on every platform: the arithmetic is the library's own, in integers
 * and binary64 operations that round one at a time.  They keep no state,
 * allocate nothing, never read or set errno or the floating-point control
 * state, and may be called from any number of threads at once.  A NaN
 * argument gives NaN; infinities give the limits.
 *
 * The library is libquorvanta_accurate.so.1 (Linux), beside the module.
 */
#ifndef QUORVANTA_ACCURATE_H
#define QUORVANTA_ACCURATE_H

#if defined(QUORVANTA_STATIC)
#  define QUORVANTA_ACCURATE_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(QUORVANTA_BUILDING)
#    define QUORVANTA_ACCURATE_API __declspec(dllexport)
#  else
#    define QUORVANTA_ACCURATE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QUORVANTA_ACCURATE_API __attribute__((visibility("default")))
#else
#  define QUORVANTA_ACCURATE_API
#endif

#if defined(__cplusplus)
#  define QUORVANTA_ACCURATE_NOEXCEPT noexcept
extern "C" {
#else
#  define QUORVANTA_ACCURATE_NOEXCEPT
#endif

/* Phi(x) = P(X <= x), correctly rounded; 1 for x > 8.3, subnormal down to
 * x = -38.4 and 0 below about -38.62. */
QUORVANTA_ACCURATE_API double quorvanta_norm_cdf(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* Q(x) = P(X > x) = Phi(-x), correctly rounded. */
QUORVANTA_ACCURATE_API double quorvanta_norm_sf(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* log Phi(x), correctly rounded, finite for every finite x whose value is
 * a double (where Phi underflows too: log Phi(-1e5) = -5.0000000011e9);
 * -inf below about -1.9e154, -0 above 38.62 and +0 at +inf. */
QUORVANTA_ACCURATE_API double quorvanta_norm_logcdf(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* phi(x) = exp(-x^2/2) / sqrt(2 pi), correctly rounded. */
QUORVANTA_ACCURATE_API double quorvanta_norm_pdf(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* The natural logarithm, correctly rounded: -inf at +-0, NaN below 0. */
QUORVANTA_ACCURATE_API double quorvanta_log(double x) QUORVANTA_ACCURATE_NOEXCEPT;

#if defined(__cplusplus)
}
#endif

#endif /* QUORVANTA_ACCURATE_H */
