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
 * Floating-point environment: the results above are those of the default
 * environment (round to nearest, subnormals kept).  Under another rounding
 * mode, or with subnormals flushed, the arithmetic rounds as it is told and
 * results may move by a few units (more where they are subnormal); the
 * mode itself is left as it is.  Status flags: a quiet NaN argument goes
 * through without raising any flag.  Otherwise inexact and underflow may be
 * raised (underflow is ordinary in the tails), and, for the bivariate
 * functions only, invalid, overflow and division by zero may be raised by
 * intermediate steps when a limit is beyond 2^27 or below 2^-500 in
 * magnitude (but neither 0 nor infinite): a host that unmasks those traps
 * should not pass such limits.  The results are as stated either way.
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

/* log phi(x) = -x^2/2 - log sqrt(2 pi), correctly rounded, finite where
 * phi underflows; -inf beyond |x| = 1.9e154, where it is below -1.8e308. */
QUORVANTA_ACCURATE_API double quorvanta_norm_logpdf(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* The quantiles, correctly rounded: Phi^-1(p) for p in [0, 1] (-inf at 0,
 * +inf at 1, NaN outside); Q^-1(q), the upper-tail quantile, so that
 * q = 1e-300 needs no 1 - q; and Phi^-1(e^y) for y <= 0 from the
 * logarithm of the probability, which reaches quantiles of -1.9e154. */
QUORVANTA_ACCURATE_API double quorvanta_norm_ppf(double p) QUORVANTA_ACCURATE_NOEXCEPT;
QUORVANTA_ACCURATE_API double quorvanta_norm_isf(double q) QUORVANTA_ACCURATE_NOEXCEPT;
QUORVANTA_ACCURATE_API double quorvanta_norm_ppf_log(double y) QUORVANTA_ACCURATE_NOEXCEPT;

/* The natural logarithm, correctly rounded: -inf at +-0, NaN below 0. */
QUORVANTA_ACCURATE_API double quorvanta_log(double x) QUORVANTA_ACCURATE_NOEXCEPT;

/* The bivariate normal distribution of standard normal X and Y with
 * correlation rho, with full relative accuracy everywhere, tails included:
 * each orthant probability is within 1 unit in the last place of the exact
 * value (within 2^-1074 where it is subnormal), and so is each logarithm.
 * Limits may be infinite: an infinite limit gives the univariate value
 * (correctly rounded) or 0.  rho = 0 gives Phi(x) Phi(y), rho = +-1 the
 * degenerate distributions.  |rho| > 1 or a NaN argument gives NaN.
 * Limits within 2^20 in magnitude are taken by a short rule (or, with
 * |rho| next to 1 and x -+ y next to 0, by the conditional integral) where
 * it can certify its result, by the general method elsewhere: all keep the
 * bound, and every build gives the same bits. */

/* Phi2(x, y; rho) = P(X <= x, Y <= y). */
QUORVANTA_ACCURATE_API double quorvanta_bvn_cdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* P(X > h, Y > k), the upper orthant: Phi2(-h, -k; rho). */
QUORVANTA_ACCURATE_API double quorvanta_bvn_sf(double h, double k, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* log Phi2(x, y; rho), finite wherever the probability is positive, also
 * where it underflows (limits of 40 or 1e3); -inf where it is 0. */
QUORVANTA_ACCURATE_API double quorvanta_bvn_logcdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* log P(X > h, Y > k). */
QUORVANTA_ACCURATE_API double quorvanta_bvn_logsf(double h, double k, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* P(a1 < X <= b1, a2 < Y <= b2; rho), 0 for an empty rectangle.  Within 8
 * units in the last place where the four orthants cancel by less than 2^3;
 * smaller rectangles are integrated directly and keep their relative
 * accuracy (within 2^-45 relative on every case tried). */
QUORVANTA_ACCURATE_API double quorvanta_bvn_rect(double a1, double b1, double a2, double b2,
                                                 double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* The density phi2(x, y; rho), within 1 unit in the last place; 0 or
 * +inf (on the line) at rho = +-1. */
QUORVANTA_ACCURATE_API double quorvanta_bvn_pdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* log phi2(x, y; rho), within 1 unit in the last place, finite wherever
 * the density underflows and its logarithm is a double; +inf on the line
 * and -inf off it at rho = +-1. */
QUORVANTA_ACCURATE_API double quorvanta_bvn_logpdf(double x, double y, double rho) QUORVANTA_ACCURATE_NOEXCEPT;
/* The gradient of Phi2 in (x, y, rho), written to gradient[0..2]:
 * phi(x) Phi((y - rho x)/s), phi(y) Phi((x - rho y)/s) and phi2(x, y; rho),
 * s = sqrt(1 - rho^2), each within 2 units in the last place. */
QUORVANTA_ACCURATE_API void quorvanta_bvn_cdf_gradient(double x, double y, double rho,
                                                       double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT;
/* The gradient of log Phi2(x, y; rho) in (x, y, rho), and of log P(X > h,
 * Y > k; rho) in (h, k, rho): the gradient above over the probability,
 * each component within 2 units in the last place, finite where the
 * probability underflows (at (-40, 0, 0.5), where Phi2 is 1e-350, the
 * x-component is about 40); NaN where the probability is 0. */
QUORVANTA_ACCURATE_API void quorvanta_bvn_logcdf_gradient(double x, double y, double rho,
                                                          double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT;
QUORVANTA_ACCURATE_API void quorvanta_bvn_logsf_gradient(double h, double k, double rho,
                                                         double gradient[3]) QUORVANTA_ACCURATE_NOEXCEPT;

/* Owen's T function, T(h, a) = (1/2 pi) int_0^a exp(-h^2 (1 + x^2)/2) /
 * (1 + x^2) dx, within 1 unit in the last place in relative terms for
 * every h and a, tails included: even in h, odd in a, T(h, +-inf) =
 * +-Q(|h|)/2.  NaN for a NaN argument. */
QUORVANTA_ACCURATE_API double quorvanta_owens_t(double h, double a) QUORVANTA_ACCURATE_NOEXCEPT;
/* log |T(h, a)|, finite wherever T is not 0 and underflows (T(40, 0.5) is
 * about 1e-350); the sign of T is a's.  -inf at a = 0, at h = +-inf and
 * beyond |h| = 1.9e154. */
QUORVANTA_ACCURATE_API double quorvanta_owens_t_log(double h, double a) QUORVANTA_ACCURATE_NOEXCEPT;

#if defined(__cplusplus)
}
#endif

#endif /* QUORVANTA_ACCURATE_H */
