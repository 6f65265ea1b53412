// Properties of the normal tail area that must hold for every argument, not
// just the tabled ones: the mirror symmetry, the exact complement inside the
// lower-tail cut-off, the meaning of the other selectors, and the accuracy.
#include <cmath>
#include <cstdint>

#include "core.h"
#include "support.h"

namespace {

using namespace qvtest;


// Arguments across all of the ranges, plus arbitrary bit patterns.
double any_argument(SplitMix64& random)
{
    switch (random.next() % 4) {
    case 0: return random.uniform(-1.5, 1.5);
    case 1: return random.uniform(-14.0, 14.0);
    case 2: return random.uniform(-40.0, 40.0);
    default: return from_bits(random.next());
    }
}

TEST(Symmetry, NegatingXSwapsTheTails)
{
    SplitMix64 random{1};
    for (int i = 0; i < 200000; ++i) {
        const double x = any_argument(random);
        if (std::isnan(x)) {
            continue;
        }
        for (std::int32_t upper : {0, 1}) {
            ASSERT_EQ(bits_of(alnorm(-x, upper)), bits_of(alnorm(x, 1 - upper)))
                << "x = " << show(x) << ", upper = " << upper;
        }
    }
}

TEST(Complement, TailsAreExactComplementsUpToTheLowerCutOff)
{
    SplitMix64 random{2};
    for (int i = 0; i < 100000; ++i) {
        const double x = i == 0 ? 5.0 : random.uniform(0.0, 5.0);
        ASSERT_EQ(bits_of(alnorm(x, 0)), bits_of(1.0 - alnorm(x, 1))) << "x = " << show(x);
    }
}

TEST(Selectors, OtherValuesGiveTheUpperTailOfTheMagnitudeUpToFive)
{
    SplitMix64 random{3};
    const std::int32_t selectors[] = {2, -1, 3, 1000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int i = 0; i < 50000; ++i) {
        const double x = any_argument(random);
        const double z = std::fabs(x);
        const double expected = z <= 5.0 ? alnorm(z, 1) : 0.0;  // NaN counts as beyond
        for (std::int32_t upper : selectors) {
            ASSERT_EQ(bits_of(alnorm(x, upper)), bits_of(expected))
                << "x = " << show(x) << ", upper = " << upper;
        }
    }
}

TEST(Range, ResultIsAlwaysAProbability)
{
    SplitMix64 random{4};
    for (int i = 0; i < 200000; ++i) {
        const double x = from_bits(random.next());
        const auto upper = static_cast<std::int32_t>(random.next() % 5) - 2;
        const double value = alnorm(x, upper);
        ASSERT_TRUE(value >= 0.0 && value <= 1.0) << show(x) << " upper " << upper;
    }
}

// erfc of the platform is accurate to a few units in the last place, far
// below the 5e-12 being checked.
TEST(Accuracy, UpperTailWithinTheStatedBounds)
{
    double worst_absolute = 0.0;
    double worst_relative = 0.0;
    for (int i = 0; i <= 125000; ++i) {
        const double x = i * 1e-4;
        const double exact = 0.5 * std::erfc(x / std::sqrt(2.0));
        const double error = std::fabs(alnorm(x, 1) - exact);
        worst_absolute = std::fmax(worst_absolute, error);
        worst_relative = std::fmax(worst_relative, error / exact);
    }
    EXPECT_LT(worst_absolute, 5e-12);
    EXPECT_LT(worst_relative, 5e-11);
}

}  // namespace
