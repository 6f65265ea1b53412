// The four-lane batch kernel, in AVX2 on x86-64: the kernel of
// batch_kernel.h compiled for AVX2 (without FMA, which the core never
// uses) and called only where quorvanta_batch_widest_lanes() found it.
// Every header other than the kernel's is included before the target is
// switched, so that no inline function shared with the rest of the core is
// compiled for AVX2 here; the kernel's own headers (lanes.h,
// method_steps.h), whose functions are internal to each file, come after.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core.h"
#include "extended_arithmetic.h"
#include "math_functions.h"
#include "portable_math.h"

#if (defined(__x86_64__) || defined(_M_X64)) && QUORVANTA_PORTABLE_MATH

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define QUORVANTA_LANES_AVX 1
#include "batch_kernel.h"

namespace quorvanta::batch {

void bivnor_array_avx2(std::size_t n, const double* h, std::ptrdiff_t hs, const double* k, std::ptrdiff_t ks,
                       const double* r, std::ptrdiff_t rs, double* out, std::ptrdiff_t os) noexcept
{
    Kernel<4>::bivnor_array(n, h, hs, k, ks, r, rs, out, os);
}

void alnorm_array_avx2(std::size_t n, const double* x, std::ptrdiff_t xs, const std::int32_t* upper,
                       std::ptrdiff_t us, double* out, std::ptrdiff_t os) noexcept
{
    Kernel<4>::alnorm_array(n, x, xs, upper, us, out, os);
}

}  // namespace quorvanta::batch

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
