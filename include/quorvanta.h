/*
 * Quorvanta: probabilities of the standard normal and the standard
 * bivariate normal distribution.
 *
 * The library exports exactly three functions with unmangled names and the
 * platform's default calling convention.  They keep no state, allocate
 * nothing, never set, save or test the floating-point control state
 * (rounding mode, exception masks), though their arithmetic raises sticky
 * status flags, and may be called from any number of threads at once.
 * Every double bit pattern is accepted as an argument.
 *
 * The results are defined by the method, bit for bit (Hill's normal tail,
 * Donnelly's bivariate method), and are accurate in absolute terms only:
 * a small probability may be far off in relative terms (bivnor(5, 5, -0.5)
 * is 9.8e-11 where the probability is 3.4e-25), an orthant probability may
 * exceed its marginal, and a result may fall slightly as a limit rises.
 *
 * The same header serves C and C++ hosts, and both the shared library on
 * Linux (libquorvanta.so) and Quorvanta.dll on 64-bit Windows.
 */
#ifndef QUORVANTA_H
#define QUORVANTA_H

#include <stdint.h>

/*
 * QUORVANTA_API marks the three exports.  Building the library defines
 * QUORVANTA_BUILDING; a host that links the library's objects into its own
 * program (no shared module at all) defines QUORVANTA_STATIC.
 */
#if defined(QUORVANTA_STATIC)
#  define QUORVANTA_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(QUORVANTA_BUILDING)
#    define QUORVANTA_API __declspec(dllexport)
#  else
#    define QUORVANTA_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QUORVANTA_API __attribute__((visibility("default")))
#else
#  define QUORVANTA_API
#endif

#if defined(__cplusplus)
#  define QUORVANTA_NOEXCEPT noexcept
extern "C" {
#else
#  define QUORVANTA_NOEXCEPT
#endif

/*
 * alnorm: a tail area of the standard normal distribution at x.
 *
 *   upper == 1   the upper tail Q(x) = P(X > x)
 *   upper == 0   the lower tail Phi(x) = P(X < x)
 *   other        the upper tail of |x| while |x| <= 5, else 0.0
 *
 * The result always lies in [0, 1] and is never NaN.  The computed lower
 * tail is exactly 1.0 beyond x = 5 and the computed upper tail exactly 0.0
 * beyond x = 12.5 (mirrored for negative x).  +inf gives 0.0 (upper) or 1.0
 * (lower), -inf the reverse; a NaN x gives 1.0 for upper == 0 and 0.0 for
 * every other selector.  Over 0 <= x <= 12.5 the upper tail is within 5e-12
 * absolutely and 5e-11 relatively of the exact value.  The tails are
 * complements bit for bit one way: alnorm(x, 0) == 1 - alnorm(x, 1) for
 * 0 <= x <= 5 and alnorm(x, 1) == 1 - alnorm(x, 0) for -5 <= x < 0.
 */
QUORVANTA_API double alnorm(double x, int32_t upper) QUORVANTA_NOEXCEPT;

/*
 * bivnor: P(X > h, Y > k) for two standard normal variates with
 * correlation r, the upper-orthant probability.
 *
 * Returns a value in [0, 1], or exactly -1.0 when |r| > 1 (infinities
 * included) whatever h and k are, NaN ones too.  A NaN r gives NaN.  For
 * 0 < |r| < 1 a NaN limit gives NaN; the closed forms for r = 0, +1 and -1
 * take NaN and infinite limits with Q(NaN) = 0, Q(+inf) = 0, Q(-inf) = 1,
 * so there a NaN limit gives a number (bivnor(nan, -4, 1) = 0,
 * bivnor(-4, nan, 1) = Q(-4)).  For 0 < |r| < 1 an infinite limit gives NaN,
 * and so does one whose abscissa squared overflows: |h| or |k| from
 * 1.3407807929942597e154 when |r| <= 1/sqrt(2), from about
 * 1.34e154 * sqrt(1 - r*r) / |r| above that; unless |r| is below about
 * 3.1e-9, where the result is the method's number, not always the
 * probability (bivnor(-inf, 0.3, 1e-12) = 0).
 *
 * For limits within +-5 and |r| <= 0.9999 the result is within about 1e-9
 * of the exact probability, except where a normal tail beyond the cut-off
 * at 5 enters (a limit or a reflected abscissa past 5: up to about 3e-7,
 * in a few percent of random cases) and where two non-zero limits have a
 * product that underflows to zero (bivnor(1e-170, 1e-170, 0.3) = 0.0485,
 * the probability being 0.2985).  The closed forms for r = +-1 take their
 * tails from alnorm, cut-offs included (bivnor(-6, -6, -1) = 1).  The
 * error is absolute: small probabilities have no relative accuracy.
 * bivnor(h, k, r) and bivnor(k, h, r) usually differ in the last bits
 * only, but small probabilities can differ by more (4.21e-17 and 4.67e-17
 * at 0.4845, 1.4733, -0.99932).
 *
 * Results are those of the default floating-point environment (round to
 * nearest, subnormals kept); the library never sets the control state but
 * raises sticky status flags (inexact on most calls; invalid, overflow,
 * underflow or divide-by-zero with extreme arguments).
 */
QUORVANTA_API double bivnor(double h, double k, double r) QUORVANTA_NOEXCEPT;

/*
 * fastbivnor: bivnor for hosts that pass arguments by address.
 *
 * Reads *h, *k and *r once each, computes bivnor of them, stores the value
 * through result with one 8-byte store and returns it as well.  result may
 * be the address of one of the inputs.  If h, k or r is a null pointer the
 * value is a quiet NaN; if result is null nothing is stored and the value
 * is only returned.
 */
QUORVANTA_API double fastbivnor(const double *h, const double *k,
                                const double *r,
                                double *result) QUORVANTA_NOEXCEPT;

#if defined(__cplusplus)
}
#endif

#endif /* QUORVANTA_H */
