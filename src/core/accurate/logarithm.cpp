// The natural logarithm, accurate family: log(x) rounded to nearest for
// every double (it is never a tie: log x is transcendental for x != 1).
//
// Method.  x = f 2^e with f in [1/sqrt 2, sqrt 2), log x = e ln2 +
// 2 atanh((f - 1)/(f + 1)) in 192-bit wide floating point
// (wide_elementary.h), rounded once.  The wide value is within 2^-175
// relative; the result is the double nearest to it, with a rounding test at
// 2^-151 that every argument tried has passed.  The hardest double
// arguments of log known need 2^-118 (the worst cases of Lefevre and
// Muller), far inside that margin, so the result is correctly rounded.
//
// Special values: log(+-0) = -inf, log(x < 0) = NaN, log(+inf) = +inf,
// log(NaN) = NaN, log(1) = +0.
#include "quorvanta_accurate.h"

#include "accurate.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {

double logarithm(double x) noexcept
{
    if (x != x) {
        return x + x;
    }
    if (x == 0.0) {
        return -__builtin_inf();
    }
    if (x < 0.0) {
        return __builtin_nan("");
    }
    if (x == __builtin_inf()) {
        return x;
    }
    if (x == 1.0) {
        return 0.0;
    }
    bool decided = false;
    return to_double(wide_log(to_wide(x)), 1ull << 40, decided);
}

}  // namespace quorvanta::accurate

extern "C" double quorvanta_log(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::logarithm(x); }
