// The core's arithmetic, both families', is exact to the last bit only when
// every operation rounds to binary64 on its own.  Refuse the builds that
// would break that and that a compiler tells: fast-math and finite-only
// math define macros (GCC and clang).  -funsafe-math-optimizations,
// -fassociative-math and contraction define none; the build places its own
// -fno-... options after every other flag, and a test compares a
// -march=native build, which has FMA available, bit for bit.
#ifndef QUORVANTA_CORE_FLOATING_POINT_RULES_H
#define QUORVANTA_CORE_FLOATING_POINT_RULES_H

#if defined(__FAST_MATH__)
#error "the numerical core must not be compiled with fast-math"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the numerical core must not assume finite math: infinities and NaN are ordinary values here"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "the numerical core needs binary64 evaluation (SSE2), not x87"
#endif

#endif
