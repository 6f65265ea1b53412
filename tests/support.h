// Helpers shared by the tests: bit-pattern comparison and the reference
// table as arrays.
#ifndef QUORVANTA_TESTS_SUPPORT_H
#define QUORVANTA_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cases/case_generator.h"

namespace qvtest {

constexpr std::uint64_t any_nan = 0x7FF8000000000000u;

// The deterministic generator of cases/case_generator.h, so that a failure
// names a reproducible argument.
struct SplitMix64 {
    qv_generator generator;
    explicit SplitMix64(std::uint64_t seed) : generator{seed} {}
    std::uint64_t next() { return qv_next(&generator); }
    double uniform(double lo, double hi) { return qv_uniform(&generator, lo, hi); }
};

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::string show(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llX)", value,
                  static_cast<unsigned long long>(bits_of(value)));
    return text;
}

// Equal bit patterns, or both NaN when the expected pattern is any_nan.
inline ::testing::AssertionResult same_bits(double actual, std::uint64_t expected)
{
    const bool ok = expected == any_nan ? std::isnan(actual) : bits_of(actual) == expected;
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got " << show(actual) << ", expected "
           << (expected == any_nan ? std::string("NaN") : show(from_bits(expected)));
}

struct AlnormCase {
    double x;
    std::int32_t upper;
    std::uint64_t bits;
    const char* why;
};

struct BivnorCase {
    double h, k, r;
    std::uint64_t bits;
    const char* why;
};

struct TtermCase {
    double running_sum, w, a, g;
    std::uint64_t bits;
    const char* why;
};

inline const AlnormCase alnorm_cases[] = {
#define QV_ALNORM(x, upper, bits, why) {x, upper, bits, why},
#include "cases/reference_values.inc"
#undef QV_ALNORM
};

inline const BivnorCase bivnor_cases[] = {
#define QV_BIVNOR(h, k, r, bits, why) {h, k, r, bits, why},
#include "cases/reference_values.inc"
#undef QV_BIVNOR
};

inline const TtermCase tterm_cases[] = {
#define QV_TTERM(running_sum, w, a, g, bits, why) {running_sum, w, a, g, bits, why},
#include "cases/reference_values.inc"
#undef QV_TTERM
};

inline std::string describe(const AlnormCase& c)
{
    return "alnorm(" + show(c.x) + ", " + std::to_string(c.upper) + "): " + c.why;
}

inline std::string describe(const BivnorCase& c)
{
    return "bivnor(" + show(c.h) + ", " + show(c.k) + ", " + show(c.r) + "): " + c.why;
}

}  // namespace qvtest

#endif
