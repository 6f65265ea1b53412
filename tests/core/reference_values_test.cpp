// The reference table through the numerical core, linked in directly.  The
// same source is built twice: against the core as shipped and against a
// -march=native build of it, which proves that nothing depends on whether
// the compiler may fuse or vectorise.
#include "core.h"
#include "support.h"

namespace {

using namespace qvtest;

constexpr double series_tolerance = 3.1415926535897923e-09;

struct TtermCase {
    double running_sum, w, a, g;
    std::uint64_t bits;
    const char* why;
};

const TtermCase tterm_cases[] = {
#define QV_TTERM(running_sum, w, a, g, bits, why) {running_sum, w, a, g, bits, why},
#include "core/t_term_values.inc"
#undef QV_TTERM
};

TEST(ReferenceValues, NormalTail)
{
    for (const AlnormCase& c : alnorm_cases()) {
        EXPECT_TRUE(same_bits(alnorm(c.x, c.upper), c.bits)) << describe(c);
    }
}

TEST(ReferenceValues, OwenTTerm)
{
    ASSERT_EQ(bits_of(series_tolerance), 0x3E2AFC6F70213BE3u);
    for (const TtermCase& c : tterm_cases) {
        EXPECT_TRUE(same_bits(tterm(c.running_sum, c.w, c.a, c.g, series_tolerance), c.bits))
            << "tterm(" << show(c.running_sum) << ", " << show(c.w) << ", " << show(c.a) << ", "
            << show(c.g) << "): " << c.why;
    }
}

TEST(ReferenceValues, BivariateAndByReference)
{
    for (const BivnorCase& c : bivnor_cases()) {
        const double value = bivnor(c.h, c.k, c.r);
        EXPECT_TRUE(same_bits(value, c.bits)) << describe(c);
        double h = c.h, k = c.k, r = c.r;
        double stored = 0.0;
        const double returned = fastbivnor(&h, &k, &r, &stored);
        EXPECT_EQ(bits_of(stored), bits_of(value)) << "stored, " << describe(c);
        EXPECT_EQ(bits_of(returned), bits_of(value)) << "returned, " << describe(c);
    }
}

}  // namespace
