// The accurate family against MPFR: Phi, Q, log Phi, phi and log, each
// compared bit for bit with MPFR's value at 320 bits rounded once to a
// double, over every path and the hard regions: typical arguments, the
// tails, the underflow ends, subnormal and tiny arguments, both sides of
// the switch from series to continued fraction at 5, log Phi where Phi
// underflows, log over all doubles and next to 1; and the special values.
//
// QUORVANTA_ACCURATE_CASES sets the number of random arguments per region
// (default 4,000; the long runs of the notes used 10^6 and more).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "accurate_reference.h"
#include "quorvanta_accurate.h"
#include "support.h"

namespace {

using namespace qvtest;

bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : bits_of(a) == bits_of(b); }

// Compares every argument on all cores; reports the first few mismatches.
int check(Accurate f, const std::vector<double>& arguments)
{
    const unsigned workers = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::string>> found(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (std::size_t i = w; i < arguments.size(); i += workers) {
                const double x = arguments[i];
                const double expected = reference(f, x);
                const double got = ours(f, x);
                if (!same(got, expected)) {
                    found[w].push_back(std::string(name_of(f)) + "(" + show(x) + "): got " + show(got) +
                                       ", expected " + show(expected));
                }
            }
            mpfr_free_cache();
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    int mismatches = 0;
    for (const auto& list : found) {
        for (const std::string& message : list) {
            if (++mismatches <= 5) {
                ADD_FAILURE() << message;
            }
        }
    }
    return mismatches;
}

int cases_per_region()
{
    const char* text = std::getenv("QUORVANTA_ACCURATE_CASES");
    return text != nullptr ? std::atoi(text) : 4000;
}

// Random arguments, n of each kind, from a fixed seed per kind.
std::vector<double> arguments(std::uint64_t seed, int n, const std::function<double(SplitMix64&)>& make)
{
    SplitMix64 random{seed};
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(make(random));
    }
    return out;
}

// A magnitude spread evenly over the binades from 2^low to 2^high.
double log_uniform(SplitMix64& random, int low, int high)
{
    const int e = low + static_cast<int>(random.next() % static_cast<std::uint64_t>(high - low + 1));
    return std::ldexp(random.uniform(1.0, 2.0), e);
}

double random_sign(SplitMix64& random, double x) { return (random.next() & 1) != 0 ? -x : x; }

TEST(AccurateNormal, DistributionFunctionsOverEveryPath)
{
    const int n = cases_per_region();
    const std::vector<std::function<double(SplitMix64&)>> regions = {
        [](SplitMix64& r) { return r.uniform(-8.0, 8.0); },                                      // typical
        [](SplitMix64& r) { return r.uniform(-40.0, 40.0); },                                    // tails
        [](SplitMix64& r) { return r.uniform(4.9, 5.1) * ((r.next() & 1) ? -1 : 1); },            // the switch
        [](SplitMix64& r) { return random_sign(r, r.uniform(8.4, 8.6)); },                       // Q's table ends
        [](SplitMix64& r) { return random_sign(r, r.uniform(37.5, 38.8)); },                     // underflow end
        [](SplitMix64& r) { return random_sign(r, log_uniform(r, -1074, -1)); },                 // near 0
        [](SplitMix64& r) { return random_sign(r, log_uniform(r, 5, 1023)); },                   // huge
    };
    std::uint64_t seed = 100;
    for (const auto& region : regions) {
        const std::vector<double> xs = arguments(seed++, n, region);
        EXPECT_EQ(check(Accurate::cdf, xs), 0);
        EXPECT_EQ(check(Accurate::sf, xs), 0);
        EXPECT_EQ(check(Accurate::pdf, xs), 0);
    }
}

TEST(AccurateNormal, LogDistributionFunctionWherePhiUnderflowsAndNearOne)
{
    const int n = cases_per_region();
    EXPECT_EQ(check(Accurate::logcdf, arguments(200, n, [](SplitMix64& r) { return r.uniform(-8.0, 8.0); })), 0);
    EXPECT_EQ(check(Accurate::logcdf, arguments(201, n, [](SplitMix64& r) { return r.uniform(-40.0, 40.0); })), 0);
    // Phi underflows below -38.5; the logarithm goes on to -1.8e308.
    EXPECT_EQ(check(Accurate::logcdf, arguments(202, n, [](SplitMix64& r) { return -log_uniform(r, 5, 1023); })), 0);
    EXPECT_EQ(check(Accurate::logcdf, arguments(203, n, [](SplitMix64& r) { return random_sign(r, log_uniform(r, -1074, 2)); })), 0);
}

TEST(AccurateNormal, LogarithmOverAllDoublesAndNextToOne)
{
    const int n = cases_per_region();
    EXPECT_EQ(check(Accurate::log, arguments(300, 4 * n, [](SplitMix64& r) {
                  return from_bits(r.next() & 0x7FFFFFFFFFFFFFFFu);  // every positive bit pattern
              })), 0);
    EXPECT_EQ(check(Accurate::log, arguments(301, n, [](SplitMix64& r) {
                  return 1.0 + random_sign(r, log_uniform(r, -53, -1));
              })), 0);
}

TEST(AccurateNormal, SpecialValuesAndEdges)
{
    const double inf = HUGE_VAL, nan = std::nan("");
    const double tiny = from_bits(1);
    struct Row {
        Accurate f;
        double x;
        double expected;
        const char* why;
    };
    const Row rows[] = {
        {Accurate::cdf, 0.0, 0.5, "Phi(0) is exact"},
        {Accurate::cdf, -0.0, 0.5, "so is Phi(-0)"},
        {Accurate::cdf, inf, 1.0, "limit"},
        {Accurate::cdf, -inf, 0.0, "limit"},
        {Accurate::sf, inf, 0.0, "limit"},
        {Accurate::sf, -inf, 1.0, "limit"},
        {Accurate::sf, 40.5, 0.0, "past the underflow end"},
        {Accurate::cdf, 8.5, 1.0, "rounds to 1"},
        {Accurate::logcdf, -inf, -inf, "limit"},
        {Accurate::logcdf, inf, 0.0, "limit, +0"},
        {Accurate::logcdf, 41.0, -0.0, "-Q(41) rounds to -0"},
        {Accurate::logcdf, -1.0e200, -inf, "-x^2/2 overflows"},
        {Accurate::pdf, inf, 0.0, "limit"},
        {Accurate::pdf, -inf, 0.0, "limit"},
        {Accurate::log, 0.0, -inf, "pole"},
        {Accurate::log, -0.0, -inf, "pole"},
        {Accurate::log, 1.0, 0.0, "exact"},
        {Accurate::log, inf, inf, "limit"},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(same(ours(row.f, row.x), row.expected))
            << name_of(row.f) << "(" << show(row.x) << ") = " << show(ours(row.f, row.x)) << ": " << row.why;
    }
    for (Accurate f : {Accurate::cdf, Accurate::sf, Accurate::logcdf, Accurate::pdf, Accurate::log}) {
        EXPECT_TRUE(std::isnan(ours(f, nan))) << name_of(f) << " of NaN";
        EXPECT_TRUE(std::isnan(ours(f, -nan))) << name_of(f) << " of -NaN";
    }
    EXPECT_TRUE(std::isnan(quorvanta_log(-1.0)));
    EXPECT_TRUE(std::isnan(quorvanta_log(-tiny)));
    // Every double next to the switches at 5 and 8.5 and the cut-offs, against MPFR.
    std::vector<double> edges;
    for (double edge : {5.0, -5.0, 40.0, -40.0, 38.5, -38.5, 8.3, -8.3, 8.5, -8.5}) {
        double x = edge;
        for (int i = 0; i < 4; ++i) {
            x = std::nextafter(x, -inf);
        }
        for (int i = 0; i < 9; ++i) {
            edges.push_back(x);
            x = std::nextafter(x, inf);
        }
    }
    edges.push_back(tiny);
    edges.push_back(-tiny);
    // Far below, z^2/2 exactly halfway between two doubles: the tiny rest
    // of log Phi decides (found by the fuzz target).
    edges.push_back(-9.865136835994168e+48);
    edges.push_back(-4.237731127990909e+83);  // the same, and beyond the reference's first precision
    // log Phi = -Q next to the subnormal range, where the low part of Q
    // and the rounding test's margin lose bits (found at 10^5 cases).
    edges.push_back(37.319561746985471);
    edges.push_back(37.47021811050638);
    edges.push_back(-HUGE_VAL);
    edges.push_back(HUGE_VAL);
    edges.push_back(-0x1.0000000000001p100);
    for (Accurate f : {Accurate::cdf, Accurate::sf, Accurate::logcdf, Accurate::pdf}) {
        EXPECT_EQ(check(f, edges), 0) << name_of(f);
    }
}

}  // namespace
