// The accurate family against MPFR: Phi, Q, log Phi, phi and log, each
// compared bit for bit with MPFR's value at 320 bits rounded once to a
// double, over every path and the hard regions: typical arguments, the
// tails, the underflow ends, subnormal and tiny arguments, both sides of
// the switch from series to continued fraction at 5, log Phi where Phi
// underflows, log over all doubles and next to 1; and the special values.
//
// QUORVANTA_ACCURATE_CASES sets the number of random arguments per region
// (default 4,000; the long runs of the notes used 10^6 and more).
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quorvanta_accurate.h"
#include "support.h"

namespace {

using namespace qvtest;

enum class Function { cdf, sf, logcdf, pdf, log };

const char* name_of(Function f)
{
    switch (f) {
    case Function::cdf: return "norm_cdf";
    case Function::sf: return "norm_sf";
    case Function::logcdf: return "norm_logcdf";
    case Function::pdf: return "norm_pdf";
    case Function::log: return "log";
    }
    return "?";
}

double ours(Function f, double x)
{
    switch (f) {
    case Function::cdf: return quorvanta_norm_cdf(x);
    case Function::sf: return quorvanta_norm_sf(x);
    case Function::logcdf: return quorvanta_norm_logcdf(x);
    case Function::pdf: return quorvanta_norm_pdf(x);
    case Function::log: return quorvanta_log(x);
    }
    return 0.0;
}

// The exact value from other formulas than the library's (erfc, log1p and
// exp of MPFR), at 320 bits, rounded once to the nearest double.
double reference(Function f, double x)
{
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_t v, t;
    mpfr_inits2(320, v, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(v, x, MPFR_RNDN);
    switch (f) {
    case Function::cdf:
    case Function::sf:
        if (f == Function::cdf) {
            mpfr_neg(v, v, MPFR_RNDN);
        }
        mpfr_sqrt_ui(t, 2, MPFR_RNDN);
        mpfr_div(v, v, t, MPFR_RNDN);
        mpfr_erfc(v, v, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        break;
    case Function::logcdf:
        mpfr_sqrt_ui(t, 2, MPFR_RNDN);
        if (x < -1e6) {
            // exp(-x^2/2) is beyond even MPFR's exponents: the asymptotic
            // series, -x^2/2 - log(-x sqrt(2 pi)) + log(1 - 1/x^2 + 3/x^4
            // - 15/x^6 + 105/x^8), whose next term is below 1e-57.
            mpfr_t u, s;
            mpfr_inits2(320, u, s, static_cast<mpfr_ptr>(nullptr));
            mpfr_ui_div(u, 1, v, MPFR_RNDN);
            mpfr_sqr(u, u, MPFR_RNDN);  // 1/x^2
            mpfr_set_ui(s, 105, MPFR_RNDN);
            for (int c : {-15, 3, -1, 1}) {
                mpfr_mul(s, s, u, MPFR_RNDN);
                mpfr_add_si(s, s, c, MPFR_RNDN);
            }
            mpfr_log(s, s, MPFR_RNDN);
            mpfr_const_pi(t, MPFR_RNDN);
            mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
            mpfr_sqrt(t, t, MPFR_RNDN);
            mpfr_mul(t, t, v, MPFR_RNDN);
            mpfr_neg(t, t, MPFR_RNDN);
            mpfr_log(t, t, MPFR_RNDN);
            mpfr_sub(s, s, t, MPFR_RNDN);
            mpfr_sqr(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_sub(v, s, v, MPFR_RNDN);
            mpfr_clears(u, s, static_cast<mpfr_ptr>(nullptr));
        } else if (x > 0) {
            mpfr_div(v, v, t, MPFR_RNDN);
            mpfr_erfc(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_neg(v, v, MPFR_RNDN);
            mpfr_log1p(v, v, MPFR_RNDN);
        } else {
            mpfr_neg(v, v, MPFR_RNDN);
            mpfr_div(v, v, t, MPFR_RNDN);
            mpfr_erfc(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_log(v, v, MPFR_RNDN);
        }
        break;
    case Function::pdf:
        mpfr_sqr(v, v, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        mpfr_exp(v, v, MPFR_RNDN);
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_sqrt(t, t, MPFR_RNDN);
        mpfr_div(v, v, t, MPFR_RNDN);
        break;
    case Function::log:
        mpfr_log(v, v, MPFR_RNDN);
        break;
    }
    const double result = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clears(v, t, static_cast<mpfr_ptr>(nullptr));
    return result;
}

bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : bits_of(a) == bits_of(b); }

// Compares every argument on all cores; reports the first few mismatches.
int check(Function f, const std::vector<double>& arguments)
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
        [](SplitMix64& r) { return random_sign(r, r.uniform(37.5, 38.8)); },                     // underflow end
        [](SplitMix64& r) { return random_sign(r, log_uniform(r, -1074, -1)); },                 // near 0
        [](SplitMix64& r) { return random_sign(r, log_uniform(r, 5, 1023)); },                   // huge
    };
    std::uint64_t seed = 100;
    for (const auto& region : regions) {
        const std::vector<double> xs = arguments(seed++, n, region);
        EXPECT_EQ(check(Function::cdf, xs), 0);
        EXPECT_EQ(check(Function::sf, xs), 0);
        EXPECT_EQ(check(Function::pdf, xs), 0);
    }
}

TEST(AccurateNormal, LogDistributionFunctionWherePhiUnderflowsAndNearOne)
{
    const int n = cases_per_region();
    EXPECT_EQ(check(Function::logcdf, arguments(200, n, [](SplitMix64& r) { return r.uniform(-8.0, 8.0); })), 0);
    EXPECT_EQ(check(Function::logcdf, arguments(201, n, [](SplitMix64& r) { return r.uniform(-40.0, 40.0); })), 0);
    // Phi underflows below -38.5; the logarithm goes on to -1.8e308.
    EXPECT_EQ(check(Function::logcdf, arguments(202, n, [](SplitMix64& r) { return -log_uniform(r, 5, 1023); })), 0);
    EXPECT_EQ(check(Function::logcdf, arguments(203, n, [](SplitMix64& r) { return random_sign(r, log_uniform(r, -1074, 2)); })), 0);
}

TEST(AccurateNormal, LogarithmOverAllDoublesAndNextToOne)
{
    const int n = cases_per_region();
    EXPECT_EQ(check(Function::log, arguments(300, 4 * n, [](SplitMix64& r) {
                  return from_bits(r.next() & 0x7FFFFFFFFFFFFFFFu);  // every positive bit pattern
              })), 0);
    EXPECT_EQ(check(Function::log, arguments(301, n, [](SplitMix64& r) {
                  return 1.0 + random_sign(r, log_uniform(r, -53, -1));
              })), 0);
}

TEST(AccurateNormal, SpecialValuesAndEdges)
{
    const double inf = HUGE_VAL, nan = std::nan("");
    const double tiny = from_bits(1);
    struct Row {
        Function f;
        double x;
        double expected;
        const char* why;
    };
    const Row rows[] = {
        {Function::cdf, 0.0, 0.5, "Phi(0) is exact"},
        {Function::cdf, -0.0, 0.5, "so is Phi(-0)"},
        {Function::cdf, inf, 1.0, "limit"},
        {Function::cdf, -inf, 0.0, "limit"},
        {Function::sf, inf, 0.0, "limit"},
        {Function::sf, -inf, 1.0, "limit"},
        {Function::sf, 40.5, 0.0, "past the underflow end"},
        {Function::cdf, 8.5, 1.0, "rounds to 1"},
        {Function::logcdf, -inf, -inf, "limit"},
        {Function::logcdf, inf, 0.0, "limit, +0"},
        {Function::logcdf, 41.0, -0.0, "-Q(41) rounds to -0"},
        {Function::logcdf, -1.0e200, -inf, "-x^2/2 overflows"},
        {Function::pdf, inf, 0.0, "limit"},
        {Function::pdf, -inf, 0.0, "limit"},
        {Function::log, 0.0, -inf, "pole"},
        {Function::log, -0.0, -inf, "pole"},
        {Function::log, 1.0, 0.0, "exact"},
        {Function::log, inf, inf, "limit"},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(same(ours(row.f, row.x), row.expected))
            << name_of(row.f) << "(" << show(row.x) << ") = " << show(ours(row.f, row.x)) << ": " << row.why;
    }
    for (Function f : {Function::cdf, Function::sf, Function::logcdf, Function::pdf, Function::log}) {
        EXPECT_TRUE(std::isnan(ours(f, nan))) << name_of(f) << " of NaN";
        EXPECT_TRUE(std::isnan(ours(f, -nan))) << name_of(f) << " of -NaN";
    }
    EXPECT_TRUE(std::isnan(quorvanta_log(-1.0)));
    EXPECT_TRUE(std::isnan(quorvanta_log(-tiny)));
    // Every double next to the switch at 5 and the cut-offs, against MPFR.
    std::vector<double> edges;
    for (double edge : {5.0, -5.0, 40.0, -40.0, 38.5, -38.5, 8.3, -8.3}) {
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
    for (Function f : {Function::cdf, Function::sf, Function::logcdf, Function::pdf}) {
        EXPECT_EQ(check(f, edges), 0) << name_of(f);
    }
}

}  // namespace
