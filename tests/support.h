// Helpers shared by the tests: bit-pattern comparison and the shared
// table of reference values.
#ifndef QUORVANTA_TESTS_SUPPORT_H
#define QUORVANTA_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases/case_generator.h"
#include "golden/golden_reader.h"

namespace qvtest {

// Doubles as a marker: as an expected value, same_bits reads it as "a NaN of whatever payload or
// sign", so a case cannot demand exactly this pattern.
constexpr std::uint64_t any_nan = 0x7FF8000000000000u;

// The deterministic generator of cases/case_generator.h, so that a failure
// names a reproducible argument.
struct SplitMix64 {
    // State that next() and uniform() both advance, so the order in which a test mixes the two
    // calls decides the values it sees.
    qv_generator generator;
    explicit SplitMix64(std::uint64_t seed) : generator{seed} {}
    std::uint64_t next() { return qv_next(&generator); }
    double uniform(double lo, double hi) { return qv_uniform(&generator, lo, hi); }
};

// Comparing the pattern instead of the value tells -0.0 from 0.0 and one NaN from another; memcpy
// avoids the undefined behaviour of a pointer cast.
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

// Seventeen significant digits identify a finite double, and the pattern covers what decimals
// hide, such as a NaN's payload. The longest text, 24 characters of number and 21 around it, fits
// the 64 bytes.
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
    // An expected NaN with a pattern other than any_nan still has to match bit for bit.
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
    std::string why;
};

struct BivnorCase {
    double h, k, r;
    std::uint64_t bits;
    std::string why;
};

#ifdef QUORVANTA_REFERENCE_TABLE
// The shared table of reference values (cases/reference_values.txt), read
// once through the project's reader of case files.
struct ReferenceTable {
    std::vector<AlnormCase> alnorm;
    std::vector<BivnorCase> bivnor;
    long unreadable = 0;
};

inline const ReferenceTable& reference_table()
{
    // The initializer runs on the first call alone, even with several threads, so later callers
    // share one table that stays valid until the program exits.
    static const ReferenceTable table = [] {
        ReferenceTable t;
        t.unreadable = qv_read_cases(
            QUORVANTA_REFERENCE_TABLE,
            [](void* context, const qv_case_line* c) {
                // A lambda without captures is what converts to a plain function pointer, so the
                // table being filled travels through the context argument.
                auto& into = *static_cast<ReferenceTable*>(context);
                const double* a = c->arguments;
                // The name and the argument count must both match before a[] is indexed.
                if (std::strcmp(c->function, "alnorm") == 0 && c->count == 2) {
                    into.alnorm.push_back({a[0], static_cast<std::int32_t>(a[1]), c->expected, c->label});
                } else if (std::strcmp(c->function, "bivnor") == 0 && c->count == 3) {
                    into.bivnor.push_back({a[0], a[1], a[2], c->expected, c->label});
                } else {
                    ++into.unreadable;
                }
            },
            &t);
        // An empty list would let a loop over the cases succeed without comparing anything, so the
        // process ends here instead.
        if (t.unreadable != 0 || t.alnorm.empty() || t.bivnor.empty()) {
            std::fprintf(stderr, "%s: not the table of reference values\n", QUORVANTA_REFERENCE_TABLE);
            std::abort();
        }
        return t;
    }();
    return table;
}

inline const std::vector<AlnormCase>& alnorm_cases() { return reference_table().alnorm; }
inline const std::vector<BivnorCase>& bivnor_cases() { return reference_table().bivnor; }
#endif

// Text for a failure message: the arguments with their bit patterns, so the call can be repeated
// exactly.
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
