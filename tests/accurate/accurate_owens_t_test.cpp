// Owen's T function: against the independent 100-digit reference of
// cases/owens_t_reference.txt (typical arguments, slopes next to 0, 1 and
// infinity, points next to 0 and far in the tails, where only the
// logarithm is a double), its closed forms and symmetries bit for bit, and
// its monotonicity.
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "quorvanta_accurate.h"
#include "support.h"

#ifndef QUORVANTA_OWENS_T_REFERENCE
#error "QUORVANTA_OWENS_T_REFERENCE must name tests/cases/owens_t_reference.txt"
#endif

namespace {

using qvtest::bits_of;
using qvtest::show;

constexpr double inf = std::numeric_limits<double>::infinity();

// |got - (hi + lo)| in units in the last place of hi (of 2^-1074 where hi
// is subnormal or zero).
double ulps(double got, double hi, double lo)
{
    if (std::isinf(hi)) {
        return got == hi ? 0.0 : inf;
    }
    const double unit = std::fabs(hi) < 0x1p-1022 ? 0x1p-1074 : std::ldexp(1.0, std::ilogb(hi) - 52);
    return std::fabs((got - hi) - lo) / unit;
}

TEST(OwensT, WithinOneUnitOfTheReferenceAndSoIsItsLogarithm)
{
    std::ifstream file(QUORVANTA_OWENS_T_REFERENCE);
    std::string line;
    int cases = 0, underflowing = 0;
    double worst = 0.0, worst_log = 0.0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name, words[6];
        fields >> name;
        for (std::string& word : words) {
            fields >> word;
        }
        double v[6];
        for (int i = 0; i < 6; ++i) {
            v[i] = std::strtod(words[i].c_str(), nullptr);
        }
        const double h = v[0], a = v[1];
        const std::string where = "T(" + show(h) + ", " + show(a) + ")";
        const double t = quorvanta_owens_t(h, a), log_t = quorvanta_owens_t_log(h, a);
        const double error = ulps(t, v[2], v[3]), log_error = ulps(log_t, v[4], v[5]);
        EXPECT_LE(error, 1.0) << where << " = " << show(t) << ", reference " << show(v[2]);
        EXPECT_LE(log_error, 1.0) << "log |" << where << "| = " << show(log_t) << ", reference " << show(v[4]);
        worst = std::fmax(worst, error);
        worst_log = std::fmax(worst_log, log_error);
        ++cases;
        underflowing += std::fabs(v[2]) < 0x1p-1022 ? 1 : 0;
    }
    ASSERT_GT(cases, 300) << "cannot read " << QUORVANTA_OWENS_T_REFERENCE;
    EXPECT_GT(underflowing, 30);
    std::printf("%d cases, worst error: %.3f units (T), %.3f units (log |T|)\n", cases, worst, worst_log);
}

TEST(OwensT, ClosedFormsAndSymmetriesBitForBit)
{
    EXPECT_EQ(quorvanta_owens_t(0.0, 1.0), 0.125);
    EXPECT_EQ(quorvanta_owens_t(0.0, inf), 0.25);
    EXPECT_EQ(quorvanta_owens_t(-0.0, -inf), -0.25);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> point(-9.0, 9.0), exponent(-12.0, 12.0);
    for (int i = 0; i < 2000; ++i) {
        const double h = point(random), a = std::exp2(exponent(random));
        const std::string where = "T(" + show(h) + ", " + show(a) + ")";
        const double t = quorvanta_owens_t(h, a);
        // even in h, odd in a
        EXPECT_EQ(bits_of(quorvanta_owens_t(-h, a)), bits_of(t)) << where;
        EXPECT_EQ(bits_of(quorvanta_owens_t(h, -a)), bits_of(-t)) << where;
        EXPECT_EQ(bits_of(quorvanta_owens_t_log(-h, -a)), bits_of(quorvanta_owens_t_log(h, a))) << where;
        // increasing in a, decreasing in |h|, below Q(|h|)/2
        EXPECT_LE(t, quorvanta_owens_t(h, a * 1.0001)) << where;
        EXPECT_GE(t, quorvanta_owens_t(std::fabs(h) + 1e-3, a)) << where;
        EXPECT_LE(t, 0.5 * quorvanta_norm_sf(std::fabs(h))) << where;
    }
    // T(h, inf) = Q(|h|)/2, where Q/2 is a normal double
    for (const double h : {0.0, 0.3, -1.0, 2.5, -7.0, 20.0, 37.0}) {
        EXPECT_EQ(bits_of(quorvanta_owens_t(h, inf)), bits_of(0.5 * quorvanta_norm_sf(std::fabs(h)))) << show(h);
        EXPECT_EQ(bits_of(quorvanta_owens_t(h, -inf)), bits_of(-0.5 * quorvanta_norm_sf(std::fabs(h)))) << show(h);
    }
    // zero slope, infinite point, NaN
    EXPECT_EQ(bits_of(quorvanta_owens_t(1.0, 0.0)), bits_of(0.0));
    EXPECT_EQ(bits_of(quorvanta_owens_t(1.0, -0.0)), bits_of(-0.0));
    EXPECT_EQ(bits_of(quorvanta_owens_t(inf, 2.0)), bits_of(0.0));
    EXPECT_EQ(bits_of(quorvanta_owens_t(-inf, -2.0)), bits_of(-0.0));
    EXPECT_EQ(quorvanta_owens_t_log(1.0, 0.0), -inf);
    EXPECT_EQ(quorvanta_owens_t_log(inf, 1.0), -inf);
    EXPECT_TRUE(std::isnan(quorvanta_owens_t(NAN, 1.0)) && std::isnan(quorvanta_owens_t(1.0, NAN)));
    EXPECT_TRUE(std::isnan(quorvanta_owens_t_log(NAN, 1.0)) && std::isnan(quorvanta_owens_t_log(1.0, NAN)));
    // Past h = 1.9e154 the logarithm is below -1.8e308; before, it is finite.
    EXPECT_EQ(quorvanta_owens_t_log(2e154, 0.5), -inf);
    EXPECT_TRUE(std::isfinite(quorvanta_owens_t_log(1.8e154, 0.5)));
    EXPECT_TRUE(std::isfinite(quorvanta_owens_t_log(1.8e154, 1e300)));
}

}  // namespace
