/*
 * Quorvanta batch entries: bivnor and alnorm over arrays of independent
 * cases, for the packages' array functions.
 *
 * Every element of the output gets exactly the bits that bivnor or alnorm
 * gives for its inputs, NaN results included.  The cases are computed
 * several at a time in the lanes of vector registers (two doubles on every
 * target, four with AVX2 on x86-64), which keeps the machine's units busy
 * on several cases at once; the one-case functions compute one case on one
 * chain of dependent operations.
 *
 * Status flags: the lanes compute both branches of a test and keep one, so
 * a call may raise inexact, overflow, underflow or invalid where the same
 * cases passed one at a time would not.  Nothing else of the floating-point
 * environment is read or changed, and the results do not depend on it in
 * the default rounding mode.
 *
 * These entries are part of the core's static library that the packages
 * link; the shared module keeps exactly its three exports.  They keep no
 * state, allocate nothing and may be called from any number of threads.
 *
 * Arrays are given by a first element and a stride in bytes (0 repeats one
 * value for every case; negative strides and strides that are not multiples
 * of 8 are allowed, unaligned elements too).  The output may be one of the
 * inputs (in place); other overlaps are the caller's to avoid.
 */
#ifndef QUORVANTA_BATCH_H
#define QUORVANTA_BATCH_H

#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
extern "C" {
#endif

/*
 * The widest lanes this machine runs: 4 on x86-64 with AVX2 (and an
 * operating system that saves its registers), otherwise 2.  It asks the
 * processor on every call (a few hundred cycles); a package keeps the
 * answer.
 */
int quorvanta_batch_widest_lanes(void);

/*
 * The lanes to pass for speed, for both entries: the widest where they are
 * four; 1 (one case at a time, the one-case functions in a loop) where they
 * are two.  Measured with SSE2 on x86-64, the two-lane kernel runs bivnor at
 * about 0.93 of the one-case loop's time (the one-case code already runs
 * its two T series in two lanes) but alnorm at about 1.12, so one case at a
 * time is the choice that never loses.
 */
int quorvanta_batch_fastest_lanes(void);

/*
 * out[i] = bivnor(h[i], k[i], r[i]) for i < n, with lanes of the width
 * given: 4 only where quorvanta_batch_widest_lanes() gave 4 (the entry does
 * not ask again, and AVX2 code stops a machine without it); 1 one case at a
 * time; every other value two lanes.
 */
void quorvanta_bivnor_batch(int lanes, size_t n, const double *h, ptrdiff_t h_stride, const double *k,
                            ptrdiff_t k_stride, const double *r, ptrdiff_t r_stride, double *out,
                            ptrdiff_t out_stride);

/* out[i] = alnorm(x[i], upper[i]) for i < n; lanes as above. */
void quorvanta_alnorm_batch(int lanes, size_t n, const double *x, ptrdiff_t x_stride, const int32_t *upper,
                            ptrdiff_t upper_stride, double *out, ptrdiff_t out_stride);

#if defined(__cplusplus)
}
#endif

#endif
