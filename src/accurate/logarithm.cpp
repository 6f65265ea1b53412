// The natural logarithm, accurate family: log(x) rounded to nearest for
// every double (it is never a tie: log x is transcendental for x != 1).
//
// Method.  x = m 2^e with m in [1, 2) (subnormals scaled by 2^52 first); i,
// the top 8 bits of m's fraction, picks c = log_table[i].c near 1/m, with
// 12 significant bits; from i = 106 on (m >= 1.4140625) m is halved and e
// raised by one, so that |log m| < 0.35 and log x next to 1 has e = 0.  Then
//   log x = e ln2 + (-log c) + log1p(r),   r = m c - 1,
// with r exact as a double-double: m's top 41 bits times c is exact, the
// rest times c too, and their difference from 1 is exact (Sterbenz).  For
// the first and the last interval c = 1 and -log c = 0, so next to 1 the
// result is log1p of an exact r alone.  |r| < 2^-8.83 (2^-8 on the first
// interval).  log1p(r) = r - r^2/2 + r^3 P(r): r^2/2 exactly from two_prod
// of r's head, P(r) = 1/3 - r/4 + ... - r^7/10 by Estrin in double (the
// omitted terms are below 2^-83 relative).
//
// Error of the fast path, relative to log x: r^3 P(r) in double, at most
// 4 roundings of 2^-53 of |r^3/3|, and the neglected r^2 r_lo, together
// below 2^-67.8 where |r| < 2^-8 (relative to log1p(r) ~ r) and below
// 2^-70 elsewhere; -log c as a double-double (2^-106); e ln2 with ln2's head
// of 42 bits, so that e times it is exact (below 2^-84 relative, as
// |log x| >= 0.34 when e != 0); the final sums, a few units of 2^-106.  The
// result is returned when the two ends of hi + lo +- 2^-67 |hi| round to
// the same double (about 1 argument in 13,000 fails the test).  Nothing on
// the way branches on the argument's bits but for the special values: the
// sign of log x and the halving of m go either way for random arguments.
//
// Accurate path: log x = e ln2 + 2 atanh((f - 1)/(f + 1)) in 192-bit wide
// floating point (wide_elementary.h), within 2^-175 relative, rounded once.
// The hardest double arguments of log known need 2^-118 (the worst cases of
// Lefevre and Muller), far inside that, so the result is correctly rounded.
//
// Special values: log(+-0) = -inf, log(x < 0) = NaN, log(+inf) = +inf,
// log(NaN) = NaN, log(1) = +0.
#include "quorvanta_accurate.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "accurate.h"
#include "extended_arithmetic.h"
#include "wide_elementary.h"

namespace quorvanta::accurate {
namespace {

using quorvanta::extended::bits_of;
using quorvanta::extended::DoublePair;
using quorvanta::extended::fast_two_sum;
using quorvanta::extended::from_bits;
using quorvanta::extended::two_prod;
using quorvanta::extended::two_sum;

#include "accurate_tables.inc"

// The body of log_parts, inline in this file's callers.
inline DoublePair log_parts_of(double x)
{
    std::uint64_t bits = bits_of(x);
    int e = static_cast<int>(bits >> 52) - 1023;
    if ((bits >> 52) == 0) {
        bits = bits_of(x * 0x1p52);
        e = static_cast<int>(bits >> 52) - 1023 - 52;
    }
    const int i = static_cast<int>((bits >> 44) & 0xFF);
    // m halved from log_shift_from on, without a branch: about 4 in 10
    // random arguments take it, so a branch would often be mispredicted.
    const int shift = static_cast<int>(i >= log_shift_from);
    const double m = from_bits((bits & 0x000FFFFFFFFFFFFFu) | (static_cast<std::uint64_t>(1023 - shift) << 52));
    e += shift;
    const LogEntry& entry = log_table[i];
    const double c = entry.c;
    const double m_head = from_bits(bits_of(m) & 0xFFFFFFFFFFFFF000u);
    const double m_rest = m - m_head;
    const DoublePair r = two_sum(m_head * c - 1.0, m_rest * c);

    // log1p(r) - r = q_hi + q_lo.
    const DoublePair square = two_prod(r.hi, r.hi);
    const double q_hi = -0.5 * square.hi;
    // P by Estrin's scheme, whose independent pairs shorten the chain.
    const double rr = r.hi;
    const double r2 = square.hi;
    const double r4 = r2 * r2;
    const double p01 = 0x1.5555555555555p-2 + rr * -0.25;
    const double p23 = 0x1.999999999999ap-3 + rr * -0x1.5555555555555p-3;
    const double p45 = 0x1.2492492492492p-3 + rr * -0.125;
    const double p67 = 0x1.c71c71c71c71cp-4 + rr * -0.1;
    const double p = (p01 + r2 * p23) + r4 * (p45 + r2 * p67);
    const double q_lo = -0.5 * square.lo - r.hi * r.lo + (square.hi * rr) * p;

    // e ln2, its head times e exact.
    const double ln2_hi = 0x1.62e42fefa3800p-1;
    const double ln2_lo = 0x1.ef35793c76730p-45;
    const double ed = static_cast<double>(e);
    // Each sum's first term is the larger or zero: |e ln2| >= 0.69 > |log c|
    // when e != 0, |log c| >= 0.0058 > |r| unless c = 1, |q| <= r^2/2 < |r|.
    const DoublePair s1 = fast_two_sum(ed * ln2_hi, entry.minus_log_hi);
    const DoublePair s2 = fast_two_sum(s1.hi, r.hi);
    const DoublePair s3 = fast_two_sum(s2.hi, q_hi);
    const double lo = s1.lo + s2.lo + s3.lo + (ed * ln2_lo + entry.minus_log_lo + r.lo + q_lo);
    return fast_two_sum(s3.hi, lo);
}

}  // namespace

DoublePair log_parts(double x) noexcept { return log_parts_of(x); }

namespace {

// x > 0 finite, x != 1: the rounded log, or false when undecided.  The
// sign of the result goes either way, so the test takes no branch on it.
bool log_fast(double x, double& result)
{
    const DoublePair sum = log_parts_of(x);
    const double magnitude = from_bits(bits_of(sum.hi) & 0x7FFFFFFFFFFFFFFFu);
    return quorvanta::extended::round_if_ends_agree(sum.hi, sum.lo, magnitude * 0x1p-67, result);
}

}  // namespace

double logarithm(double x) noexcept
{
    // One test of the bits for the ordinary arguments, positive, finite
    // and not 0 (subnormals included); the special values after it.
    if (!(bits_of(x) - 1u < 0x7FEFFFFFFFFFFFFFu)) {
        if (x != x) {
            return x + x;
        }
        if (x == 0.0) {
            return -HUGE_VAL;
        }
        if (x < 0.0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return x;  // +inf
    }
    if (x == 1.0) {
        return 0.0;
    }
    double result = 0.0;
    if (log_fast(x, result)) {
        return result;
    }
    bool decided = false;
    return to_double(wide_log(to_wide(x)), 1ull << 40, decided);
}

}  // namespace quorvanta::accurate

extern "C" double quorvanta_log(double x) QUORVANTA_ACCURATE_NOEXCEPT { return quorvanta::accurate::logarithm(x); }
