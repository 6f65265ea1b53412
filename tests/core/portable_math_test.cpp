// The library's own exp and atan against MPFR: random arguments over the
// ranges the library uses and over all doubles, every double next to the
// edges of each method, arguments whose results lie closest to a rounding
// boundary, and the host's rounding mode.
#include <fenv.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mpfr_reference.h"
#include "portable_math.h"
#include "support.h"

namespace {

using namespace qvtest;
using quorvanta::portable::atan;
using quorvanta::portable::atan_accurate;
using quorvanta::portable::exp;
using quorvanta::portable::exp_accurate;


// Checks the function and its accurate path alone against MPFR; returns the
// number of mismatches and reports the first few.
int check(Function f, const std::vector<double>& arguments)
{
    MpfrReference reference;
    int mismatches = 0;
    for (double x : arguments) {
        const double expected = reference(f, x);
        const double fast = f == Function::exp ? exp(x) : atan(x);
        const double accurate = f == Function::exp ? exp_accurate(x) : atan_accurate(x);
        const bool nan = std::isnan(expected);
        const bool ok = nan ? std::isnan(fast) && std::isnan(accurate)
                            : bits_of(fast) == bits_of(expected) && bits_of(accurate) == bits_of(expected);
        if (!ok && ++mismatches <= 5) {
            ADD_FAILURE() << (f == Function::exp ? "exp(" : "atan(") << show(x) << "): got " << show(fast)
                          << " (accurate path " << show(accurate) << "), expected " << show(expected);
        }
    }
    return mismatches;
}

TEST(PortableMath, RandomArgumentsOverTheLibrarysRanges)
{
    SplitMix64 random{31};
    std::vector<double> exp_arguments, atan_arguments;
    for (int i = 0; i < 100000; ++i) {
        exp_arguments.push_back(random.uniform(-87.0, 0.0));           // the T term and the tail
        atan_arguments.push_back(random.uniform(-1.0, 1.0));           // T-series slopes
        atan_arguments.push_back(random.uniform(-1.0, 1.0) * std::ldexp(1.0, static_cast<int>(random.next() % 64) - 20));
    }
    EXPECT_EQ(check(Function::exp, exp_arguments), 0);
    EXPECT_EQ(check(Function::atan, atan_arguments), 0);
}

TEST(PortableMath, RandomArgumentsOverAllDoubles)
{
    SplitMix64 random{32};
    std::vector<double> exp_arguments, atan_arguments;
    for (int i = 0; i < 100000; ++i) {
        exp_arguments.push_back(random.uniform(-746.0, 710.0));  // subnormal and overflowing results
        exp_arguments.push_back(std::ldexp(random.uniform(-1.0, 1.0), -static_cast<int>(random.next() % 70)));
        atan_arguments.push_back(from_bits(random.next()));
    }
    EXPECT_EQ(check(Function::exp, exp_arguments), 0);
    EXPECT_EQ(check(Function::atan, atan_arguments), 0);
}

// Where the methods change: thresholds, range ends, the borders of the
// reductions, powers of two, with the 64 doubles on either side of each.
TEST(PortableMath, EveryDoubleNextToTheEdges)
{
    const double exp_edges[] = {0.0, 0x1p-54, -0x1p-54, 0x1p-53, 709.78271289338397, 709.79, -708.39641853226408,
                                -745.13321910194111, -745.14, -87.0, -78.125, -0.8192000000000004, -1.0,
                                0.0054152123481245725, -0.0054152123481245725, 0.010830424696249145};
    const double atan_edges[] = {0x1p-27, 0.0078125, 0.0234375, 0.125, 0.5, 1.0, 2.0, 8.0, 128.0, 0x1p54,
                                 0x1p-1022, 1.7976931348623157e308};
    // The edge and the count - 1 doubles below it (towards down) and above.
    const auto around = [](double edge, int count, double down) {
        std::vector<double> near;
        double below = edge, above = edge;
        for (int i = 0; i < count; ++i) {
            near.push_back(below);
            near.push_back(above);
            below = std::nextafter(below, down);
            above = std::nextafter(above, INFINITY);
        }
        return near;
    };
    std::vector<double> exp_arguments, atan_arguments;
    for (double edge : exp_edges) {
        for (double v : around(edge, 64, -INFINITY)) {
            exp_arguments.push_back(v);
        }
    }
    for (double edge : atan_edges) {
        for (double v : around(edge, 64, 0.0)) {
            atan_arguments.push_back(v);
            atan_arguments.push_back(-v);
        }
    }
    // The borders between the table points of the arctangent reduction,
    // (2j + 1)/128, and their reciprocals, and those of the exponential's,
    // (n + 1/2) ln2/64.
    for (int j = 0; j < 64; ++j) {
        for (double v : around((2 * j + 1) / 128.0, 16, 0.0)) {
            for (double w : {v, 1.0 / v}) {
                atan_arguments.push_back(w);
                atan_arguments.push_back(-w);
            }
        }
    }
    for (int n = -16100; n < 16100; n += 37) {
        for (double v : around((n + 0.5) * 0.010830424696249145, 8, -INFINITY)) {
            exp_arguments.push_back(v);
        }
    }
    const double specials[] = {INFINITY, -INFINITY, NAN, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308};
    for (double special : specials) {
        exp_arguments.push_back(special);
        atan_arguments.push_back(special);
    }
    EXPECT_EQ(check(Function::exp, exp_arguments), 0);
    EXPECT_EQ(check(Function::atan, atan_arguments), 0);
    EXPECT_EQ(bits_of(exp(-0.0)), bits_of(1.0));
    EXPECT_EQ(bits_of(atan(-0.0)), bits_of(-0.0));
}

// Arguments whose exact results lie closest to a midpoint between two
// doubles, found by utils/find_hard_cases.  The fast paths cannot decide
// these and hand them to the accurate paths.
TEST(PortableMath, HardestArgumentsFound)
{
    const double exp_hard[] = {
#define QV_HARD_EXP(x) x,
#include "cases/hard_math_cases.inc"
#undef QV_HARD_EXP
    };
    const double atan_hard[] = {
#define QV_HARD_ATAN(x) x,
#include "cases/hard_math_cases.inc"
#undef QV_HARD_ATAN
    };
    EXPECT_EQ(check(Function::exp, std::vector<double>(std::begin(exp_hard), std::end(exp_hard))), 0);
    EXPECT_EQ(check(Function::atan, std::vector<double>(std::begin(atan_hard), std::end(atan_hard))), 0);
}

TEST(PortableMath, SameBitsInEveryRoundingMode)
{
    SplitMix64 random{33};
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    int differences = 0;
    for (int i = 0; i < 30000; ++i) {
        const double xe = random.uniform(-87.0, 0.0);
        const double xa = random.uniform(-4.0, 4.0);
        const double e0 = exp(xe), a0 = atan(xa);
        fesetround(modes[i % 3]);
        const double e1 = exp(xe), a1 = atan(xa);
        fesetround(FE_TONEAREST);
        differences += bits_of(e0) != bits_of(e1) || bits_of(a0) != bits_of(a1);
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
