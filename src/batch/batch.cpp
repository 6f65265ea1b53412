// The batch entries (quorvanta_batch.h) and their two-lane kernel, which
// every target has: SSE2 on x86-64, NEON on aarch64, simd128 on
// WebAssembly, and the lanes one after the other elsewhere.  The four-lane
// kernel is in batch_avx2.cpp.
#include "quorvanta_batch.h"

#include "batch_kernel.h"
#include "processor.h"

#if defined(__x86_64__) || defined(_M_X64)
#define QUORVANTA_BATCH_AVX2 1
#endif

namespace quorvanta::batch {
#if QUORVANTA_BATCH_AVX2
// In batch_avx2.cpp.
void bivnor_array_avx2(std::size_t n, const double* h, std::ptrdiff_t hs, const double* k, std::ptrdiff_t ks,
                       const double* r, std::ptrdiff_t rs, double* out, std::ptrdiff_t os) noexcept;
void alnorm_array_avx2(std::size_t n, const double* x, std::ptrdiff_t xs, const std::int32_t* upper,
                       std::ptrdiff_t us, double* out, std::ptrdiff_t os) noexcept;
#endif
}  // namespace quorvanta::batch

extern "C" int quorvanta_batch_widest_lanes(void)
{
#if QUORVANTA_BATCH_AVX2
    return quorvanta::processor::widest_lanes() >= 4 ? 4 : 2;
#else
    return 2;
#endif
}

extern "C" int quorvanta_batch_fastest_lanes(void)
{
    return quorvanta_batch_widest_lanes() == 4 ? 4 : 1;
}

extern "C" void quorvanta_bivnor_batch(int lanes, size_t n, const double* h, ptrdiff_t h_stride, const double* k,
                                       ptrdiff_t k_stride, const double* r, ptrdiff_t r_stride, double* out,
                                       ptrdiff_t out_stride)
{
    using K = quorvanta::batch::Kernel<2>;
#if QUORVANTA_PORTABLE_MATH
#if QUORVANTA_BATCH_AVX2
    if (lanes == 4) {
        quorvanta::batch::bivnor_array_avx2(n, h, h_stride, k, k_stride, r, r_stride, out, out_stride);
        return;
    }
#endif
    if (lanes != 1) {
        K::bivnor_array(n, h, h_stride, k, k_stride, r, r_stride, out, out_stride);
        return;
    }
#endif
    // One case at a time (with the platform's exp and atan the lanes have
    // nothing to match).
    (void)lanes;
    for (size_t i = 0; i < n; ++i) {
        K::store(out, out_stride, i,
                 bivnor(K::load<double>(h, h_stride, i), K::load<double>(k, k_stride, i),
                        K::load<double>(r, r_stride, i)));
    }
}

extern "C" void quorvanta_alnorm_batch(int lanes, size_t n, const double* x, ptrdiff_t x_stride,
                                       const int32_t* upper, ptrdiff_t upper_stride, double* out,
                                       ptrdiff_t out_stride)
{
    using K = quorvanta::batch::Kernel<2>;
#if QUORVANTA_PORTABLE_MATH
#if QUORVANTA_BATCH_AVX2
    if (lanes == 4) {
        quorvanta::batch::alnorm_array_avx2(n, x, x_stride, upper, upper_stride, out, out_stride);
        return;
    }
#endif
    if (lanes != 1) {
        K::alnorm_array(n, x, x_stride, upper, upper_stride, out, out_stride);
        return;
    }
#endif
    (void)lanes;
    for (size_t i = 0; i < n; ++i) {
        K::store(out, out_stride, i,
                 alnorm(K::load<double>(x, x_stride, i), K::load<std::int32_t>(upper, upper_stride, i)));
    }
}
