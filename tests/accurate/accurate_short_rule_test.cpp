// The bivariate functions' methods held against each other: wherever the
// short rule, or the conditional integral next to |rho| = 1, certifies its
// result it must agree with the general method (each within a unit of the
// exact value, and both far closer before rounding: they differ by at most
// one rounding), and it must certify most of the calls it is for.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "accurate.h"

namespace {

using quorvanta::accurate::bivariate_lower_orthant_by_conditional_integral;
using quorvanta::accurate::bivariate_lower_orthant_by_general_method;
using quorvanta::accurate::bivariate_lower_orthant_by_short_rule;

using Method = bool (*)(double, double, double, double&, double&) noexcept;

struct Draw {
    double x, y, rho;
};

struct Region {
    const char* name;
    std::function<Draw(std::mt19937_64&)> draw;
    double least_share;  // of the cases the method must take
};

double uniform(std::mt19937_64& g, double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }

// rho = +-(1 - 10^-e), e uniform in [lo, hi]
double next_to_one(std::mt19937_64& g, double lo, double hi)
{
    const double rho = 1.0 - std::pow(10.0, -uniform(g, lo, hi));
    return uniform(g, 0.0, 1.0) < 0.5 ? rho : -rho;
}

// Each region's draws through the method and, where it certifies, the
// general method: the value and the logarithm within a unit.
template <std::size_t N>
void expect_agreement(Method method, const char* name, const Region (&regions)[N])
{
    std::mt19937_64 g(20261226);
    for (const Region& region : regions) {
        int taken = 0;
        const int count = 6000;
        for (int i = 0; i < count; ++i) {
            const Draw d = region.draw(g);
            double value = 0.0, logarithm = 0.0;
            if (!method(d.x, d.y, d.rho, value, logarithm)) {
                continue;
            }
            ++taken;
            double general = 0.0, general_logarithm = 0.0;
            ASSERT_TRUE(bivariate_lower_orthant_by_general_method(d.x, d.y, d.rho, general, general_logarithm));
            // The logarithm checks what the value cannot where it underflows
            // (where the value is above 1/2 the library takes the logarithm
            // from the complement, which the two methods do not give).
            for (const auto& [ours, other, what] :
                 {std::tuple{value, general, "Phi2"},
                  std::tuple{general > 0.5 ? 0.0 : logarithm, general > 0.5 ? 0.0 : general_logarithm, "log Phi2"}}) {
                const double unit = other == 0.0 ? 0x1p-1074 : std::fabs(std::nextafter(other, INFINITY) - other);
                ASSERT_LE(std::fabs(ours - other), unit)
                    << region.name << ": " << what << "(" << std::hexfloat << d.x << ", " << d.y << ", " << d.rho
                    << ") = " << ours << " by " << name << ", " << other << " by the general method";
            }
        }
        std::printf("%-26s %s took %d of %d\n", region.name, name, taken, count);
        EXPECT_GE(taken, region.least_share * count) << region.name;
    }
}

TEST(ShortRule, AgreesWithTheGeneralMethodWhereverItCertifies)
{
    const Region regions[] = {
        {"typical", [](std::mt19937_64& g) { return Draw{uniform(g, -4, 4), uniform(g, -4, 4), uniform(g, -0.99, 0.99)}; },
         0.9},
        {"wide", [](std::mt19937_64& g) { return Draw{uniform(g, -8, 8), uniform(g, -8, 8), uniform(g, -1, 1)}; }, 0.5},
        {"rho next to +-1",
         [](std::mt19937_64& g) { return Draw{uniform(g, -4, 4), uniform(g, -4, 4), next_to_one(g, 1, 8)}; }, 0.0},
        {"limits next to each other",
         [](std::mt19937_64& g) {
             const double x = uniform(g, -5, 5);
             const double y = (uniform(g, 0, 1) < 0.5 ? x : -x) + uniform(g, -1e-3, 1e-3);
             return Draw{x, y, uniform(g, -0.999, 0.999)};
         },
         0.0},
        {"y = +-x exactly",
         [](std::mt19937_64& g) {
             const double x = uniform(g, -8, 8);
             const double rho = uniform(g, 0, 1) < 0.5 ? uniform(g, -1, 1) : next_to_one(g, 1, 15);
             return Draw{x, uniform(g, 0, 1) < 0.5 ? x : -x, rho};
         },
         0.9},
        {"small limits",
         [](std::mt19937_64& g) {
             return Draw{std::pow(10.0, -uniform(g, 0, 9)) * (uniform(g, 0, 1) < 0.5 ? 1 : -1),
                         std::pow(10.0, -uniform(g, 0, 9)) * (uniform(g, 0, 1) < 0.5 ? 1 : -1), uniform(g, -0.99, 0.99)};
         },
         0.5},
        {"tails",
         [](std::mt19937_64& g) { return Draw{uniform(g, -8, -3), uniform(g, -8, -3), uniform(g, -0.95, 0.95)}; }, 0.5},
        {"limits to 38", [](std::mt19937_64& g) { return Draw{uniform(g, -38, 38), uniform(g, -38, 38), uniform(g, -1, 1)}; },
         0.5},
        {"limits to 10^6",
         [](std::mt19937_64& g) {
             return Draw{std::pow(10.0, uniform(g, 0, 6)) * (uniform(g, 0, 1) < 0.5 ? 1 : -1),
                         std::pow(10.0, uniform(g, 0, 6)) * (uniform(g, 0, 1) < 0.5 ? 1 : -1), uniform(g, -1, 1)};
         },
         0.9},
        {"far tails",
         [](std::mt19937_64& g) { return Draw{uniform(g, -38, -8), uniform(g, -38, -8), uniform(g, -0.99, 0.99)}; }, 0.5},
    };
    expect_agreement(bivariate_lower_orthant_by_short_rule, "the short rule", regions);
}

// The layer the short rule leaves: |rho| next to 1 with x -+ y next to 0,
// u = (y -+ |rho| x) / sqrt(1 - rho^2) in [-7, 7] (the method takes |u| <=
// 6), limits of either sign and in the tails.
std::function<Draw(std::mt19937_64&)> conditional_layer(double limit, double lo, double hi)
{
    return [=](std::mt19937_64& g) {
        const double rho = next_to_one(g, lo, hi);
        const double c = std::fabs(rho), s = std::sqrt((1 - rho) * (1 + rho));
        const double x = uniform(g, -limit, limit), u = uniform(g, -7, 7);
        return Draw{x, rho < 0 ? s * u - c * x : c * x - s * u, rho};
    };
}

TEST(ConditionalIntegral, AgreesWithTheGeneralMethodWhereverItCertifies)
{
    const auto layer = conditional_layer;
    const Region regions[] = {
        {"x -+ y next to 0", layer(4, 3.4, 15), 0.6},
        {"and limits to 38", layer(38, 3.4, 15), 0.5},
        {"and rho within 1e-8 of +-1", layer(8, 8, 15), 0.6},
    };
    expect_agreement(bivariate_lower_orthant_by_conditional_integral, "the conditional integral", regions);
}

// The nodes' copies for two, four and eight lanes (the baseline, AVX2,
// AVX-512; the loader picks one for the processor) give the bits of each
// other, the value, the logarithm and whether the method certifies: the
// short rule over the typical cases and those that take the start from rho
// = +-1, layers and split pieces, the conditional integral over its layer.
// A copy this processor lacks is skipped (and said so).
TEST(NodeCopies, EveryCopyGivesTheSameBits)
{
    using quorvanta::accurate::bivariate_lower_orthant_by_conditional_integral_in_lanes;
    using quorvanta::accurate::bivariate_lower_orthant_by_short_rule_in_lanes;
    using InLanes = bool (*)(int, double, double, double, double&, double&) noexcept;
    using Draws = std::vector<std::function<Draw(std::mt19937_64&)>>;
    const std::tuple<const char*, InLanes, Draws> methods[] = {
        {"the short rule", bivariate_lower_orthant_by_short_rule_in_lanes,
         {[](std::mt19937_64& g) { return Draw{uniform(g, -4, 4), uniform(g, -4, 4), uniform(g, -0.99, 0.99)}; },
          [](std::mt19937_64& g) { return Draw{uniform(g, -4, 4), uniform(g, -4, 4), next_to_one(g, 1, 12)}; },
          [](std::mt19937_64& g) { return Draw{uniform(g, -38, -3), uniform(g, -38, 38), uniform(g, -0.999, 0.999)}; }}},
        {"the conditional integral", bivariate_lower_orthant_by_conditional_integral_in_lanes,
         {conditional_layer(4, 3.4, 15), conditional_layer(38, 3.4, 15)}},
    };
    for (const auto& [name, method, draws] : methods) {
        for (const int lanes : {2, 4, 8}) {
            double value = 0.0, logarithm = 0.0;
            // a case each method certifies, wherever the copy exists
            if (!method(lanes, 0.5, 1.0, 0.5, value, logarithm) &&
                !method(lanes, -2.0, 2.0000001, -0.999999, value, logarithm)) {
                std::printf("%s: no copy for %d lanes on this processor\n", name, lanes);
                continue;
            }
            std::mt19937_64 g(20261227);
            int compared = 0;
            for (const auto& draw : draws) {
                for (int i = 0; i < 2000; ++i) {
                    const Draw d = draw(g);
                    double v = 0.0, l = 0.0, chosen = 0.0, chosen_logarithm = 0.0;
                    const bool certified = method(lanes, d.x, d.y, d.rho, v, l);
                    ASSERT_EQ(certified, method(0, d.x, d.y, d.rho, chosen, chosen_logarithm))
                        << name << ", " << lanes << " lanes at (" << std::hexfloat << d.x << ", " << d.y << ", " << d.rho
                        << ")";
                    if (certified) {
                        ASSERT_EQ(std::memcmp(&v, &chosen, sizeof v), 0) << name << ", " << lanes << " lanes, Phi2";
                        ASSERT_EQ(std::memcmp(&l, &chosen_logarithm, sizeof l), 0) << name << ", " << lanes << " lanes, log Phi2";
                        ++compared;
                    }
                }
            }
            std::printf("%s, %d lanes: %d certified values, as the loader's copy gives them\n", name, lanes, compared);
            EXPECT_GT(compared, 1000 * static_cast<int>(draws.size()));
        }
    }
}

}  // namespace
