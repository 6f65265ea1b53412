// check FILE: every call of a file against its expected bit pattern.
#include <cstdio>

#include "commands.h"
#include "input.h"
#include "numbers.h"

namespace quorvanta::tool {
namespace {

// The expected bit pattern: 0x or bits: and exactly 16 hex digits.
bool parse_expected(std::string_view token, std::uint64_t& bits)
{
    // On a token shorter than the prefix, substr(0, n) gives what is there and the comparison
    // fails, so substr(2) and substr(5) run only once the prefix is known to be present. What
    // follows the prefix is left to parse_hex_bits.
    if (token.substr(0, 2) == "0x" || token.substr(0, 2) == "0X") {
        return parse_hex_bits(token.substr(2), bits);
    }
    if (token.substr(0, 5) == "bits:") {
        return parse_hex_bits(token.substr(5), bits);
    }
    return false;
}

// The mask clears the sign bit. An all-ones exponent with a zero fraction is infinity, so the test
// is strictly greater: 0xFFF0000000000000 (-inf) masks to the limit itself and is no NaN,
// 0xFFF8000000000000 masks to 0x7FF8000000000000 and is one.
bool is_nan_bits(std::uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u; }

// Whether a result has the expected bits.  A NaN's sign and payload are the
// platform's (x86-64 makes -nan where aarch64 makes nan), so unless asked
// for the exact bits any NaN matches any NaN.
bool matches(std::uint64_t got, std::uint64_t expected, bool exact_nan)
{
    // Comparing bits rather than doubles makes 0.0 and -0.0 differ, and lets a NaN equal itself.
    return got == expected || (!exact_nan && is_nan_bits(got) && is_nan_bits(expected));
}

}  // namespace

int check_file(Output& out, const Module& module, int fd, const std::string& name, bool exact_nan)
{
    long cases = 0, differences = 0, bad_lines = 0;
    LineReader reader(fd, out);
    std::string line, problem;
    std::vector<std::string_view> words;
    auto bad = [&](long number, const std::string& message) {
        report(out, line_name(number), message);
        ++bad_lines;
    };
    for (long number = 1; reader.next(line); ++number) {
        // The line problem is tested first because an overlong line comes back empty and would
        // otherwise be skipped as a blank one.
        if (!reader.line_problem().empty() || !is_text(line, problem)) {
            bad(number, reader.line_problem().empty() ? problem : reader.line_problem());
            continue;
        }
        split_words(line, words);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        const std::size_t arity = arity_of(words[0]);
        // The call, then an optional decimal, then the expected bits.
        if (arity != 0 && words.size() < arity + 2) {
            bad(number, "no expected bit pattern after the call");
            continue;
        }
        // The words between the name and the last one. A line of one word has no last word to take
        // off, and the count would wrap below zero without the test.
        const std::size_t given = words.size() - 1 - (words.size() > 1 ? 1 : 0);
        // One word more than the arity is the decimal, not an argument: with arity 2, "f a b 0.5
        // 0x..." has 5 words, so given is 3 and arguments is 2. Other counts go to evaluate
        // unchanged.
        const std::size_t arguments = (arity != 0 && given == arity + 1) ? arity : given;
        double value = 0.0;
        if (!evaluate(module, words[0], words.data() + 1, arguments, value, problem)) {
            bad(number, problem);
            continue;
        }
        std::uint64_t expected = 0;
        if (!parse_expected(words.back(), expected)) {
            bad(number, "no expected bit pattern (0x and 16 hex digits) at the end: " + quoted(words.back()));
            continue;
        }
        // The decimal guards against a mistyped case: it must round to the expected bits. Written
        // as a NaN it matches any NaN pattern, even when exact_nan is set.
        if (words.size() == arity + 3) {
            double decimal = 0.0;
            if (parse_double(words[arity + 1], decimal) != Parsed::number ||
                !matches(bits_of(decimal), expected, false)) {
                bad(number, "the decimal " + quoted(words[arity + 1]) + " is not the expected " +
                                std::string(words.back()));
                continue;
            }
        }
        // Counted only after the line has passed every test, so a bad line is never also a case.
        ++cases;
        if (!matches(bits_of(value), expected, exact_nan)) {
            ++differences;
            char expected_text[24];
            std::snprintf(expected_text, sizeof expected_text, "0x%016llX", static_cast<unsigned long long>(expected));
            out.put(line_name(number) + ": ");
            for (std::size_t i = 0; i <= arity; ++i) {
                out.put(words[i]);
                out.put(i < arity ? " " : ": expected ");
            }
            out.put(std::string(expected_text) + ", got ");
            out.put(result_text(value).view());
            out.end_line();
        }
    }
    // A read error ends the loop just as the end of the file does. Returning before the summary
    // keeps a partly read file from looking fully checked.
    if (!reader.problem().empty()) {
        report(out, "", "cannot read " + quoted(name) + ": " + reader.problem());
        return 2;
    }
    out.put("checked " + std::to_string(cases) + " cases: " + std::to_string(differences) + " differ" +
            (bad_lines ? ", " + std::to_string(bad_lines) + " bad lines" : ""));
    out.end_line();
    if (cases == 0 && bad_lines == 0) {
        report(out, "", quoted(name) + " holds no case to check");
        return 2;
    }
    // Bad lines outrank differences: a file with both gives 2, not 1.
    if (bad_lines != 0) {
        return 2;
    }
    return differences == 0 ? 0 : 1;
}

}  // namespace quorvanta::tool
