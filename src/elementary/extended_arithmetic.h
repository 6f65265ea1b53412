// Extended-precision building blocks of the library's exp and atan:
// double-double arithmetic for the fast paths, 128-bit fixed point for the
// accurate paths, and the two ways of rounding their results to a double.
//
// The double-double steps are exact (error-free) in the default rounding
// mode; under another rounding mode they lose at most a unit of the low
// part, far inside the error windows the fast paths use.  The fixed-point
// steps use integers only, so they do not depend on the floating-point
// environment at all.
#ifndef QUORVANTA_CORE_EXTENDED_ARITHMETIC_H
#define QUORVANTA_CORE_EXTENDED_ARITHMETIC_H

#include <cstdint>
#include <cstring>

#include "floating_point_rules.h"
#include "uint128.h"

namespace quorvanta::extended {

// A 128-bit constant as two 64-bit halves, as the generated tables hold it.
struct Fixed {
    std::uint64_t high;
    std::uint64_t low;
};

// hi + lo, |lo| at most about half a unit in the last place of hi.
struct DoublePair {
    double hi;
    double lo;
};

// A double split into a high part of 26 significant bits and a low part of
// 27, so that the product of either with a 26-bit double is exact.
struct DoubleSplit {
    double high;
    double low;
};

constexpr u128 value_of(Fixed f) { return (static_cast<u128>(f.high) << 64) | f.low; }

inline std::uint64_t bits_of(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double from_bits(std::uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The non-negative magnitude with the sign of x, without a branch (a sign
// is as likely one way as the other, a branch on it a poor bet).
inline double with_sign_of(double x, double magnitude)
{
    return from_bits(bits_of(magnitude) | (bits_of(x) & 0x8000000000000000u));
}

// if_true when condition holds, else if_false, without a branch, for
// conditions that go either way about as often (a branch on them would be
// mispredicted every other time).
inline double choose(bool condition, double if_true, double if_false)
{
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
    return from_bits((bits_of(if_true) & mask) | (bits_of(if_false) & ~mask));
}

// 2^e for -1022 <= e <= 1023, made from its bits.
inline double power_of_two(int e) { return from_bits(static_cast<std::uint64_t>(e + 1023) << 52); }

// ---- double-double -------------------------------------------------------

// a + b = s + e exactly, for |a| >= |b| (or a = 0).
inline DoublePair fast_two_sum(double a, double b)
{
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// a + b = s + e exactly, in any order of magnitude.
inline DoublePair two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a * b = p + e exactly (Dekker), without a fused multiply-add, so that
// the same bits come out on every x86-64 machine.  Needs |a|, |b| well
// inside the range where the splitting constant cannot overflow, which
// holds for every product the library forms.
inline DoublePair two_prod(double a, double b)
{
    const double split = 134217729.0;  // 2^27 + 1
    const double ca = split * a;
    const double a_hi = ca - (ca - a);
    const double a_lo = a - a_hi;
    const double cb = split * b;
    const double b_hi = cb - (cb - b);
    const double b_lo = b - b_hi;
    const double p = a * b;
    const double e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
    return {p, e};
}

// Rounds hi + lo, known within +-error, to the nearest double if that is
// decided: the whole interval must lie strictly between the two midpoints
// around hi.  hi must be a positive normal number.  Comparisons are exact;
// the two sums lo +- error may round, by far less than error.
inline bool round_if_decided(double hi, double lo, double error, double& result)
{
    const std::uint64_t bits = bits_of(hi);
    const int exponent = static_cast<int>(bits >> 52) - 1023;
    const double half_above = power_of_two(exponent - 53);
    // Below a power of two the spacing of doubles halves.
    const bool power = (bits & 0x000FFFFFFFFFFFFFu) == 0;
    const double half_below = power ? power_of_two(exponent - 54) : half_above;
    if (lo + error < half_above && lo - error > -half_below) {
        result = hi;
        return true;
    }
    return false;
}

// The double nearest to hi + lo, known within +-error, if that is decided:
// hi + (lo - error) and hi + (lo + error), each rounded to nearest, are
// the same double, so (rounding being monotone) is every value between
// them.  For hi of either sign, with no branch and no look at its bits.
// error must be far above the roundings of lo +- error, which are below
// 2^-53 |lo| where error is a normal number: a subnormal error (hi next to
// the subnormal range, where lo itself may have lost bits) is undecided.
inline bool round_if_ends_agree(double hi, double lo, double error, double& result)
{
    const double below = hi + (lo - error);
    const double above = hi + (lo + error);
    result = below;
    return (below == above) & (error >= 0x1p-1022);
}

// ---- 128-bit fixed point ---------------------------------------------------
// A fixed-point number is an integer n standing for n * 2^-126.

constexpr int fixed_scale = 126;

// The number of leading zero bits of x > 0.
inline int leading_zeros(std::uint64_t x)
{
#if defined(__GNUC__)
    return __builtin_clzll(x);
#else
    int n = 0;
    for (std::uint64_t bit = 1ull << 63; (x & bit) == 0; bit >>= 1) {
        ++n;
    }
    return n;
#endif
}

inline int leading_bit(u128 m)
{
    const auto high = static_cast<std::uint64_t>(m >> 64);
    if (high != 0) {
        return 127 - leading_zeros(high);
    }
    return 63 - leading_zeros(static_cast<std::uint64_t>(m));
}

// round(a * b / 2^126).  The product must be below 2^254.
inline u128 mul(u128 a, u128 b)
{
    const auto a1 = static_cast<std::uint64_t>(a >> 64), a0 = static_cast<std::uint64_t>(a);
    const auto b1 = static_cast<std::uint64_t>(b >> 64), b0 = static_cast<std::uint64_t>(b);
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    const u128 middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    u128 low = (middle << 64) | static_cast<std::uint64_t>(p00);
    u128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    const u128 rounded_low = low + (static_cast<u128>(1) << 125);
    if (rounded_low < low) {
        high += 1;
    }
    low = rounded_low;
    return (high << 2) | (low >> 126);
}

// The double x as a fixed-point number, exactly; x must be a multiple of
// 2^-126 with |x| < 2.
inline i128 to_fixed(double x)
{
    const std::uint64_t bits = bits_of(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) {
        return 0;  // zero (subnormals are never passed)
    }
    const std::uint64_t mantissa = (bits & 0x000FFFFFFFFFFFFFu) | 0x0010000000000000u;
    const int shift = biased - 1023 - 52 + fixed_scale;
    const i128 magnitude = shift >= 0 ? static_cast<i128>(static_cast<u128>(mantissa) << shift)
                                      : static_cast<i128>(mantissa >> -shift);
    return (bits >> 63) != 0 ? -magnitude : magnitude;
}

// The double nearest to m * 2^scale (m > 0), ties to even, negated when
// negative is set; subnormal results and overflow to infinity included.
// error bounds |m - exact| in units of m: decided tells whether the exact
// value is certain to round the same way.
inline double round_fixed(u128 m, int scale, u128 error, bool negative, bool& decided)
{
    const std::uint64_t sign = negative ? 0x8000000000000000u : 0u;
    const int top = leading_bit(m);
    int exponent = top + scale;  // the value lies in [2^exponent, 2^(exponent+1))
    int precision = 53;
    if (exponent < -1022) {
        precision = 53 - (-1022 - exponent);
    }
    if (precision < 0) {  // below half the smallest subnormal
        decided = true;
        return from_bits(sign);
    }
    const int shift = top + 1 - precision;  // 1..128 bits to drop
    u128 kept = shift >= 128 ? 0 : m >> shift;
    const u128 dropped = shift >= 128 ? m : m & ((static_cast<u128>(1) << shift) - 1);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    decided = (dropped > half ? dropped - half : half - dropped) > error;
    if (dropped > half || (dropped == half && (kept & 1) != 0)) {
        kept += 1;
    }
    if (precision < 53) {
        // Counted in units of 2^-1074; a carry into 2^52 is the smallest
        // normal number, whose bits are the same integer.
        return from_bits(sign | static_cast<std::uint64_t>(kept));
    }
    if ((kept >> 53) != 0) {
        kept >>= 1;
        exponent += 1;
    }
    if (exponent > 1023) {
        return from_bits(sign | 0x7FF0000000000000u);
    }
    return from_bits(sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                     (static_cast<std::uint64_t>(kept) & 0x000FFFFFFFFFFFFFu));
}

}  // namespace quorvanta::extended

#endif
