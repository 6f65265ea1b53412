// The accuracy the library states, against exact values computed once with
// mpmath (utils/make_accuracy_reference.py): the upper normal tail on
// [0, 12.5], and the orthant probability over limits in [-6, 6] and
// correlations from -0.9999 to 0.9999.  The worst case of each region is
// printed.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
#include "support.h"

#ifndef QUORVANTA_ACCURACY_REFERENCE
#error "QUORVANTA_ACCURACY_REFERENCE must name tests/cases/accuracy_reference.txt"
#endif

namespace {

struct Worst {
    const char* region;
    double bound;
    double error = 0.0;
    double h = 0.0, k = 0.0, r = 0.0;
    long count = 0;

    void add(double e, double hv, double kv, double rv)
    {
        ++count;
        if (e > error) {
            error = e;
            h = hv;
            k = kv;
            r = rv;
        }
    }
};

// Whether a T term of bivnor(h, k, r) reflects its slope onto an abscissa
// above 5, where the lower tail it needs is exactly 1.0.
bool reflects_past_cut_off(double h, double k, double r)
{
    const double s = std::sqrt(1.0 - r * r);
    auto past = [&](double limit, double other) {
        if (limit == 0.0) {
            return false;
        }
        const double slope = ((other / limit) - r) / s;
        return std::fabs(slope) > 1.0 && (-limit) * slope > 5.0;
    };
    return past(h, k) || past(k, h);
}

TEST(Accuracy, AgainstExactValues)
{
    std::ifstream file(QUORVANTA_ACCURACY_REFERENCE);
    ASSERT_TRUE(file) << "cannot read " << QUORVANTA_ACCURACY_REFERENCE;

    double tail_absolute = 0.0, tail_relative = 0.0, tail_at = 0.0;
    Worst inner{"limits within +-5, no reflected abscissa past 5", 1e-9};
    Worst reflected{"limits within +-5, a reflected abscissa past 5", 3e-7};
    Worst outer{"a limit beyond +-5", 3e-7};
    // The share of points with limits within +-4 that are more than 1e-9
    // off: the exception of the cut-off is not rare.
    long within_four = 0, within_four_above = 0;
    std::string line;
    long tails = 0;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "tail") {
            double x = 0.0, exact = 0.0;
            words >> x >> exact;
            const double error = std::fabs(alnorm(x, 1) - exact);
            ++tails;
            if (error > tail_absolute) {
                tail_absolute = error;
                tail_at = x;
            }
            if (exact > 0.0) {
                tail_relative = std::fmax(tail_relative, error / exact);
            }
        } else if (kind == "orthant") {
            double h = 0.0, k = 0.0, r = 0.0, exact = 0.0;
            words >> h >> k >> r >> exact;
            const double error = std::fabs(bivnor(h, k, r) - exact);
            if (std::fabs(h) <= 4.0 && std::fabs(k) <= 4.0 && std::fabs(r) <= 0.99) {
                ++within_four;
                within_four_above += error > 1e-9;
            }
            if (std::fabs(h) > 5.0 || std::fabs(k) > 5.0) {
                outer.add(error, h, k, r);
            } else if (reflects_past_cut_off(h, k, r)) {
                reflected.add(error, h, k, r);
            } else {
                inner.add(error, h, k, r);
            }
        }
    }
    ASSERT_EQ(tails, 1001);
    std::printf("normal tail on [0, 12.5]: worst absolute error %.3g (at x = %g), worst relative %.3g\n",
                tail_absolute, tail_at, tail_relative);
    EXPECT_LT(tail_absolute, 5e-12);
    EXPECT_LT(tail_relative, 5e-11);
    std::printf("orthant, limits within +-4, |r| <= 0.99: %ld of %ld points (%.1f%%) above 1e-9\n",
                within_four_above, within_four, 100.0 * static_cast<double>(within_four_above) / static_cast<double>(within_four));
    EXPECT_GT(within_four_above * 100, within_four * 1) << "the cut-off's share is a few percent";
    EXPECT_LT(within_four_above * 100, within_four * 10) << "the cut-off's share is a few percent";
    for (const Worst* w : {&inner, &reflected, &outer}) {
        std::printf("orthant, %s: %ld points, worst error %.3g at bivnor(%g, %g, %g) (bound %g)\n", w->region,
                    w->count, w->error, w->h, w->k, w->r, w->bound);
        EXPECT_GT(w->count, 100);
        EXPECT_LT(w->error, w->bound) << w->region;
    }
}

}  // namespace
