// The bivariate probability and its by-reference entry beyond the tabled
// values: the closed forms and the error value over many arguments, the
// by-reference contract (aliasing, null addresses), and the long series.
#include <cmath>
#include <cstdint>
#include <limits>

#include "core.h"
#include "support.h"

namespace {

using namespace qvtest;

double limit(SplitMix64& random)
{
    return random.next() % 8 == 0 ? from_bits(random.next()) : random.uniform(-8.0, 8.0);
}


TEST(ClosedForms, ZeroAndUnitCorrelationsOverManyLimits)
{
    SplitMix64 random{11};
    for (int i = 0; i < 100000; ++i) {
        const double h = limit(random);
        const double k = limit(random);
        const double qh = alnorm(h, 1);
        const double qk = alnorm(k, 1);
        // Independence is Q(h) Q(k) to the bit.
        ASSERT_EQ(bits_of(bivnor(h, k, 0.0)), bits_of(qh * qk)) << show(h) << " " << show(k);
        // r = +1: the upper tail at the larger limit (h for a NaN difference).
        ASSERT_EQ(bits_of(bivnor(h, k, 1.0)), bits_of(h - k < 0.0 ? qk : qh))
            << show(h) << " " << show(k);
    }
}

TEST(ErrorValue, MinusOneExactlyWhenTheCorrelationIsOutOfRange)
{
    SplitMix64 random{12};
    for (int i = 0; i < 100000; ++i) {
        const double h = limit(random);
        const double k = limit(random);
        const double r = random.next() % 2 == 0 ? random.uniform(-1.5, 1.5) : from_bits(random.next());
        const double value = bivnor(h, k, r);
        const bool out_of_range = 1.0 - r * r < 0.0;
        ASSERT_EQ(bits_of(value) == bits_of(-1.0), out_of_range) << show(h) << show(k) << show(r);
        if (!out_of_range && !std::isnan(value)) {
            ASSERT_TRUE(value >= 0.0 && value <= 1.0) << show(h) << show(k) << show(r);
        }
        if (std::isnan(value)) {
            // NaN only for a NaN correlation or on the general path with a
            // NaN or overflowing limit.
            const bool huge = std::isnan(h) || std::isnan(k) || std::fabs(h) >= 1.3407807929942597e154 ||
                              std::fabs(k) >= 1.3407807929942597e154;
            ASSERT_TRUE(std::isnan(r) || huge) << show(h) << show(k) << show(r);
        }
    }
}

TEST(ByReference, AliasedAndSharedCells)
{
    const double expected = bivnor(1.0, -0.2, 0.6);

    // result is the h cell: it ends up holding the answer, k and r stay.
    double cells[3] = {1.0, -0.2, 0.6};
    const double returned = fastbivnor(&cells[0], &cells[1], &cells[2], &cells[0]);
    EXPECT_EQ(bits_of(cells[0]), bits_of(expected));
    EXPECT_EQ(bits_of(returned), bits_of(expected));
    EXPECT_EQ(bits_of(cells[1]), bits_of(-0.2));
    EXPECT_EQ(bits_of(cells[2]), bits_of(0.6));

    // result is the r cell.
    double h = 1.0, k = -0.2, r = 0.6;
    fastbivnor(&h, &k, &r, &r);
    EXPECT_EQ(bits_of(r), bits_of(expected));

    // One cell for both limits.
    double limit = 0.5, correlation = 0.5, out = 0.0;
    fastbivnor(&limit, &limit, &correlation, &out);
    EXPECT_EQ(bits_of(out), bits_of(bivnor(0.5, 0.5, 0.5)));
    EXPECT_EQ(bits_of(limit), bits_of(0.5));

    // The error value is stored like any other.
    double two = 2.0, zero = 0.0;
    out = 0.0;
    EXPECT_EQ(bits_of(fastbivnor(&zero, &zero, &two, &out)), bits_of(-1.0));
    EXPECT_EQ(bits_of(out), bits_of(-1.0));
}

TEST(ByReference, NullAddressesGiveNaNInsteadOfACrash)
{
    double h = 1.0, k = 1.0, r = 0.5;
    const double expected = bivnor(1.0, 1.0, 0.5);

    struct Row {
        const double* h;
        const double* k;
        const double* r;
        const char* why;
    };
    const Row null_inputs[] = {
        {nullptr, &k, &r, "null h"},
        {&h, nullptr, &r, "null k"},
        {&h, &k, nullptr, "null r"},
        {nullptr, nullptr, nullptr, "all null"},
    };
    for (const Row& row : null_inputs) {
        double out = 0.25;
        const double returned = fastbivnor(row.h, row.k, row.r, &out);
        EXPECT_EQ(bits_of(returned), 0x7FF8000000000000u) << row.why;
        EXPECT_EQ(bits_of(out), 0x7FF8000000000000u) << row.why;
        EXPECT_TRUE(same_bits(fastbivnor(row.h, row.k, row.r, nullptr), any_nan)) << row.why;
    }

    // A null result: computed and returned, nothing stored.
    EXPECT_EQ(bits_of(fastbivnor(&h, &k, &r, nullptr)), bits_of(expected));
    EXPECT_EQ(bits_of(h), bits_of(1.0));
}

// A slope a few units in the last place from -1 with a large abscissa: the
// single T term runs its series 159,154,932 times before the stop rule ends
// it.  This is the slowest call the library has.
TEST(LongSeries, SlopeNextToMinusOneRunsToTheStopRule)
{
    EXPECT_TRUE(same_bits(bivnor(0.0, 13.5, 0.7071067811865476), 0x3DF12D3D343BCC52u));
}

}  // namespace
