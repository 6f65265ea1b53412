// What the processor and the operating system offer beyond the baseline,
// for the code that has wider copies: the batch entries' four lanes in
// AVX2 (batch.cpp), and the accurate family's bivariate nodes in AVX2 and
// AVX-512, whose copy the dynamic loader chooses when it loads the library
// (bivariate_nodes.cpp).
#ifndef QUORVANTA_ELEMENTARY_PROCESSOR_H
#define QUORVANTA_ELEMENTARY_PROCESSOR_H

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
#endif

// Marks a function that may run while the dynamic loader relocates the
// library (an indirect function's resolver, and what it calls): it gets no
// sanitizer's or fuzzer's instrumentation, whose runtime is not set up
// then, and calls nothing outside itself.
#if defined(__clang__)
#define QUORVANTA_BEFORE_RELOCATION __attribute__((no_sanitize("address", "undefined", "thread", "coverage")))
#elif defined(__GNUC__)
#define QUORVANTA_BEFORE_RELOCATION __attribute__((no_sanitize("address", "undefined", "thread")))
#else
#define QUORVANTA_BEFORE_RELOCATION
#endif

namespace quorvanta::processor {

// The widest vectors of doubles that the processor has and the operating
// system saves: 8 (AVX-512F), 4 (AVX2) or 2 (the baseline, and every other
// processor).
QUORVANTA_BEFORE_RELOCATION inline int widest_lanes()
{
#if defined(__x86_64__) || defined(_M_X64)
    // cpuid.h's macros, not its functions (which take pointers, and which a
    // sanitizer would instrument): the highest leaf, then leaves 1 and 7.
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    const unsigned highest = a;
    if (highest < 7) {
        return 2;
    }
    __cpuid(1, a, b, c, d);
    const bool osxsave = (c >> 27) & 1u;
    const bool avx = (c >> 28) & 1u;
    if (!osxsave || !avx) {
        return 2;
    }
    // The registers the operating system saves (XCR0): SSE and AVX (bits 1
    // and 2), and AVX-512's masks and upper halves (bits 5, 6 and 7).
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6u) != 6u) {
        return 2;
    }
    __cpuid_count(7, 0, a, b, c, d);
    const bool avx2 = (b >> 5) & 1u;
    const bool avx512f = (b >> 16) & 1u;
    if (avx2 && avx512f && (xcr0_low & 0xE6u) == 0xE6u) {
        return 8;
    }
    return avx2 ? 4 : 2;
#else
    return 2;
#endif
}

}  // namespace quorvanta::processor

#endif
