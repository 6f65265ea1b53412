// The accurate family and the floating-point environment: a quiet NaN goes
// through without raising invalid, ordinary arguments raise only inexact
// and underflow, and the rounding mode the caller set is left as it is.
#include <fenv.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "quorvanta_accurate.h"
#include "support.h"

namespace {

using qvtest::show;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int not_inexact = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// Every function of the family at one point (x, y, rho, and a, b for the
// rectangle's other corner); the gradient's components fill the last three.
constexpr int function_count = 14;
void evaluate_all(double x, double y, double rho, double a, double b, double results[function_count])
{
    results[0] = quorvanta_norm_cdf(x);
    results[1] = quorvanta_norm_sf(x);
    results[2] = quorvanta_norm_logcdf(x);
    results[3] = quorvanta_norm_pdf(x);
    results[4] = quorvanta_log(x);
    results[5] = quorvanta_bvn_cdf(x, y, rho);
    results[6] = quorvanta_bvn_sf(x, y, rho);
    results[7] = quorvanta_bvn_logcdf(x, y, rho);
    results[8] = quorvanta_bvn_logsf(x, y, rho);
    results[9] = quorvanta_bvn_rect(x, a, y, b, rho);
    results[10] = quorvanta_bvn_pdf(x, y, rho);
    quorvanta_bvn_cdf_gradient(x, y, rho, results + 11);
}

TEST(FloatingPointEnvironment, AQuietNaNGivesNaNAndRaisesNoFlag)
{
    const double nans[] = {nan, -nan};
    for (const double n : nans) {
        for (int position = 0; position < 5; ++position) {
            double arguments[5] = {0.5, -0.25, 0.5, 1.5, 2.0};
            arguments[position] = n;
            double results[function_count];
            feclearexcept(FE_ALL_EXCEPT);
            evaluate_all(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], results);
            EXPECT_EQ(fetestexcept(not_inexact), 0) << "NaN as argument " << position;
            // The univariate functions see only the first argument; the
            // rectangle all five; the others the first three.
            for (int f = 0; f < function_count; ++f) {
                const bool sees = f < 5 ? position == 0 : f == 9 || position < 3;
                if (sees) {
                    EXPECT_TRUE(std::isnan(results[f])) << "function " << f << ", NaN as argument " << position;
                }
            }
        }
    }
}

// Limits of magnitude 2^-500 to 2^27, zero and the infinities, and any
// correlation in [-1, 1]: the arithmetic meets no overflow, no invalid
// operation and no division by zero (underflow is an ordinary event in the
// tails).
TEST(FloatingPointEnvironment, OrdinaryArgumentsRaiseOnlyInexactAndUnderflow)
{
    std::mt19937_64 random(20261226);
    std::uniform_real_distribution<double> typical(-6.0, 6.0), unit(-1.0, 1.0), mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-500, 26), kind(0, 4);
    const auto limit = [&]() {
        switch (kind(random)) {
        case 0:
            return std::ldexp(mantissa(random), exponent(random)) * (random() & 1 ? 1.0 : -1.0);
        case 1:
            return random() & 1 ? std::numeric_limits<double>::infinity() : 0.0;
        default:
            return typical(random);
        }
    };
    const auto correlation = [&]() {
        switch (kind(random)) {
        case 0:
            return std::copysign(1.0 - std::ldexp(1.0, -1 - static_cast<int>(random() % 52)), unit(random));
        case 1:
            return random() & 1 ? 1.0 : -1.0;
        default:
            return unit(random);
        }
    };
    for (int i = 0; i < 2000; ++i) {
        const double x = limit(), y = limit(), rho = correlation(), a = limit(), b = limit();
        double results[function_count];
        feclearexcept(FE_ALL_EXCEPT);
        evaluate_all(std::fmin(x, a), std::fmin(y, b), rho, std::fmax(x, a), std::fmax(y, b), results);
        EXPECT_EQ(fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0)
            << "at " << show(x) << ", " << show(y) << ", " << show(rho) << ", " << show(a) << ", " << show(b);
    }
    // The density far out is +0 without forming squares that overflow.
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(qvtest::bits_of(quorvanta_bvn_pdf(1e300, 1.0, 0.5)), 0u);
    EXPECT_EQ(fetestexcept(not_inexact), 0);
}

// Results are defined in round-to-nearest; under another mode they may be
// a few units off, and the mode the caller set is the mode it gets back.
TEST(FloatingPointEnvironment, OtherRoundingModesAreLeftAsTheyAre)
{
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const double points[][5] = {{1.0, 1.0, 0.5, 2.0, 3.0}, {-3.0, 2.5, -0.9, 0.0, 4.0}, {0.0, 0.0, -0.5, 1e-300, 1e-300},
                                {-38.0, 1.0, 0.999999, -37.0, 2.0}};
    for (const int mode : modes) {
        for (const auto& p : points) {
            ASSERT_EQ(fesetround(mode), 0);
            double results[function_count];
            evaluate_all(p[0], p[1], p[2], p[3], p[4], results);
            const int after = fegetround();
            fesetround(FE_TONEAREST);
            EXPECT_EQ(after, mode) << "at " << show(p[0]);
        }
    }
}

}  // namespace
