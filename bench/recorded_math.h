// exp and atan for the benchmark's recorded-math module: both are handed
// to functions of the benchmark program, which record the values on a first
// pass over a set of cases and hand them back in call order on later
// passes.  The module then costs what a call costs without the two
// functions, which shows how much of a call they take.  Benchmark use only:
// this module is never installed.
#ifndef QUORVANTA_BENCH_RECORDED_MATH_H
#define QUORVANTA_BENCH_RECORDED_MATH_H

extern "C" double quorvanta_bench_exp(double x) noexcept;
extern "C" double quorvanta_bench_atan(double x) noexcept;

namespace quorvanta::math {

inline double exp(double x) noexcept { return quorvanta_bench_exp(x); }
inline double atan(double x) noexcept { return quorvanta_bench_atan(x); }
inline double sqrt(double x) noexcept { return __builtin_sqrt(x); }

}  // namespace quorvanta::math

#endif
