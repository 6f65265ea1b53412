// exp and log of Wide numbers, for the accurate family's last-resort
// paths.  Both are accurate to better than 2^-170 relative over the ranges
// the family uses (|z| below 2^11 for exp, every positive Wide for log);
// the counts are in each function.
#ifndef QUORVANTA_CORE_ACCURATE_WIDE_ELEMENTARY_H
#define QUORVANTA_CORE_ACCURATE_WIDE_ELEMENTARY_H

#include <cmath>

#include "wide_float.h"

namespace quorvanta::accurate {

// ln 2 to 192 bits (truncated), below a unit of its last limb.
inline Wide wide_ln2() { return wide_constant(0, 0xB17217F7D1CF79ABu, 0xC9E3B39803F2F6AFu, 0x40F343267298B62Du); }

// exp(z) for |z| < 2^11.
//
// z = k ln2 + r with k the integer nearest to z/ln2 (from doubles: only
// |r| < 0.35 matters, not that k is the nearest), then exp(r) =
// exp(r/2^10)^(2^10): the Taylor series of exp at r/2^10 (|r/2^10| < 2^-11)
// to the 16th power (its tail is below 2^-220), squared ten times.  The
// reduction errs by |k| units of ln2's last limb, below 2^-181 absolutely;
// the series' 48 operations by about 50 wide units; the squarings double
// the relative error ten times: 2^10 * (2^-181 + 50 * 2^-191 + 10 * 2^-191),
// below 2^-170.
inline Wide wide_exp(const Wide& z)
{
    bool ignored = false;
    const double zd = to_double(z, 0, ignored);
    const double kd = std::floor(zd * 1.4426950408889634 + 0.5);
    const auto k = static_cast<long long>(kd);
    const Wide r = z - to_wide(kd) * wide_ln2();
    const Wide small = scaled(r, -10);
    Wide sum = to_wide(1.0);
    for (std::uint64_t n = 16; n >= 1; --n) {
        sum = to_wide(1.0) + divided(small * sum, n);
    }
    for (int i = 0; i < 10; ++i) {
        sum = sum * sum;
    }
    return scaled(sum, static_cast<int>(k));
}

// log(1 + u) for -1/2 <= u <= 1/2 with u given exactly: 2 atanh(t) with
// t = u / (2 + u), |t| <= 1/3, by the series t + t^3/3 + ... to t^127
// (the tail is below 2^-200 relative).  u / (2 + u) keeps its relative
// accuracy however small u is (no 1 + u is rounded), so the result is
// within about 2^-180 relative.
inline Wide wide_log1p(const Wide& u)
{
    if (is_zero(u)) {
        return u;
    }
    const Wide t = u / (to_wide(2.0) + u);
    const Wide t2 = t * t;
    // Horner from the 127th power down: sum = 1/1 + t2 (1/3 + t2 (1/5 + ...)).
    Wide sum = divided(to_wide(1.0), 127);
    for (std::uint64_t odd = 125;; odd -= 2) {
        sum = divided(to_wide(1.0), odd) + t2 * sum;
        if (odd == 1) {
            break;
        }
    }
    return scaled(t * sum, 1);
}

// log(w) for w > 0: w = f 2^e with f in [1/sqrt 2, sqrt 2), then
// e ln2 + log1p(f - 1), where f - 1 is exact (f's 192 bits and 1 share a
// binade's unit).  |log f| <= 0.35 and |e ln2| >= 0.69 when e != 0, so the
// sum cancels at most one bit: within about 2^-178 relative.
inline Wide wide_log(const Wide& w)
{
    Wide f{false, 0, {w.m[0], w.m[1], w.m[2]}};  // in [1/2, 1)
    long long e = w.exponent;
    // 1/sqrt 2 = 0.B504F333F9DE6484...: compare the top limb.
    if (f.m[0] < 0xB504F333F9DE6484u) {
        f.exponent = 1;
        e -= 1;
    }
    const Wide log_f = wide_log1p(f - to_wide(1.0));
    if (e == 0) {
        return log_f;
    }
    return to_wide(static_cast<double>(e)) * wide_ln2() + log_f;
}

}  // namespace quorvanta::accurate

#endif
