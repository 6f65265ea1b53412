// The batch entries against the one-case functions, bit for bit, for every
// lane width this machine runs: on generated cases that reach every path of
// bivnor and alnorm, and on arrays of every shape the packages pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "quorvanta.h"
#include "quorvanta_batch.h"
#include "support.h"

namespace {

using qvtest::bits_of;
using qvtest::from_bits;
using qvtest::show;

// Limits and correlations where the paths turn: zeros of both signs,
// infinities, NaNs with payloads and signs (quiet and signalling),
// subnormals, the normal tail's branch point and cut-offs, and the
// correlations around +-1 and beyond.
const double special_values[] = {
    0.0, -0.0,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    from_bits(0x7FF8000000000123u), from_bits(0xFFF8000000000000u), from_bits(0x7FF4000000000001u),
    from_bits(0x0000000000000001u), from_bits(0x800FFFFFFFFFFFFFu), 2.2250738585072014e-308,
    1e-300, -1e-300, 1e300, -1.7976931348623157e308,
    1.28, -1.28, 1.2800000000000002, 5.0, -5.0, 5.000000000000001, 12.5, -12.5, 12.500000000000002,
    38.5, -40.0, 1.0, -1.0, 0.5, 2.0, -3.0,
};
constexpr std::size_t special_count = sizeof special_values / sizeof special_values[0];

// Correlations of the same kind.  1/sqrt(2) and the tiny ones are left to
// the long series below: with a limit of 0 or of 12.5 they take a tenth of
// a second to half a second a case.
const double special_correlations[] = {
    0.0, -0.0, 1.0, -1.0, 1.0000000000000002, -1.0000000000000002, 0.9999999999999999, -0.9999999999999999,
    2.0, -3.0, 0.5,
    std::numeric_limits<double>::infinity(), from_bits(0x7FF8000000000123u), from_bits(0xFFF4000000000001u),
};
constexpr std::size_t special_correlation_count = sizeof special_correlations / sizeof special_correlations[0];

struct Generator {
    qvtest::SplitMix64 random{0xBA7C4ull};

    double special() { return special_values[random.next() % special_count]; }

    // One case of class c (0 to 7).
    void next(unsigned c, double& h, double& k, double& r, std::int32_t& upper)
    {
        switch (c) {
        case 0: {  // the shared generator: zeros, arbitrary bit patterns, unit correlations
            const qv_case shared = qv_next_case(&random.generator);
            h = shared.h;
            k = shared.k;
            r = shared.r;
            break;
        }
        case 4:  // beyond the tail cut-offs and into underflow
            h = random.uniform(-40.0, 40.0);
            k = random.uniform(-40.0, 40.0);
            r = random.uniform(-1.0, 1.0);
            break;
        case 5: {  // long series: correlations next to +-1, limits close together
            const double gap = std::ldexp(1.0, -static_cast<int>(10 + random.next() % 41));
            r = (random.next() & 1) ? 1.0 - gap : gap - 1.0;
            h = random.uniform(-3.0, 3.0);
            k = (random.next() & 1) ? h * (1.0 + 1e-9 * random.uniform(-1.0, 1.0)) : random.uniform(-3.0, 3.0);
            break;
        }
        case 6:  // special values mixed with ordinary ones
            h = (random.next() & 1) ? special() : random.uniform(-6.0, 6.0);
            k = (random.next() & 1) ? special() : random.uniform(-6.0, 6.0);
            r = (random.next() & 1) ? special_correlations[random.next() % special_correlation_count]
                                    : random.uniform(-1.0, 1.0);
            break;
        case 7:  // slopes far beyond +-1: the reflection
            h = random.uniform(-0.05, 0.05);
            k = random.uniform(-7.0, 7.0);
            r = random.uniform(-0.999, 0.999);
            if (random.next() & 1) {
                std::swap(h, k);
            }
            break;
        default:  // typical cases
            h = random.uniform(-5.0, 5.0);
            k = random.uniform(-5.0, 5.0);
            r = random.uniform(-0.99, 0.99);
            break;
        }
        switch (random.next() % 4) {
        case 0: upper = 0; break;
        case 1: upper = 1; break;
        case 2: upper = static_cast<std::int32_t>(random.next()); break;
        default: upper = (random.next() & 1) ? std::numeric_limits<std::int32_t>::min() : -1; break;
        }
    }
};

std::vector<int> lane_widths()
{
    std::vector<int> widths = {2};
    if (quorvanta_batch_widest_lanes() == 4) {
        widths.push_back(4);
    }
    return widths;
}

std::string lanes_name(const ::testing::TestParamInfo<int>& info) { return "lanes" + std::to_string(info.param); }

class Batch : public ::testing::TestWithParam<int> {};

// 10^7 cases in blocks of an odd length, each compared bit for bit with
// the one-case call (QUORVANTA_BATCH_CASES sets another count).
TEST_P(Batch, GivesTheOneCaseBitsOnGeneratedCases)
{
    const int lanes = GetParam();
    const char* setting = std::getenv("QUORVANTA_BATCH_CASES");
    const std::size_t total = setting ? std::strtoull(setting, nullptr, 10) : 10000000u;
    constexpr std::size_t block = 65537;
    std::vector<double> h(block), k(block), r(block), x(block), out(block), tails(block);
    std::vector<std::int32_t> upper(block);
    Generator generator;
    std::size_t differences = 0, done = 0, nan_results = 0;
    for (unsigned round = 0; done < total; ++round) {
        const std::size_t n = total - done < block ? total - done : block;
        for (std::size_t i = 0; i < n; ++i) {
            generator.next(static_cast<unsigned>((i + round) % 8), h[i], k[i], r[i], upper[i]);
            x[i] = (i & 1) ? h[i] : k[i];
        }
        quorvanta_bivnor_batch(lanes, n, h.data(), 8, k.data(), 8, r.data(), 8, out.data(), 8);
        quorvanta_alnorm_batch(lanes, n, x.data(), 8, upper.data(), 4, tails.data(), 8);
        for (std::size_t i = 0; i < n; ++i) {
            const double expected = bivnor(h[i], k[i], r[i]);
            nan_results += expected != expected;
            if (bits_of(out[i]) != bits_of(expected) && differences++ < 10) {
                ADD_FAILURE() << "bivnor(" << show(h[i]) << ", " << show(k[i]) << ", " << show(r[i]) << "): batch "
                              << show(out[i]) << ", one case " << show(expected);
            }
            const double tail = alnorm(x[i], upper[i]);
            if (bits_of(tails[i]) != bits_of(tail) && differences++ < 10) {
                ADD_FAILURE() << "alnorm(" << show(x[i]) << ", " << upper[i] << "): batch " << show(tails[i])
                              << ", one case " << show(tail);
            }
        }
        done += n;
    }
    EXPECT_EQ(differences, 0u) << "of " << total << " cases";
    // The special values do reach the NaN results.
    EXPECT_GT(nan_results, total / 1000);
}

// Every length up to a few blocks of every width, strides of whole and of
// odd numbers of bytes (unaligned elements), negative and zero strides,
// and the output in place of an input.
TEST_P(Batch, TakesArraysOfEveryShape)
{
    const int lanes = GetParam();
    constexpr std::size_t most = 41;
    Generator generator;
    double h[most], k[most], r[most];
    std::int32_t upper[most];
    for (std::size_t i = 0; i < most; ++i) {
        generator.next(static_cast<unsigned>(i % 8), h[i], k[i], r[i], upper[i]);
    }
    // Copies of the inputs at a stride of `step` bytes from an odd offset.
    struct Strided {
        std::vector<unsigned char> bytes;
        std::ptrdiff_t step;
        unsigned char* first;
        Strided(const void* values, std::size_t size, std::size_t n, std::ptrdiff_t stride, std::size_t offset)
            : bytes(n * static_cast<std::size_t>(stride < 0 ? -stride : stride) + 64), step(stride)
        {
            first = bytes.data() + offset + (stride < 0 && n > 0 ? (n - 1) * static_cast<std::size_t>(-stride) : 0);
            for (std::size_t i = 0; i < n; ++i) {
                std::memcpy(first + static_cast<std::ptrdiff_t>(i) * stride, static_cast<const char*>(values) + i * size,
                            size);
            }
        }
        double value(std::size_t i) const
        {
            double v;
            std::memcpy(&v, first + static_cast<std::ptrdiff_t>(i) * step, sizeof v);
            return v;
        }
    };
    for (std::size_t n = 0; n <= most; ++n) {
        for (const std::ptrdiff_t stride : {std::ptrdiff_t{8}, std::ptrdiff_t{24}, std::ptrdiff_t{-8},
                                            std::ptrdiff_t{13}}) {
            for (const std::size_t offset : {std::size_t{0}, std::size_t{3}}) {
                const Strided hs(h, 8, n, stride, offset), ks(k, 8, n, stride, offset + 1), rs(r, 8, n, stride, offset);
                const Strided us(upper, 4, n, stride, offset);
                Strided out(h, 8, n, -stride, offset), tails(h, 8, n, stride, offset + 2);
                quorvanta_bivnor_batch(lanes, n, reinterpret_cast<const double*>(hs.first), hs.step,
                                       reinterpret_cast<const double*>(ks.first), ks.step,
                                       reinterpret_cast<const double*>(rs.first), rs.step,
                                       reinterpret_cast<double*>(out.first), out.step);
                quorvanta_alnorm_batch(lanes, n, reinterpret_cast<const double*>(hs.first), hs.step,
                                       reinterpret_cast<const std::int32_t*>(us.first), us.step,
                                       reinterpret_cast<double*>(tails.first), tails.step);
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(bits_of(out.value(i)), bits_of(bivnor(h[i], k[i], r[i])))
                        << "n " << n << ", stride " << stride << ", offset " << offset << ", element " << i;
                    ASSERT_EQ(bits_of(tails.value(i)), bits_of(alnorm(h[i], upper[i])))
                        << "n " << n << ", stride " << stride << ", offset " << offset << ", element " << i;
                }
            }
        }
    }
    // A zero stride repeats one value; the output may be an input.
    double in_place[most];
    std::memcpy(in_place, h, sizeof h);
    const double correlation = -0.6;
    const std::int32_t selector = 0;
    quorvanta_bivnor_batch(lanes, most, in_place, 8, k, 8, &correlation, 0, in_place, 8);
    double tails[most];
    quorvanta_alnorm_batch(lanes, most, k, 8, &selector, 0, tails, 8);
    for (std::size_t i = 0; i < most; ++i) {
        EXPECT_EQ(bits_of(in_place[i]), bits_of(bivnor(h[i], k[i], correlation))) << "element " << i;
        EXPECT_EQ(bits_of(tails[i]), bits_of(alnorm(k[i], selector))) << "element " << i;
    }
    // Nothing is written for n = 0.
    double untouched = 7.0;
    quorvanta_bivnor_batch(lanes, 0, nullptr, 8, nullptr, 8, nullptr, 8, &untouched, 8);
    EXPECT_EQ(untouched, 7.0);
}

// Series of hundreds of thousands of iterations, beside short ones in the
// other lanes: they are handed to the one-case loop part way.
TEST_P(Batch, FinishesLongSeriesBesideShortOnes)
{
    const int lanes = GetParam();
    const double h[] = {-0.0, 0.3, 12.5, -1.0, 12.5, 2.0, -40.0, 0.5};
    const double k[] = {12.5, -0.2, 12.500000000000002, 1.5, -1.4189609, 2.0, -0.0, 0.5};
    const double r[] = {0.7071067811865476, 0.4, 1e-300, -0.3, -0.76158304898564988, 0.999999,
                        0.7071067811865476, -0.999999999};
    constexpr std::size_t n = sizeof h / sizeof h[0];
    double out[n];
    quorvanta_bivnor_batch(lanes, n, h, 8, k, 8, r, 8, out, 8);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(bits_of(out[i]), bits_of(bivnor(h[i], k[i], r[i])))
            << "bivnor(" << show(h[i]) << ", " << show(k[i]) << ", " << show(r[i]) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, Batch, ::testing::ValuesIn(lane_widths()), lanes_name);

}  // namespace
