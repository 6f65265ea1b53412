// The accurate family's bivariate normal functions: against the independent
// 50-digit reference of cases/bivariate_reference.txt (typical cases and
// the hard regions), the limits that must be exact, the identities, and
// the monotonicity and Frechet bounds on random points.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvanta_accurate.h"
#include "support.h"

#ifndef QUORVANTA_BIVARIATE_REFERENCE
#error "QUORVANTA_BIVARIATE_REFERENCE must name tests/cases/bivariate_reference.txt"
#endif

namespace {

using qvtest::bits_of;
using qvtest::show;

constexpr double inf = std::numeric_limits<double>::infinity();

struct Reference {
    std::string kind;
    std::vector<double> arguments;
    double value_hi, value_lo;  // the reference as a double-double
    double log_hi, log_lo;
    std::vector<double> more;  // what follows the first value, as pairs
};

std::vector<Reference> read_references()
{
    std::vector<Reference> out;
    std::ifstream file(QUORVANTA_BIVARIATE_REFERENCE);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Reference r;
        fields >> r.kind;
        const int count = r.kind == "rect" ? 5 : 3;
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) {
            words.push_back(word);
        }
        for (int i = 0; i < count; ++i) {
            r.arguments.push_back(std::strtod(words.at(i).c_str(), nullptr));
        }
        r.value_hi = std::strtod(words.at(count).c_str(), nullptr);
        r.value_lo = std::strtod(words.at(count + 1).c_str(), nullptr);
        for (std::size_t i = count + 2; i < words.size(); ++i) {
            r.more.push_back(std::strtod(words[i].c_str(), nullptr));
        }
        r.log_hi = r.more.size() >= 2 ? r.more[0] : 0.0;
        r.log_lo = r.more.size() >= 2 ? r.more[1] : 0.0;
        out.push_back(r);
    }
    return out;
}

// |got - (hi + lo)| in units in the last place of hi (of 2^-1074 where hi
// is subnormal or zero).
double ulps(double got, double hi, double lo)
{
    if (std::isinf(hi)) {
        return got == hi ? 0.0 : inf;
    }
    const double unit = hi == 0.0 || std::fabs(hi) < 0x1p-1022 ? 0x1p-1074
                                                                : std::ldexp(1.0, std::ilogb(hi) - 52);
    return std::fabs((got - hi) - lo) / unit;
}

std::string call(const Reference& r)
{
    std::string text = r.kind + "(";
    for (std::size_t i = 0; i < r.arguments.size(); ++i) {
        text += (i ? ", " : "") + show(r.arguments[i]);
    }
    return text + ")";
}

TEST(Bivariate, OrthantsAndLogarithmsWithinOneUnitOfTheReference)
{
    const std::vector<Reference> references = read_references();
    ASSERT_GT(references.size(), 200u) << "cannot read " << QUORVANTA_BIVARIATE_REFERENCE;
    double worst = 0.0, worst_log = 0.0;
    for (const Reference& r : references) {
        if (r.kind != "cdf") {
            continue;
        }
        const double x = r.arguments[0], y = r.arguments[1], rho = r.arguments[2];
        const double cdf = quorvanta_bvn_cdf(x, y, rho);
        const double sf = quorvanta_bvn_sf(-x, -y, rho);
        const double error = ulps(cdf, r.value_hi, r.value_lo);
        EXPECT_LE(error, 1.0) << call(r) << " = " << show(cdf) << ", reference " << show(r.value_hi);
        EXPECT_EQ(bits_of(sf), bits_of(cdf)) << call(r);
        // Symmetric in x and y, bit for bit.
        EXPECT_EQ(bits_of(quorvanta_bvn_cdf(y, x, rho)), bits_of(cdf)) << call(r);
        const double log_cdf = quorvanta_bvn_logcdf(x, y, rho);
        const double log_error = ulps(log_cdf, r.log_hi, r.log_lo);
        EXPECT_LE(log_error, 1.0) << "log " << call(r) << " = " << show(log_cdf) << ", reference "
                                  << show(r.log_hi);
        EXPECT_EQ(bits_of(quorvanta_bvn_logsf(-x, -y, rho)), bits_of(log_cdf)) << call(r);
        worst = std::fmax(worst, error);
        worst_log = std::fmax(worst_log, log_error);
    }
    std::printf("worst error: %.3f units (Phi2), %.3f units (log Phi2)\n", worst, worst_log);
}

// The gradients of log Phi2 and of the upper orthant's log, deep in the
// tails too, where Phi2 underflows.
TEST(Bivariate, GradientsOfTheLogarithmsWithinTwoUnits)
{
    int points = 0;
    double worst = 0.0;
    for (const Reference& r : read_references()) {
        if (r.kind != "lgrad") {
            continue;
        }
        ++points;
        const double x = r.arguments[0], y = r.arguments[1], rho = r.arguments[2];
        double gradient[3], upper[3];
        quorvanta_bvn_logcdf_gradient(x, y, rho, gradient);
        quorvanta_bvn_logsf_gradient(-x, -y, rho, upper);
        const double expected[3][2] = {{r.value_hi, r.value_lo}, {r.more[0], r.more[1]}, {r.more[2], r.more[3]}};
        for (int i = 0; i < 3; ++i) {
            const double error = ulps(gradient[i], expected[i][0], expected[i][1]);
            EXPECT_LE(error, 2.0) << "component " << i << " of " << call(r) << " = " << show(gradient[i]);
            worst = std::fmax(worst, error);
        }
        // P(X > -x, Y > -y) = Phi2(x, y): its gradient in (h, k) is minus
        // that in (x, y), bit for bit.
        EXPECT_EQ(bits_of(upper[0]), bits_of(-gradient[0])) << call(r);
        EXPECT_EQ(bits_of(upper[1]), bits_of(-gradient[1])) << call(r);
        EXPECT_EQ(bits_of(upper[2]), bits_of(gradient[2])) << call(r);
    }
    EXPECT_GE(points, 40);
    std::printf("worst error: %.3f units (gradient of log Phi2)\n", worst);
    // Where Phi2 is 0 the logarithm has no gradient.
    double nan_gradient[3];
    quorvanta_bvn_logcdf_gradient(-HUGE_VAL, 1.0, 0.5, nan_gradient);
    EXPECT_TRUE(std::isnan(nan_gradient[0]) && std::isnan(nan_gradient[1]) && std::isnan(nan_gradient[2]));
}

TEST(Bivariate, GradientAndDensityWithinTheirBounds)
{
    int points = 0;
    for (const Reference& r : read_references()) {
        if (r.kind != "grad") {
            continue;
        }
        ++points;
        const double x = r.arguments[0], y = r.arguments[1], rho = r.arguments[2];
        double gradient[3];
        quorvanta_bvn_cdf_gradient(x, y, rho, gradient);
        // (the reference's values: d/dx in value_hi/lo, d/dy and phi2 after it)
        const double expected[3][2] = {{r.value_hi, r.value_lo}, {r.more[0], r.more[1]}, {r.more[2], r.more[3]}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(ulps(gradient[i], expected[i][0], expected[i][1]), 2.0)
                << "component " << i << " of " << call(r) << " = " << show(gradient[i]);
        }
        EXPECT_LE(ulps(quorvanta_bvn_pdf(x, y, rho), expected[2][0], expected[2][1]), 1.0) << "density " << call(r);
    }
    EXPECT_GE(points, 16);
}

TEST(Bivariate, RectanglesKeepTheirRelativeAccuracy)
{
    int rectangles = 0;
    for (const Reference& r : read_references()) {
        if (r.kind != "rect") {
            continue;
        }
        ++rectangles;
        const std::vector<double>& a = r.arguments;
        const double got = quorvanta_bvn_rect(a[0], a[1], a[2], a[3], a[4]);
        const double relative = std::fabs((got - r.value_hi) - r.value_lo) / r.value_hi;
        EXPECT_LE(relative, 0x1p-45) << call(r) << " = " << show(got) << ", reference " << show(r.value_hi);
    }
    EXPECT_GT(rectangles, 10);
}

// Far in the tails the value underflows to 0 exactly where its logarithm
// says it is below the smallest subnormal's half (the value functions
// answer such calls from a bound, without the integral).
TEST(Bivariate, ValuesUnderflowToZeroWhereTheLogarithmSaysSo)
{
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> limit(-60.0, -20.0), other(-60.0, 60.0), correlation(-0.999, 0.999);
    int zeros = 0;
    for (int i = 0; i < 3000; ++i) {
        const double x = limit(random), y = i % 3 == 0 ? other(random) : limit(random), rho = correlation(random);
        const double value = quorvanta_bvn_cdf(x, y, rho), log_value = quorvanta_bvn_logcdf(x, y, rho);
        const std::string where = "bvn_cdf(" + show(x) + ", " + show(y) + ", " + show(rho) + ")";
        if (log_value < -745.2) {  // below 2^-1075.1
            EXPECT_EQ(bits_of(value), bits_of(0.0)) << where << ", log " << show(log_value);
        }
        if (value == 0.0) {
            EXPECT_LE(log_value, -744.4) << where;  // at most 2^-1074 by a unit
            ++zeros;
        }
        EXPECT_EQ(bits_of(quorvanta_bvn_sf(-x, -y, rho)), bits_of(value)) << where;
    }
    EXPECT_GT(zeros, 1000);
    // rho next to -1, where X + Y has the small variance 2 (1 + rho): x + y
    // about 25 to 45 of its deviations below 0, limits of either sign.
    std::uniform_real_distribution<double> deviations(-45.0, -25.0), any_limit(-6.0, 6.0), digits(2.0, 15.0);
    int near_minus_one_zeros = 0;
    for (int i = 0; i < 600; ++i) {
        const double delta = std::pow(10.0, -digits(random)), rho = -1.0 + delta;
        const double x = any_limit(random), y = deviations(random) * std::sqrt(2.0 * (1.0 + rho)) - x;
        const double value = quorvanta_bvn_cdf(x, y, rho), log_value = quorvanta_bvn_logcdf(x, y, rho);
        const std::string where = "bvn_cdf(" + show(x) + ", " + show(y) + ", " + show(rho) + ")";
        if (log_value < -745.2) {
            EXPECT_EQ(bits_of(value), bits_of(0.0)) << where << ", log " << show(log_value);
        }
        if (value == 0.0) {
            EXPECT_LE(log_value, -744.4) << where;
            ++near_minus_one_zeros;
        }
    }
    EXPECT_GT(near_minus_one_zeros, 100);
}

TEST(Bivariate, LimitsAreTheUnivariateValuesExactly)
{
    for (const double t : {-38.0, -5.5, -1.0, -1e-300, 0.0, 0.3, 2.0, 8.0, 40.0}) {
        for (const double rho : {-1.0, -0.7, 0.0, 0.4, 1.0}) {
            const std::string where = "t = " + show(t) + ", rho = " + show(rho);
            EXPECT_EQ(bits_of(quorvanta_bvn_cdf(inf, t, rho)), bits_of(quorvanta_norm_cdf(t))) << where;
            EXPECT_EQ(bits_of(quorvanta_bvn_cdf(t, inf, rho)), bits_of(quorvanta_norm_cdf(t))) << where;
            EXPECT_EQ(quorvanta_bvn_cdf(-inf, t, rho), 0.0) << where;
            EXPECT_EQ(quorvanta_bvn_logcdf(t, -inf, rho), -inf) << where;
            EXPECT_EQ(bits_of(quorvanta_bvn_logcdf(inf, t, rho)), bits_of(quorvanta_norm_logcdf(t))) << where;
            EXPECT_EQ(bits_of(quorvanta_bvn_sf(-inf, t, rho)), bits_of(quorvanta_norm_sf(t))) << where;
        }
        // rho = 1: Phi(min); rho = -1: max(0, Phi(x) + Phi(y) - 1).
        EXPECT_EQ(bits_of(quorvanta_bvn_cdf(t, t + 1.0, 1.0)), bits_of(quorvanta_norm_cdf(t)));
        EXPECT_EQ(quorvanta_bvn_cdf(t, -t, -1.0), 0.0);
        EXPECT_EQ(quorvanta_bvn_cdf(t, -t - 1.0, -1.0), 0.0);
    }
    // Rectangles with infinite sides are the orthants and the whole plane.
    for (const double rho : {-0.6, 0.0, 0.5}) {
        EXPECT_EQ(quorvanta_bvn_rect(-inf, inf, -inf, inf, rho), 1.0) << show(rho);
        const double orthant = quorvanta_bvn_cdf(0.7, -0.4, rho);
        EXPECT_NEAR(quorvanta_bvn_rect(-inf, 0.7, -inf, -0.4, rho), orthant, 2.0 * std::ldexp(1.0, std::ilogb(orthant) - 52));
    }
    EXPECT_EQ(quorvanta_bvn_rect(0.0, inf, 0.0, inf, 0.5), 1.0 / 3.0);
    // rho = -1 inside: P(-y < X <= x), as a difference of the upper tails.
    const double inside = quorvanta_norm_sf(3.0) - quorvanta_norm_sf(4.0);
    EXPECT_NEAR(quorvanta_bvn_cdf(-3.0, 4.0, -1.0), inside, std::ldexp(1.0, std::ilogb(inside) - 52));
    // rho = 0: the product of the two factors, rounded once.
    for (const double x : {-9.0, -1.5, 0.0, 2.5}) {
        for (const double y : {-7.0, 0.5, 3.0}) {
            const double product = quorvanta_norm_cdf(x) * quorvanta_norm_cdf(y);
            EXPECT_LE(std::fabs(quorvanta_bvn_cdf(x, y, 0.0) - product), 2.0 * std::ldexp(1.0, std::ilogb(product) - 52))
                << show(x) << ", " << show(y);
        }
    }
}

TEST(Bivariate, BadArgumentsGiveNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double rho : {1.0000000000000002, -1.5, inf, nan}) {
        EXPECT_TRUE(std::isnan(quorvanta_bvn_cdf(0.5, 0.5, rho)));
        EXPECT_TRUE(std::isnan(quorvanta_bvn_logsf(0.5, 0.5, rho)));
        EXPECT_TRUE(std::isnan(quorvanta_bvn_pdf(0.5, 0.5, rho)));
        EXPECT_TRUE(std::isnan(quorvanta_bvn_rect(0.0, 1.0, 0.0, 1.0, rho)));
    }
    EXPECT_TRUE(std::isnan(quorvanta_bvn_cdf(nan, 0.5, 0.5)));
    EXPECT_TRUE(std::isnan(quorvanta_bvn_sf(0.5, nan, 0.5)));
    double gradient[3] = {0, 0, 0};
    quorvanta_bvn_cdf_gradient(nan, 1.0, 0.5, gradient);
    EXPECT_TRUE(std::isnan(gradient[0]) && std::isnan(gradient[1]) && std::isnan(gradient[2]));
}

TEST(Bivariate, FrechetBoundsAndMonotonicityOnRandomPoints)
{
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> limit(-8.0, 8.0), correlation(-1.0, 1.0);
    int violations = 0;
    for (int i = 0; i < 3000; ++i) {
        const double x = limit(random), y = limit(random), rho = correlation(random);
        const double p = quorvanta_bvn_cdf(x, y, rho);
        const double px = quorvanta_norm_cdf(x), py = quorvanta_norm_cdf(y);
        // Upper bound min(Phi(x), Phi(y)); lower bound Phi(x) + Phi(y) - 1 =
        // Phi(min) - Q(max), each within the family's stated unit.
        const double unit = std::ldexp(1.0, std::ilogb(std::fmax(p, 0x1p-1022)) - 52);
        const double first = x < y ? px : py, second = x < y ? quorvanta_norm_sf(y) : quorvanta_norm_sf(x);
        // (the bound from rounded Phi and Q errs by a unit of the larger)
        const double slack = std::ldexp(1.0, std::ilogb(std::fmax(first, std::fmax(second, 0x1p-1022))) - 52);
        if (p > std::fmin(px, py) + unit || p < first - second - 2.0 * unit - slack || p < 0.0) {
            if (++violations <= 5) {
                ADD_FAILURE() << "Frechet bounds at " << show(x) << ", " << show(y) << ", " << show(rho);
            }
        }
        // A higher limit never gives a smaller probability, beyond a unit.
        const double higher = quorvanta_bvn_cdf(std::nextafter(x, inf) + 1e-3, y, rho);
        if (higher < p - unit) {
            if (++violations <= 5) {
                ADD_FAILURE() << "falls as x rises at " << show(x) << ", " << show(y) << ", " << show(rho);
            }
        }
        // A larger correlation never gives a smaller probability either.
        if (rho < 0.999 && quorvanta_bvn_cdf(x, y, rho + 1e-3) < p - unit) {
            if (++violations <= 5) {
                ADD_FAILURE() << "falls as rho rises at " << show(x) << ", " << show(y) << ", " << show(rho);
            }
        }
    }
    EXPECT_EQ(violations, 0);
}

TEST(Bivariate, DensityAndGradientMatchTheirClosedForms)
{
    // phi2(x, y; 0) = phi(x) phi(y); phi2(0, 0; rho) = 1/(2 pi sqrt(1 - rho^2)).
    for (const double x : {-6.0, -1.0, 0.0, 0.5, 3.0}) {
        for (const double y : {-2.0, 0.0, 4.0}) {
            const double product = quorvanta_norm_pdf(x) * quorvanta_norm_pdf(y);
            EXPECT_NEAR(quorvanta_bvn_pdf(x, y, 0.0), product, 2.5 * std::ldexp(1.0, std::ilogb(product) - 52));
        }
    }
    EXPECT_NEAR(quorvanta_bvn_pdf(0.0, 0.0, 0.6), 0.19894367886486918, 3e-17);  // 1/(2 pi 0.8)
    EXPECT_EQ(quorvanta_bvn_pdf(1.0, 1.0, 1.0), inf);
    EXPECT_EQ(quorvanta_bvn_pdf(1.0, 2.0, 1.0), 0.0);
    // The gradient against central differences of the family's own Phi2.
    const double points[][3] = {{0.3, -0.2, 0.5}, {-2.0, 1.0, -0.8}, {1.5, 1.5, 0.95}, {-4.0, -3.5, 0.2}};
    for (const auto& point : points) {
        double gradient[3];
        quorvanta_bvn_cdf_gradient(point[0], point[1], point[2], gradient);
        const double step = 1e-5;
        for (int i = 0; i < 3; ++i) {
            double up[3] = {point[0], point[1], point[2]}, down[3] = {point[0], point[1], point[2]};
            up[i] += step;
            down[i] -= step;
            const double numeric =
                (quorvanta_bvn_cdf(up[0], up[1], up[2]) - quorvanta_bvn_cdf(down[0], down[1], down[2])) / (2 * step);
            EXPECT_NEAR(gradient[i], numeric, 1e-8 * std::fmax(1.0, std::fabs(numeric)))
                << "component " << i << " at " << show(point[0]) << ", " << show(point[1]) << ", " << show(point[2]);
        }
    }
}

}  // namespace
