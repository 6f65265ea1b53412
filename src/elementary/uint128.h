// 128-bit integers for the accurate paths, in a form every C++ compiler has.
//
// Where the compiler has them (GCC and clang on 64-bit targets), u128 and
// i128 are its unsigned __int128 and __int128.  Elsewhere (32-bit targets,
// MSVC) and in the build that tests this file (QUORVANTA_PORTABLE_INT128),
// they are two 64-bit halves with the same arithmetic: modulo 2^128, two's
// complement for i128, shifts by 0 to 127 bits, arithmetic right shifts of
// i128, truncating division.  Every result is the same integer either way,
// so the library's bits do not depend on which one a build has.
#ifndef QUORVANTA_CORE_UINT128_H
#define QUORVANTA_CORE_UINT128_H

#include <cstdint>
#include <type_traits>

#if defined(__SIZEOF_INT128__) && !defined(QUORVANTA_PORTABLE_INT128)

namespace quorvanta::extended {
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;
}  // namespace quorvanta::extended

#else

namespace quorvanta::extended {

class i128;

// The high half of an integer widened to 128 bits: its sign's.
template <typename T>
constexpr std::uint64_t extension_of(T value)
{
    if constexpr (std::is_signed_v<T>) {
        return value < 0 ? ~0ull : 0;
    } else {
        return 0;
    }
}

template <typename T>
using if_integer = std::enable_if_t<std::is_integral_v<T>, int>;

class u128 {
public:
    constexpr u128() : hi_(0), lo_(0) {}
    // From any built-in integer, as the built-in type converts: widened
    // with its sign, modulo 2^128.
    template <typename T, if_integer<T> = 0>
    constexpr u128(T value)  // NOLINT(google-explicit-constructor)
        : hi_(extension_of(value)), lo_(static_cast<std::uint64_t>(value)) {}
    constexpr u128(std::uint64_t hi, std::uint64_t lo, bool) : hi_(hi), lo_(lo) {}
    explicit constexpr u128(const i128& value);

    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }
    // To a built-in integer: the low bits, as the built-in type converts.
    template <typename T, if_integer<T> = 0>
    explicit constexpr operator T() const { return static_cast<T>(lo_); }

    friend constexpr u128 operator+(u128 a, u128 b)
    {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return u128(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo, true);
    }
    friend constexpr u128 operator-(u128 a, u128 b)
    {
        return u128(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_, true);
    }
    friend constexpr u128 operator-(u128 a) { return u128(0) - a; }
    friend constexpr u128 operator*(u128 a, u128 b)
    {
        const u128 low = multiply_64(a.lo_, b.lo_);
        return u128(low.hi_ + a.hi_ * b.lo_ + a.lo_ * b.hi_, low.lo_, true);
    }
    friend constexpr u128 operator<<(u128 a, int s)
    {
        if (s == 0) {
            return a;
        }
        if (s >= 64) {
            return u128(a.lo_ << (s - 64), 0, true);
        }
        return u128((a.hi_ << s) | (a.lo_ >> (64 - s)), a.lo_ << s, true);
    }
    friend constexpr u128 operator>>(u128 a, int s)
    {
        if (s == 0) {
            return a;
        }
        if (s >= 64) {
            return u128(0, a.hi_ >> (s - 64), true);
        }
        return u128(a.hi_ >> s, (a.lo_ >> s) | (a.hi_ << (64 - s)), true);
    }
    friend constexpr u128 operator&(u128 a, u128 b) { return u128(a.hi_ & b.hi_, a.lo_ & b.lo_, true); }
    friend constexpr u128 operator|(u128 a, u128 b) { return u128(a.hi_ | b.hi_, a.lo_ | b.lo_, true); }
    friend constexpr u128 operator^(u128 a, u128 b) { return u128(a.hi_ ^ b.hi_, a.lo_ ^ b.lo_, true); }
    friend constexpr u128 operator~(u128 a) { return u128(~a.hi_, ~a.lo_, true); }
    friend constexpr bool operator==(u128 a, u128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
    friend constexpr bool operator!=(u128 a, u128 b) { return !(a == b); }
    friend constexpr bool operator<(u128 a, u128 b) { return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_; }
    friend constexpr bool operator>(u128 a, u128 b) { return b < a; }
    friend constexpr bool operator<=(u128 a, u128 b) { return !(b < a); }
    friend constexpr bool operator>=(u128 a, u128 b) { return !(a < b); }
    friend constexpr u128 operator/(u128 a, u128 b) { return divide(a, b, nullptr); }
    friend constexpr u128 operator%(u128 a, u128 b)
    {
        u128 remainder;
        divide(a, b, &remainder);
        return remainder;
    }
    u128& operator+=(u128 b) { return *this = *this + b; }
    u128& operator-=(u128 b) { return *this = *this - b; }
    u128& operator<<=(int s) { return *this = *this << s; }
    u128& operator>>=(int s) { return *this = *this >> s; }

    // a * b, both 64 bits, from 32-bit halves.
    static constexpr u128 multiply_64(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        return u128(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu), true);
    }

private:
    // a / b truncated, with the remainder when asked.  A divisor below 2^32
    // (the wide arithmetic's) takes 32-bit digits; any other one the bits.
    static constexpr u128 divide(u128 a, u128 b, u128* remainder)
    {
        if (b.hi_ == 0 && b.lo_ <= 0xFFFFFFFFu) {
            const std::uint64_t d = b.lo_;
            const std::uint64_t digits[4] = {a.hi_ >> 32, a.hi_ & 0xFFFFFFFFu, a.lo_ >> 32, a.lo_ & 0xFFFFFFFFu};
            std::uint64_t q[4] = {0, 0, 0, 0};
            std::uint64_t r = 0;
            for (int i = 0; i < 4; ++i) {
                const std::uint64_t current = (r << 32) | digits[i];
                q[i] = current / d;
                r = current % d;
            }
            if (remainder != nullptr) {
                *remainder = u128(r);
            }
            return u128((q[0] << 32) | q[1], (q[2] << 32) | q[3], true);
        }
        u128 quotient, rest;
        for (int i = 127; i >= 0; --i) {
            rest = (rest << 1) | ((a >> i) & u128(1));
            if (rest >= b) {
                rest = rest - b;
                quotient = quotient | (u128(1) << i);
            }
        }
        if (remainder != nullptr) {
            *remainder = rest;
        }
        return quotient;
    }

    std::uint64_t hi_;
    std::uint64_t lo_;
};

class i128 {
public:
    constexpr i128() : bits_() {}
    template <typename T, if_integer<T> = 0>
    constexpr i128(T value) : bits_(value) {}  // NOLINT(google-explicit-constructor)
    explicit constexpr i128(u128 bits) : bits_(bits) {}

    constexpr u128 bits() const { return bits_; }
    constexpr bool negative() const { return (bits_.high() >> 63) != 0; }

    friend constexpr i128 operator+(i128 a, i128 b) { return i128(a.bits_ + b.bits_); }
    friend constexpr i128 operator-(i128 a, i128 b) { return i128(a.bits_ - b.bits_); }
    friend constexpr i128 operator-(i128 a) { return i128(-a.bits_); }
    friend constexpr i128 operator*(i128 a, i128 b) { return i128(a.bits_ * b.bits_); }
    friend constexpr i128 operator<<(i128 a, int s) { return i128(a.bits_ << s); }
    // Arithmetic: the sign fills the vacated bits.
    friend constexpr i128 operator>>(i128 a, int s)
    {
        if (!a.negative() || s == 0) {
            return i128(a.bits_ >> s);
        }
        return i128(~(~a.bits_ >> s));
    }
    friend constexpr bool operator==(i128 a, i128 b) { return a.bits_ == b.bits_; }
    friend constexpr bool operator!=(i128 a, i128 b) { return a.bits_ != b.bits_; }
    friend constexpr bool operator<(i128 a, i128 b)
    {
        return a.negative() != b.negative() ? a.negative() : a.bits_ < b.bits_;
    }
    friend constexpr bool operator>(i128 a, i128 b) { return b < a; }
    friend constexpr bool operator<=(i128 a, i128 b) { return !(b < a); }
    friend constexpr bool operator>=(i128 a, i128 b) { return !(a < b); }

private:
    u128 bits_;
};

constexpr u128::u128(const i128& value) : hi_(value.bits().high()), lo_(value.bits().low()) {}

}  // namespace quorvanta::extended

#endif

#endif
