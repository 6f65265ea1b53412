// The core as shipped against its straightforward form
// (tests/core/straightforward/): every result must be the same to the bit, on a
// million random and structured cases and on the T term directly.
#include <cmath>
#include <cstdint>
#include <vector>

#include "cases/case_generator.h"
#include "core.h"
#include "straightforward/straightforward.h"
#include "support.h"

namespace {

using namespace qvtest;

constexpr double tolerance = 3.1415926535897923e-09;

// NaNs too must match in sign and payload: the optimised code performs the
// same operations on the same operands, so it propagates the same NaN.
bool same(double a, double b) { return bits_of(a) == bits_of(b); }

std::vector<qv_case> structured_cases(qv_generator& g)
{
    std::vector<qv_case> cases;
    // A grid of round values over every regime.
    const double correlations[] = {-1.0, -0.9999, -0.99, -0.7, -0.5, -0.2, -1e-9, 0.0, 1e-9, 0.3, 0.5,
                                   0.6, 0.9, 0.999, 0.9999999, 1.0};
    for (double r : correlations) {
        for (int i = -28; i <= 28; ++i) {
            for (int j = -28; j <= 28; ++j) {
                cases.push_back({i * 0.25, j * 0.25, r, 1});
            }
        }
    }
    // Slopes within a few units in the last place of +-1: k = h (r +- s),
    // with abscissas small enough to keep the series short.
    for (int i = 0; i < 100000; ++i) {
        const double h = qv_uniform(&g, -8.0, 8.0);
        const double r = qv_uniform(&g, -0.99, 0.99);
        const double s = std::sqrt(1.0 - r * r);
        double k = h * (r + ((i & 1) ? s : -s));
        for (int n = static_cast<int>(qv_next(&g) % 5); n > 0; --n) {
            k = std::nextafter(k, (i & 2) ? INFINITY : -INFINITY);
        }
        cases.push_back({h, k, r, static_cast<std::int32_t>(i % 3)});
    }
    // Limits around the cut-offs and the branch point, the typical range,
    // and tiny limits whose product underflows.
    const double edges[] = {1.28, 5.0, 12.5, 0.0};
    for (int i = 0; i < 100000; ++i) {
        double h = edges[i % 4] * ((i & 4) ? -1.0 : 1.0);
        for (int n = static_cast<int>(qv_next(&g) % 4); n > 0; --n) {
            h = std::nextafter(h, (i & 8) ? INFINITY : -INFINITY);
        }
        cases.push_back({h, qv_uniform(&g, -6.0, 6.0), qv_uniform(&g, -0.999, 0.999), 0});
        cases.push_back({qv_uniform(&g, -4.0, 4.0), qv_uniform(&g, -4.0, 4.0), qv_uniform(&g, -0.99, 0.99), 1});
        cases.push_back({std::ldexp(qv_uniform(&g, -1.0, 1.0), -540), std::ldexp(qv_uniform(&g, -1.0, 1.0), -540),
                         qv_uniform(&g, -0.9, 0.9), 2});
    }
    return cases;
}

TEST(OptimisedEquality, MillionCasesAgreeToTheBit)
{
    qv_generator g{0xE0A1};
    std::vector<qv_case> cases = structured_cases(g);
    while (cases.size() < 1000000) {
        cases.push_back(qv_next_case(&g));
    }
    long differences = 0;
    for (const qv_case& c : cases) {
        const bool tails = same(alnorm(c.h, c.upper), straightforward::alnorm(c.h, c.upper));
        const bool orthant = same(bivnor(c.h, c.k, c.r), straightforward::bivnor(c.h, c.k, c.r));
        if ((!tails || !orthant) && ++differences <= 10) {
            ADD_FAILURE() << "h " << show(c.h) << " k " << show(c.k) << " r " << show(c.r) << " upper " << c.upper
                          << ": bivnor " << show(bivnor(c.h, c.k, c.r)) << " vs "
                          << show(straightforward::bivnor(c.h, c.k, c.r));
        }
    }
    EXPECT_EQ(differences, 0) << "of " << cases.size() << " cases";
}

TEST(OptimisedEquality, TTermAndTTermPairAgreeToTheBit)
{
    qv_generator g{0x7E};
    long differences = 0;
    for (int i = 0; i < 300000; ++i) {
        const double sum = qv_uniform(&g, -1.0, 1.0);
        double w = qv_uniform(&g, -14.0, 14.0);
        double a = qv_uniform(&g, -3.0, 3.0);
        switch (i % 6) {
        case 0: a = std::nextafter((i & 8) ? 1.0 : -1.0, (i & 16) ? 0.0 : 2.0 * a); w = qv_uniform(&g, -8.0, 8.0); break;
        case 1: w = std::sqrt(2.0 * qv_uniform(&g, 86.0, 88.0)) * ((i & 8) ? 1.0 : -1.0); break;
        case 2: a = qv_uniform(&g, -1e-7, 1e-7); break;
        case 3: a = qv_any_bits(&g); w = qv_any_bits(&g); break;
        default: break;
        }
        const double g_tail = qv_uniform(&g, 0.0, 1.0);
        if (!same(tterm(sum, w, a, g_tail, tolerance), straightforward::tterm(sum, w, a, g_tail, tolerance)) &&
            ++differences <= 10) {
            ADD_FAILURE() << "tterm(" << show(sum) << ", " << show(w) << ", " << show(a) << ", " << show(g_tail)
                          << ")";
        }
        // Two terms computed together, against one after the other; the
        // second term's arguments come from another kind of row.
        const double w2 = (i & 1) ? qv_uniform(&g, -6.0, 6.0) : w * 0.5;
        const double a_second = (i & 2) ? qv_uniform(&g, -2.0, 2.0) : std::nextafter(-a, 0.0);
        const double g2 = qv_uniform(&g, 0.0, 1.0);
        // The exponential factors of the limits' normal tails, as bivnor
        // passes them (half of the rows), may be taken over by the terms.
        TailExponential known1, known2;
        if (i & 4) {
            normal_tail(w, 1, known1);
            normal_tail(w2, 0, known2);
        }
        const double together = tterm_pair(sum, w, a, g_tail, w2, a_second, g2, tolerance, known1, known2);
        const double in_turn = straightforward::tterm(straightforward::tterm(sum, w, a, g_tail, tolerance), w2,
                                                      a_second, g2, tolerance);
        if (!same(together, in_turn) && ++differences <= 10) {
            ADD_FAILURE() << "tterm_pair(" << show(sum) << ", " << show(w) << ", " << show(a) << ", " << show(w2)
                          << ", " << show(a_second) << ")";
        }
    }
    EXPECT_EQ(differences, 0);
}

// Long series whose F is zero from the start or soon after (abscissas past
// about 8.5, so that q > 36) and whose slopes keep them going for hundreds
// to thousands of terms: the stretch that is summed eight terms at a time,
// ended at every position within a group.  In pairs, a long series beside
// another long one or a short one, in either place: the paired run hands
// what is left of a long series to the single one.
TEST(OptimisedEquality, LongSeriesAgreeToTheBit)
{
    qv_generator g{0x5E1};
    long differences = 0;
    for (int i = 0; i < 20000; ++i) {
        const double w = qv_uniform(&g, 8.5, 14.0) * ((i & 1) ? 1.0 : -1.0);
        const double a = qv_uniform(&g, 0.9, 0.999) * ((i & 2) ? 1.0 : -1.0);
        const double sum = qv_uniform(&g, -1.0, 1.0);
        const double slope = (i & 4) ? 1.0 / a : a;  // reflected half of the time
        const double g_tail = qv_uniform(&g, 0.0, 1.0);
        if (!same(tterm(sum, w, slope, g_tail, tolerance), straightforward::tterm(sum, w, slope, g_tail, tolerance)) &&
            ++differences <= 10) {
            ADD_FAILURE() << "tterm(" << show(sum) << ", " << show(w) << ", " << show(slope) << ", " << show(g_tail)
                          << ")";
        }
        const double w2 = (i & 8) ? qv_uniform(&g, 8.5, 14.0) : qv_uniform(&g, -3.0, 3.0);
        const double a2 = (i & 8) ? qv_uniform(&g, -0.999, 0.999) : qv_uniform(&g, -0.9, 0.9);
        const double g2 = qv_uniform(&g, 0.0, 1.0);
        const bool long_first = (i & 16) != 0;
        const double wa = long_first ? w : w2, aa = long_first ? slope : a2, ga = long_first ? g_tail : g2;
        const double wb = long_first ? w2 : w, ab = long_first ? a2 : slope, gb = long_first ? g2 : g_tail;
        const double together = tterm_pair(sum, wa, aa, ga, wb, ab, gb, tolerance);
        const double in_turn =
            straightforward::tterm(straightforward::tterm(sum, wa, aa, ga, tolerance), wb, ab, gb, tolerance);
        if (!same(together, in_turn) && ++differences <= 10) {
            ADD_FAILURE() << "tterm_pair(" << show(sum) << ", " << show(wa) << ", " << show(aa) << ", " << show(wb)
                          << ", " << show(ab) << ")";
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
