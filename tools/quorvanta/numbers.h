// Reading the evaluator's numbers and writing its results.
#ifndef QUORVANTA_TOOL_NUMBERS_H
#define QUORVANTA_TOOL_NUMBERS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvanta::tool {

inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A token as messages quote it: whole up to a hundred characters, otherwise
// its start and its length.
std::string quoted(std::string_view token);

// Exactly 16 hex digits, the bits of a double.
bool parse_hex_bits(std::string_view digits, std::uint64_t& bits);

enum class Parsed {
    number,
    not_a_number,
    // 0x and exactly 16 hex digits without a binary exponent: the printed
    // bit pattern, which as a hex float would be an integer near 10^18.
    printed_bits,
};

// Reads a double in one of the spellings --help lists.  With decimal_comma
// a comma may stand for the decimal point (as spreadsheets in most of
// Europe write it), when the token holds no point.
Parsed parse_double(std::string_view token, double& value, bool decimal_comma = false);

// The message for a token that parse_double refused.
std::string number_problem(std::string_view token, Parsed parsed);

// A decimal integer in the 32-bit signed range with at most one sign.
bool parse_selector(std::string_view token, std::int32_t& value);

// The shortest decimal that reads back to the same double (with the given
// decimal mark), then the separator, then the bit pattern as 0x and 16
// upper-case hex digits.
struct ResultText {
    char text[48];
    std::size_t size;
    std::string_view view() const { return {text, size}; }
};
ResultText result_text(double value, char separator = ' ', char decimal_mark = '.');

std::string format_double(double value);

}  // namespace quorvanta::tool

#endif
