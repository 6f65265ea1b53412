// The library's own exp and atan: correctly rounded to nearest for every
// double argument, computed with SSE2 double arithmetic and integers only,
// and independent of the x87 unit, the host's rounding mode and errno.
#ifndef QUORVANTA_CORE_PORTABLE_MATH_H
#define QUORVANTA_CORE_PORTABLE_MATH_H

namespace quorvanta::portable {

double exp(double x) noexcept;
double atan(double x) noexcept;

// The accurate paths on their own, for arguments the fast paths pass on
// (and for tests, which compare the two paths).  Both take any double.
double exp_accurate(double x) noexcept;

// exp(x) = (hi + lo) 2^scale, unrounded, within 2^-66.5 of the exact value
// relative (in the default rounding mode), hi in about [0.99, 2.01]; false
// (and nothing set) where exp's fast path does not apply: NaN, |x| below
// 2^-54 or beyond the range of normal results.  For the accurate family,
// which rounds later.
bool exp_parts(double x, double& hi, double& lo, int& scale) noexcept;
double atan_accurate(double x) noexcept;

}  // namespace quorvanta::portable

#endif
