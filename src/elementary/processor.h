// What the processor and the operating system offer beyond the baseline,
// for the code that has a second copy in AVX2: the batch entries' four
// lanes (batch.cpp) and the accurate family's short-rule nodes, whose copy
// the dynamic loader chooses when it loads the library
// (bivariate_short_rule.cpp).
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

// Whether the processor has AVX2 and the operating system saves the AVX
// registers; false on every other processor.
QUORVANTA_BEFORE_RELOCATION inline bool has_avx2()
{
#if defined(__x86_64__) || defined(_M_X64)
    // cpuid.h's macros, not its functions (which take pointers, and which a
    // sanitizer would instrument): the highest leaf, then leaves 1 and 7.
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    const unsigned highest = a;
    if (highest < 1) {
        return false;
    }
    __cpuid(1, a, b, c, d);
    const bool osxsave = (c >> 27) & 1u;
    const bool avx = (c >> 28) & 1u;
    if (!osxsave || !avx) {
        return false;
    }
    // The operating system saves the SSE and AVX registers (XCR0 bits 1, 2).
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6u) != 6u) {
        return false;
    }
    if (highest < 7) {
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    return (b >> 5) & 1u;
#else
    return false;
#endif
}

}  // namespace quorvanta::processor

#endif
