// Wide floating point for the accurate family's last-resort paths: a sign,
// a binary exponent of any int size and a 192-bit significand, with
// integer arithmetic only (so no floating-point mode or unit can change a
// result).
//
// A Wide stands for (-1)^negative * m * 2^(exponent - 192), where m is the
// 192-bit integer m[0]:m[1]:m[2] (most significant limb first) with its top
// bit set, so the value lies in [2^(exponent-1), 2^exponent); m = 0 is
// zero.  Every operation below truncates its exact result to 192 bits (or
// fewer, and says so), so it errs by less than 2^-190 of the result,
// "one wide unit" in the error counts of the callers: products and
// quotients by less than one unit of the last limb (2^-191 relative),
// sums of like signs likewise, and differences by less than one unit of
// the last limb of the larger operand, which the callers count where a
// difference cancels.
#ifndef QUORVANTA_CORE_ACCURATE_WIDE_FLOAT_H
#define QUORVANTA_CORE_ACCURATE_WIDE_FLOAT_H

#include <cstdint>
#include <cstring>

#include "extended_arithmetic.h"

namespace quorvanta::accurate {

using wide_u128 = quorvanta::extended::u128;

struct Wide {
    bool negative;
    int exponent;
    std::uint64_t m[3];
};

inline bool is_zero(const Wide& a) { return (a.m[0] | a.m[1] | a.m[2]) == 0; }

inline Wide wide_zero() { return Wide{false, 0, {0, 0, 0}}; }

inline Wide negated(Wide a)
{
    a.negative = !a.negative;
    return a;
}

inline Wide wide_constant(int exponent, std::uint64_t m0, std::uint64_t m1, std::uint64_t m2)
{
    return Wide{false, exponent, {m0, m1, m2}};
}

namespace wide_detail {

// Shifts a four-limb significand left until its top bit is set, adjusting
// the exponent, and keeps the top three limbs.
inline Wide normalized(bool negative, int exponent, std::uint64_t l0, std::uint64_t l1, std::uint64_t l2,
                       std::uint64_t l3)
{
    while (l0 == 0) {
        if ((l1 | l2 | l3) == 0) {
            return wide_zero();
        }
        l0 = l1;
        l1 = l2;
        l2 = l3;
        l3 = 0;
        exponent -= 64;
    }
    const int shift = quorvanta::extended::leading_zeros(l0);
    if (shift != 0) {
        l0 = (l0 << shift) | (l1 >> (64 - shift));
        l1 = (l1 << shift) | (l2 >> (64 - shift));
        l2 = (l2 << shift) | (l3 >> (64 - shift));
        exponent -= shift;
    }
    return Wide{negative, exponent, {l0, l1, l2}};
}

// The significand of a shifted right by shift bits into four limbs.
inline void shifted_right(const Wide& a, int shift, std::uint64_t out[4])
{
    std::uint64_t limbs[4] = {a.m[0], a.m[1], a.m[2], 0};
    for (int i = 0; i < 4; ++i) {
        out[i] = 0;
    }
    const int words = shift / 64;
    const int bits = shift % 64;
    for (int i = 3; i >= words; --i) {
        const int from = i - words;
        std::uint64_t value = limbs[from] >> bits;
        if (bits != 0 && from > 0) {
            value |= limbs[from - 1] << (64 - bits);
        }
        out[i] = value;
    }
}

// Whether |a| >= |b|, both non-zero and normalized.
inline bool magnitude_at_least(const Wide& a, const Wide& b)
{
    if (a.exponent != b.exponent) {
        return a.exponent > b.exponent;
    }
    for (int i = 0; i < 3; ++i) {
        if (a.m[i] != b.m[i]) {
            return a.m[i] > b.m[i];
        }
    }
    return true;
}

}  // namespace wide_detail

// The double x exactly.
inline Wide to_wide(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFu;
    int exponent = 0;
    if (biased == 0) {
        exponent = -1074 + 64;  // mantissa * 2^-1074, the mantissa in limb 0
    } else {
        mantissa |= 0x0010000000000000u;
        exponent = biased - 1075 + 64;
    }
    return wide_detail::normalized(negative, exponent, mantissa, 0, 0, 0);
}

inline Wide operator*(const Wide& a, const Wide& b)
{
    if (is_zero(a) || is_zero(b)) {
        return wide_zero();
    }
    // The six-limb product, of which the top four are kept (the rest is
    // below a unit of the last kept limb after normalization).
    std::uint64_t p[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 2; i >= 0; --i) {
        wide_u128 carry = 0;
        for (int j = 2; j >= 0; --j) {
            const wide_u128 t = static_cast<wide_u128>(a.m[i]) * b.m[j] + p[i + j + 1] + carry;
            p[i + j + 1] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        p[i] = static_cast<std::uint64_t>(carry);
    }
    return wide_detail::normalized(a.negative != b.negative, a.exponent + b.exponent, p[0], p[1], p[2], p[3]);
}

inline Wide operator+(const Wide& a, const Wide& b)
{
    if (is_zero(a)) {
        return b;
    }
    if (is_zero(b)) {
        return a;
    }
    const bool a_larger = wide_detail::magnitude_at_least(a, b);
    const Wide& big = a_larger ? a : b;
    const Wide& small = a_larger ? b : a;
    const int shift = big.exponent - small.exponent;
    if (shift >= 256) {
        return big;  // small is below 2^-255 of big
    }
    std::uint64_t s[4];
    wide_detail::shifted_right(small, shift, s);
    const std::uint64_t g[4] = {big.m[0], big.m[1], big.m[2], 0};
    std::uint64_t r[4];
    if (big.negative == small.negative) {
        wide_u128 carry = 0;
        for (int i = 3; i >= 0; --i) {
            const wide_u128 t = static_cast<wide_u128>(g[i]) + s[i] + carry;
            r[i] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        if (carry != 0) {
            // One more bit: shift right, the carry on top.
            Wide out{big.negative, big.exponent + 1, {0, 0, 0}};
            out.m[0] = (r[0] >> 1) | 0x8000000000000000u;
            out.m[1] = (r[1] >> 1) | (r[0] << 63);
            out.m[2] = (r[2] >> 1) | (r[1] << 63);
            return out;
        }
        return wide_detail::normalized(big.negative, big.exponent, r[0], r[1], r[2], r[3]);
    }
    wide_u128 borrow = 0;
    for (int i = 3; i >= 0; --i) {
        const wide_u128 t = static_cast<wide_u128>(g[i]) - s[i] - borrow;
        r[i] = static_cast<std::uint64_t>(t);
        borrow = (t >> 64) != 0 ? 1 : 0;
    }
    return wide_detail::normalized(big.negative, big.exponent, r[0], r[1], r[2], r[3]);
}

inline Wide operator-(const Wide& a, const Wide& b) { return a + negated(b); }

// a * 2^k, exactly.
inline Wide scaled(Wide a, int k)
{
    if (!is_zero(a)) {
        a.exponent += k;
    }
    return a;
}

// a / d for a whole number d > 0 below 2^63.
inline Wide divided(const Wide& a, std::uint64_t d)
{
    if (is_zero(a)) {
        return a;
    }
    std::uint64_t q[4];
    wide_u128 remainder = 0;
    for (int i = 0; i < 4; ++i) {
        const wide_u128 current = (remainder << 64) | (i < 3 ? a.m[i] : 0);
        q[i] = static_cast<std::uint64_t>(current / d);
        remainder = current % d;
    }
    return wide_detail::normalized(a.negative, a.exponent, q[0], q[1], q[2], q[3]);
}

// 1 / b by Newton's iteration from a double's approximation of the
// significand: each step squares the relative error, 2^-50 to 2^-100 to
// 2^-189 (the last step's own roundings are a few units).
inline Wide reciprocal(const Wide& b)
{
    // The significand as a value in [1/2, 1): its top 53 bits as a double.
    const Wide significand{false, 0, {b.m[0], b.m[1], b.m[2]}};
    const double top = static_cast<double>(b.m[0] >> 11) * 0x1p-53;
    Wide y = to_wide(1.0 / top);
    const Wide one = to_wide(1.0);
    for (int step = 0; step < 3; ++step) {
        const Wide error = one - significand * y;
        y = y + y * error;
    }
    y.exponent -= b.exponent;
    y.negative = b.negative;
    return y;
}

inline Wide operator/(const Wide& a, const Wide& b) { return a * reciprocal(b); }

// The double nearest to a (ties to even), subnormal results and overflow to
// infinity included.  decided tells whether every value within error units
// of the last limb (2^-192 relative to the significand) rounds the same
// way, so that the result is the correctly rounded one of the exact value
// when a is known to that accuracy.
inline double to_double(const Wide& a, std::uint64_t error, bool& decided)
{
    const std::uint64_t sign = a.negative ? 0x8000000000000000u : 0u;
    double result = 0.0;
    if (is_zero(a)) {
        decided = true;
        std::memcpy(&result, &sign, sizeof result);
        return result;
    }
    // a lies in [2^(e-1), 2^e) with e = a.exponent: a normal double when
    // e - 1 >= -1022.
    const int e = a.exponent;
    if (e > 1024) {
        decided = true;
        const std::uint64_t bits = sign | 0x7FF0000000000000u;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    int precision = 53;
    if (e - 1 < -1022) {
        precision = 53 - (-1022 - (e - 1));
    }
    if (precision < 0) {
        decided = true;  // below a quarter of the smallest subnormal
        std::memcpy(&result, &sign, sizeof result);
        return result;
    }
    // kept: the top precision bits; the remainder below them, against half
    // a unit of the kept part.
    const std::uint64_t kept = precision == 0 ? 0 : a.m[0] >> (64 - precision);
    const std::uint64_t low_mask = precision == 0 ? ~0ull : (1ull << (64 - precision)) - 1;
    const std::uint64_t half = precision == 0 ? 0x8000000000000000u : 1ull << (63 - precision);
    const std::uint64_t r0 = a.m[0] & low_mask;
    // remainder - half as a signed three-limb number.
    bool above = false, exact_half = false;
    std::uint64_t d0 = 0, d1 = 0, d2 = 0;
    if (r0 > half || (r0 == half && (a.m[1] | a.m[2]) != 0)) {
        above = true;
        d2 = a.m[2];
        d1 = a.m[1];
        d0 = r0 - half;
    } else if (r0 == half) {
        exact_half = true;
    } else {
        // half - remainder = (half - r0 - 1) : ~m1 : ~m2 + 1
        const wide_u128 low = static_cast<wide_u128>(~a.m[2]) + 1;
        d2 = static_cast<std::uint64_t>(low);
        const wide_u128 mid = static_cast<wide_u128>(~a.m[1]) + static_cast<std::uint64_t>(low >> 64);
        d1 = static_cast<std::uint64_t>(mid);
        d0 = half - r0 - 1 + static_cast<std::uint64_t>(mid >> 64);
    }
    decided = !exact_half && (d0 != 0 || d1 != 0 || d2 > error);
    std::uint64_t rounded = kept + ((above || (exact_half && (kept & 1) != 0)) ? 1 : 0);
    std::uint64_t bits = 0;
    if (precision < 53) {
        // Subnormal: counted in units of 2^-1074; a carry into 2^52 is the
        // smallest normal number, whose bits are the same integer.
        bits = sign | rounded;
    } else {
        int biased = e - 1 + 1023;
        if ((rounded >> 53) != 0) {
            rounded >>= 1;
            biased += 1;
        }
        if (biased >= 2047) {
            bits = sign | 0x7FF0000000000000u;
        } else {
            bits = sign | (static_cast<std::uint64_t>(biased) << 52) | (rounded & 0x000FFFFFFFFFFFFFu);
        }
    }
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

}  // namespace quorvanta::accurate

#endif
