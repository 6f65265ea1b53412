// The steps of the module's method that the one-case code and the lanes
// share, written once over a lane type T: a double, or a vector of doubles
// (lanes.h), whose +, -, * and / are the double's operations lane by lane,
// a scalar operand standing for itself in every lane.  So each step gives
// every lane the bits the one-case code gives its case.
//
// Where the one-case code branches and the lanes select, both forms are
// here side by side: the one-case form in normal_tail.cpp and owen_t.cpp,
// the lanes' in the series step below and in batch_kernel.h.
//
// Everything here has internal linkage, so that each file that includes it
// (batch_avx2.cpp among them) compiles it for its own instruction set.
#ifndef QUORVANTA_MODULE_METHOD_STEPS_H
#define QUORVANTA_MODULE_METHOD_STEPS_H

#include "lanes.h"

namespace quorvanta::method {
namespace {

// ---- the normal tail (alnorm, normal_tail.cpp) -------------------------------

// The branch point of the two approximations, and the cut-offs beyond which
// the lower tail is 1 and the upper tail 0.
constexpr double central_limit = 1.28;
constexpr double lower_cut_off = 5.0;
constexpr double upper_cut_off = 12.5;

// The upper tail for z = |x| <= 1.28, y = z^2/2: 0.5 minus z times a
// continued fraction in y, innermost first.
template <class T>
inline T central_tail(T z, T y)
{
    T t = 48.6959930692 / (y + 5.92885724438);
    t = 29.8213557808 / ((y + 2.62433121679) + t);
    t = (0.399903438504 * y) / ((y + 5.75885480458) - t);
    return 0.5 - z * (0.398942280444 - t);
}

// The denominator of the tail approximation, z in (1.28, 12.5]: a continued
// fraction in z (which needs no exponential, so it overlaps with exp(-y)).
template <class T>
inline T far_denominator(T z)
{
    T t = 30.789933034 / (z + 3.99019417011);
    t = 15.1508972451 / ((z + 0.742380924027) + t);
    t = 5.29330324926 / ((z + 4.8385912808) - t);
    t = 1.98615381364 / ((z - 0.151679116635) + t);
    t = 1.00000615302 / ((z + 0.000398064794) + t);
    return (z - 3.8052e-08) + t;
}

// The upper tail beyond 1.28 from g = exp(-y) and the denominator.
template <class T>
inline T far_tail(T g, T denominator)
{
    return (0.398942280385 * g) / denominator;
}

// ---- the T series (owen_t.cpp, owen_series.cpp) ------------------------------

// The tolerance of the T series: pi divided by ten nine times over, each
// quotient rounded.  This is one unit in the last place below pi / 1e9
// formed with a single division, and the method defines this one.
constexpr double series_tolerance()
{
    double c = 3.1415926535897936;
    for (int i = 0; i < 9; ++i) {
        c = c / 10.0;
    }
    return c;
}
static_assert(series_tolerance() == 3.1415926535897923e-09, "series tolerance is 0x3E2AFC6F70213BE3");

// F and a^2 at or below this are negligible: F is then 0 from there on, and
// so is K with a negligible slope.
constexpr double negligible = 1e-15;

// Past q = 87 the series' exponential factor exp(-q) is taken as zero.
constexpr double exponent_limit = 87.0;

// The lanes hand a series still going to the one-case loop after this many
// steps: two series side by side (owen_series.cpp) after 16, the batch
// kernel's block of series after 24.  Most series of a call end within a
// few; one still going is likely to be long, and one iteration per step
// would leave it far slower than the single loop's groups of eight.
constexpr int two_series_steps = 16;
constexpr int block_series_steps = 24;

// A series in lanes: S, F, K, H, its q, K's factor (-a^2, or +0 where the
// slope is negligible, which makes K, +1 at first, +0 from the first
// iteration on, as the one-case loop sets it), its tolerance, and the lanes
// whose series is still going.
template <class V, class M>
struct SeriesLanes {
    V sum, f, k, h, q, k_factor, tolerance;
    M going;
};

// One iteration of every lane's series: n = j + 1 and divisor = j + n
// (2j + 1), with j the iteration's j before it.  A lane whose series has
// ended adds +0 from then on, which changes no sum: x + +0 is x for every x
// but -0, and a sum (1 - exp(-q) at first) is -0 only under rounding
// downwards, where -0 + +0 is -0 again.
template <class V, class M>
inline void series_step(SeriesLanes<V, M>& s, V n, V divisor)
{
    using quorvanta::lanes::magnitude;
    using quorvanta::lanes::select;
    using quorvanta::lanes::splat;
    s.h = s.h - s.f;
    const V ratio = s.q / n;
    s.f = select((M)(magnitude(s.f) <= splat<V>(negligible)), V{}, s.f * ratio);
    s.k = s.k * s.k_factor;
    const V term = (s.k * s.h) / divisor;
    s.sum = s.sum + (V)((M)term & s.going);
    s.going = s.going & (M)(magnitude(term) > s.tolerance);
}

}  // namespace
}  // namespace quorvanta::method

#endif
