/*
 * Converts between text and doubles without losing a bit. Reading splits off the sign, lets
 * std::from_chars round the magnitude, and refuses a token that is not consumed to its end;
 * writing puts the shortest decimal and the bit pattern into a fixed buffer. Failures come back as
 * a Parsed value, which number_problem turns into a message.
 */
#include "numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvanta::tool {
namespace {

// Only a is folded, so b must be given in lower case.
bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // may hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

// Characters below '0' wrap round to large unsigned values, so one comparison covers both ends:
// '/' gives 255 and ':' gives 10.
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Expects the digits without their 0x. A point or a p exponent is not a hex digit, so a hex float
// containing either does not match.
bool is_printed_bits(std::string_view hex_digits)
{
    if (hex_digits.size() != 16) {
        return false;
    }
    for (const char c : hex_digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string quoted(std::string_view token)
{
    constexpr std::size_t most = 100;
    if (token.size() <= most) {
        return "'" + std::string(token) + "'";
    }
    return "'" + std::string(token.substr(0, most)) + "...' (" + std::to_string(token.size()) + " characters)";
}

bool parse_hex_bits(std::string_view digits, std::uint64_t& bits)
{
    // from_chars would accept fewer digits, so the length is checked first. Sixteen hex digits
    // fill 64 bits exactly and cannot overflow.
    if (digits.size() != 16) {
        return false;
    }
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, bits, 16);
    return ec == std::errc() && ptr == end;
}

// The magnitude is read correctly rounded (std::from_chars; a literal out
// of range reads as strtod reads it, in the C locale this program never
// leaves), then the sign applied, which is exact.
Parsed parse_double(std::string_view token, double& value, bool decimal_comma)
{
    // Tested before the sign is split off, so a bit pattern takes no sign in front; its top bit
    // already holds one.
    if (token.substr(0, 5) == "bits:") {
        std::uint64_t bits = 0;
        if (!parse_hex_bits(token.substr(5), bits)) {
            return Parsed::not_a_number;
        }
        value = from_bits(bits);
        return Parsed::number;
    }
    bool negative = false;
    std::string_view t = token;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // A decimal comma becomes a point in a copy, of any length the point
    // form may have; a token with both is not a number (no thousands
    // separators).
    std::string copy;
    if (decimal_comma && t.find(',') != std::string_view::npos) {
        // Differing first and last positions mean a second comma. So 1,5 becomes 1.5, while
        // 1.234,5 and 1,2,3 are refused.
        if (t.find('.') != std::string_view::npos || t.find(',') != t.rfind(',')) {
            return Parsed::not_a_number;
        }
        copy.assign(t);
        copy[t.find(',')] = '.';
        t = copy;
    }
    double magnitude = 0.0;
    if (equal_ignoring_case(t, "inf") || equal_ignoring_case(t, "infinity")) {
        magnitude = HUGE_VAL;
    } else if (equal_ignoring_case(t, "nan")) {
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else {
        std::chars_format format = std::chars_format::general;
        // from_chars does not accept the 0x prefix, so it is removed here. A bare 0x stays in the
        // general format, where reading stops at the x and the token is refused.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            t.remove_prefix(2);
            format = std::chars_format::hex;
            if (is_printed_bits(t)) {
                return Parsed::printed_bits;
            }
        }
        // A digit or a point first: from_chars then reads numbers only (not
        // its own spellings of infinity and NaN, nor a second sign).
        if (t.empty() || !(is_digit(t[0]) || (t[0] == '.' && t.size() > 1) ||
                           (format == std::chars_format::hex && std::isxdigit(static_cast<unsigned char>(t[0]))))) {
            return Parsed::not_a_number;
        }
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, format);
        // Reading stops at the first character that does not fit, so 1e5z would otherwise pass as
        // 100000.
        if (ptr != t.data() + t.size()) {
            return Parsed::not_a_number;
        }
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves magnitude unchanged when out of range, so strtod supplies the
            // value: 1e999 gives infinity and 1e-999 gives 0. It needs the 0x back and a
            // terminated string.
            const std::string text = (format == std::chars_format::hex ? "0x" : "") + std::string(t);
            magnitude = std::strtod(text.c_str(), nullptr);
        } else if (ec != std::errc()) {
            return Parsed::not_a_number;
        }
    }
    // Negating, rather than subtracting from zero, keeps the sign of -0.
    value = negative ? -magnitude : magnitude;
    return Parsed::number;
}

std::string number_problem(std::string_view token, Parsed parsed)
{
    if (parsed == Parsed::printed_bits) {
        // Finds the x wherever a sign has moved it, and starts just after it.
        const std::size_t digits = token.find_first_of("xX") + 1;
        return quoted(token) + " looks like a printed bit pattern: write bits:" + std::string(token.substr(digits)) +
               " for those bits (a hex float needs its p exponent, as in 0x1.8p+1)";
    }
    return "not a number: " + quoted(token);
}

bool parse_selector(std::string_view token, std::int32_t& value)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    // from_chars accepts a minus but no plus, so the plus is skipped by hand.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    // One sign at most: from_chars would take the '-' of "+-1" as the sign.
    if (begin == end || (begin != token.data() && (*begin == '-' || *begin == '+'))) {
        return false;
    }
    std::int32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed, 10);
    // Refuses both trailing characters, as in 12a, and values out of range, such as 2147483648.
    // value is written only on success.
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

ResultText result_text(double value, char separator, char decimal_mark)
{
    ResultText r{};
    // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
    // 28 are enough. The separator, 0x and 16 digits add 19, at most 47 of the buffer's 48.
    const auto decimal = std::to_chars(r.text, r.text + 28, value);
    if (decimal_mark != '.') {
        for (char* c = r.text; c != decimal.ptr; ++c) {
            if (*c == '.') {
                *c = decimal_mark;
            }
        }
    }
    char* p = decimal.ptr;
    *p++ = separator;
    *p++ = '0';
    *p++ = 'x';
    const std::uint64_t bits = bits_of(value);
    // Takes four bits at a time from the top: the first shift is 60, the last 0, so leading zeros
    // are kept.
    for (int i = 0; i < 16; ++i) {
        *p++ = "0123456789ABCDEF"[(bits >> (60 - 4 * i)) & 0xF];
    }
    r.size = static_cast<std::size_t>(p - r.text);
    return r;
}

// The view points into a temporary, so the text is copied before that temporary ends with the
// statement.
std::string format_double(double value) { return std::string(result_text(value).view()); }

}  // namespace quorvanta::tool
