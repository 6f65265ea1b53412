// quorvanta: evaluate the library's exports from the command line.
//
// The module is loaded at run time by path, exactly as a host loads it, and
// every export is bound by name.  Each result is printed as the shortest
// decimal that reads back to the same double, then its bit pattern.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const usage_text =
    "usage: quorvanta [--module PATH] [--with-input] FUNCTION ARGS...\n"
    "       quorvanta [--module PATH] [--with-input] [-]   (one call per line on standard input)\n"
    "       quorvanta [--module PATH] check FILE            (compare with expected bit patterns)\n"
    "\n"
    "Evaluates an export of the Quorvanta module, which is loaded at run time.\n"
    "\n"
    "functions:\n"
    "  alnorm X UPPER       normal tail area at X: UPPER 1 upper, 0 lower\n"
    "  bivnor H K R         P(X > H, Y > K) with correlation R; -1 when |R| > 1\n"
    "  fastbivnor H K R     the same through the by-reference export\n"
    "\n"
    "numbers: decimal (0.5, -1e-300), hex float (0x1.8p+1), a raw bit pattern\n"
    "(bits:3FB000EC7838AE5C), inf, -inf, nan.  UPPER is a 32-bit signed integer.\n"
    "\n"
    "Each result is printed as the shortest decimal that reads back to the same\n"
    "double, followed by its bit pattern:  0.06251409468739538 0x3FB000EC7838AE5C\n"
    "In batch mode blank lines and lines starting with # are skipped.\n"
    "\n"
    "check FILE reads lines of a call followed by its expected result, either as a\n"
    "bit pattern (bivnor 1 1 0.5 0x3FB000EC7838AE5C) or as the evaluator prints it\n"
    "with --with-input (bivnor 1 1 0.5 0.06251409468739538 0x3FB000EC7838AE5C), and\n"
    "reports every result whose bits differ, with its line, and a summary.  A file\n"
    "made by one build with --with-input thus proves that another gives the same\n"
    "bits.  FILE may be - for standard input.\n"
    "\n"
    "options:\n"
    "  --module PATH   the module to load; by default the one beside this program,\n"
    "                  or ../lib/libquorvanta.so.1 of an installed tree\n"
    "  --with-input    print each call before its result, in the form check reads\n"
    "  --help          this text\n"
    "\n"
    "exit status: 0 when every call was evaluated (and, for check, matched), 1 when\n"
    "check found a difference, 2 on any bad input or when the module cannot be\n"
    "loaded; bad lines are reported on standard error with their line number, and\n"
    "the remaining lines are still evaluated.\n";

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using fastbivnor_fn = double (*)(const double*, const double*, const double*, double*);

struct Module {
    void* handle = nullptr;
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
    fastbivnor_fn fastbivnor = nullptr;
};

std::string directory_of_self()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string default_module_path()
{
    const std::string here = directory_of_self();
    const std::string candidates[] = {
        here + "/libquorvanta.so.1",
        here + "/libquorvanta.so",
        here + "/../lib/libquorvanta.so.1",
    };
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return candidates[0];
}

// Loads the module and binds all three exports by name; on failure prints
// one line and returns false.
bool load_module(const std::string& path, Module& module)
{
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        std::fprintf(stderr, "quorvanta: cannot load module '%s': %s\n", path.c_str(), dlerror());
        return false;
    }
    void* symbols[3] = {};
    const char* const names[3] = {"alnorm", "bivnor", "fastbivnor"};
    for (int i = 0; i < 3; ++i) {
        symbols[i] = dlsym(module.handle, names[i]);
        if (symbols[i] == nullptr) {
            std::fprintf(stderr, "quorvanta: module '%s' lacks the export '%s'\n", path.c_str(),
                         names[i]);
            return false;
        }
    }
    module.alnorm = reinterpret_cast<alnorm_fn>(symbols[0]);
    module.bivnor = reinterpret_cast<bivnor_fn>(symbols[1]);
    module.fastbivnor = reinterpret_cast<fastbivnor_fn>(symbols[2]);
    return true;
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool parse_hex_bits(const std::string& digits, double& value)
{
    if (digits.empty() || digits.size() > 16) {
        return false;
    }
    std::uint64_t bits = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, bits, 16);
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Reads a double: decimal, hex float, inf, nan or bits:HEX.  strtod runs in
// the C locale, which a program gets until it calls setlocale.
bool parse_double(const std::string& token, double& value)
{
    if (token.rfind("bits:", 0) == 0) {
        return parse_hex_bits(token.substr(5), value);
    }
    if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // Out-of-range literals round to infinity or to a subnormal or zero,
    // exactly as a compiler reads them; that is accepted.
    return end != token.c_str() && *end == '\0';
}

bool parse_selector(const std::string& token, std::int32_t& value)
{
    long long wide = 0;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, wide, 10);
    if (begin == end || ec != std::errc() || ptr != end || wide < INT32_MIN || wide > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(wide);
    return true;
}

std::string format_double(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    char hex[24];
    std::snprintf(hex, sizeof hex, " 0x%016llX", static_cast<unsigned long long>(bits_of(value)));
    return out + hex;
}

std::vector<std::string> split_words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// Evaluates one call given as words (function, then its arguments) into
// value; on bad input prints one error line naming where the call came
// from and returns false.  Words past the function's arguments are left to
// the caller when extra_allowed is set.
bool evaluate(const Module& module, const std::vector<std::string>& words, const std::string& where,
              double& value, std::size_t extra_allowed = 0)
{
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "quorvanta: %s: %s\n", where.c_str(), message.c_str());
        return false;
    };
    const std::string& function = words[0];
    std::size_t arity = 0;
    if (function == "alnorm") {
        arity = 2;
    } else if (function == "bivnor" || function == "fastbivnor") {
        arity = 3;
    } else {
        return fail("unknown function '" + function + "' (alnorm, bivnor or fastbivnor)");
    }
    const std::size_t given = words.size() - 1;
    if (given < arity || given > arity + extra_allowed) {
        return fail("'" + function + "' takes " + std::to_string(arity) + " arguments, got " +
                    std::to_string(given));
    }

    if (function == "alnorm") {
        double x = 0.0;
        std::int32_t upper = 0;
        if (!parse_double(words[1], x)) {
            return fail("not a number: '" + words[1] + "'");
        }
        if (!parse_selector(words[2], upper)) {
            return fail("not a 32-bit signed integer: '" + words[2] + "'");
        }
        value = module.alnorm(x, upper);
        return true;
    }
    double args[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!parse_double(words[i + 1], args[i])) {
            return fail("not a number: '" + words[i + 1] + "'");
        }
    }
    if (function == "bivnor") {
        value = module.bivnor(args[0], args[1], args[2]);
        return true;
    }
    double stored = 0.0;
    value = module.fastbivnor(&args[0], &args[1], &args[2], &stored);
    if (bits_of(stored) != bits_of(value)) {
        return fail("fastbivnor stored " + format_double(stored) + " but returned " + format_double(value));
    }
    return true;
}

std::size_t arity_of(const std::string& function) { return function == "alnorm" ? 2 : 3; }

std::string join(const std::vector<std::string>& words, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < words.size(); ++i) {
        out += (i ? " " : "") + words[i];
    }
    return out;
}

// Evaluates and prints one call, with the call itself first if asked.
bool evaluate_and_print(const Module& module, const std::vector<std::string>& words, const std::string& where,
                        bool with_input)
{
    double value = 0.0;
    if (!evaluate(module, words, where, value)) {
        return false;
    }
    if (with_input) {
        std::printf("%s %s\n", join(words, words.size()).c_str(), format_double(value).c_str());
    } else {
        std::printf("%s\n", format_double(value).c_str());
    }
    return true;
}

// The expected bit pattern: 0x followed by up to 16 hex digits, or bits:HEX.
bool parse_expected(const std::string& token, std::uint64_t& bits)
{
    std::string digits;
    if (token.rfind("0x", 0) == 0 || token.rfind("0X", 0) == 0) {
        digits = token.substr(2);
    } else if (token.rfind("bits:", 0) == 0) {
        digits = token.substr(5);
    } else {
        return false;
    }
    double value = 0.0;
    if (!parse_hex_bits(digits, value)) {
        return false;
    }
    bits = bits_of(value);
    return true;
}

// check FILE: 0 when every case matches, 1 when some differ, 2 on bad input.
int check_file(const Module& module, std::istream& input)
{
    long cases = 0, differences = 0, bad_lines = 0;
    std::string line;
    for (long number = 1; std::getline(input, line); ++number) {
        const std::vector<std::string> words = split_words(line);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        const std::string where = "line " + std::to_string(number);
        const std::size_t arity = arity_of(words[0]);
        // The call, then an optional decimal, then the expected bits.
        const bool known = words[0] == "alnorm" || words[0] == "bivnor" || words[0] == "fastbivnor";
        if (known && words.size() < arity + 2) {
            std::fprintf(stderr, "quorvanta: %s: no expected bit pattern after the call\n", where.c_str());
            ++bad_lines;
            continue;
        }
        double value = 0.0;
        if (!evaluate(module, std::vector<std::string>(words.begin(), words.end() - (words.size() > 1 ? 1 : 0)),
                      where, value, 1)) {
            ++bad_lines;
            continue;
        }
        std::uint64_t expected = 0;
        if (!parse_expected(words.back(), expected)) {
            std::fprintf(stderr, "quorvanta: %s: no expected bit pattern (0x...) at the end: '%s'\n", where.c_str(),
                         words.back().c_str());
            ++bad_lines;
            continue;
        }
        if (words.size() == arity + 3) {
            double decimal = 0.0;
            if (!parse_double(words[arity + 1], decimal) || bits_of(decimal) != expected) {
                std::fprintf(stderr, "quorvanta: %s: the decimal '%s' is not the expected %s\n", where.c_str(),
                             words[arity + 1].c_str(), words.back().c_str());
                ++bad_lines;
                continue;
            }
        }
        ++cases;
        if (bits_of(value) != expected) {
            ++differences;
            char expected_text[24];
            std::snprintf(expected_text, sizeof expected_text, "0x%016llX", static_cast<unsigned long long>(expected));
            std::printf("%s: %s: expected %s, got %s\n", where.c_str(), join(words, arity + 1).c_str(), expected_text,
                        format_double(value).c_str());
        }
    }
    std::printf("checked %ld cases: %ld differ%s\n", cases, differences,
                bad_lines ? (", " + std::to_string(bad_lines) + " bad lines").c_str() : "");
    if (bad_lines != 0) {
        return 2;
    }
    return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string module_path;
    bool with_input = false;
    int first = 1;
    while (first < argc) {
        const std::string arg = argv[first];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (arg == "--module") {
            if (first + 1 >= argc) {
                std::fprintf(stderr, "quorvanta: --module needs a path\n");
                return 2;
            }
            module_path = argv[first + 1];
            first += 2;
        } else if (arg == "--with-input") {
            with_input = true;
            first += 1;
        } else if (arg.rfind("--module=", 0) == 0) {
            module_path = arg.substr(9);
            first += 1;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "quorvanta: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        } else {
            break;
        }
    }
    if (module_path.empty()) {
        module_path = default_module_path();
    }

    Module module;
    if (!load_module(module_path, module)) {
        return 2;
    }

    bool all_good = true;
    if (first < argc && std::string(argv[first]) == "check") {
        if (first + 2 != argc) {
            std::fprintf(stderr, "quorvanta: check takes one FILE (or -)\n");
            return 2;
        }
        const std::string path = argv[first + 1];
        int status = 0;
        if (path == "-") {
            status = check_file(module, std::cin);
        } else {
            std::ifstream file(path);
            if (!file) {
                std::fprintf(stderr, "quorvanta: cannot read '%s'\n", path.c_str());
                return 2;
            }
            status = check_file(module, file);
        }
        std::fflush(stdout);
        dlclose(module.handle);
        return status;
    }
    if (first < argc && std::string(argv[first]) != "-") {
        std::vector<std::string> words(argv + first, argv + argc);
        all_good = evaluate_and_print(module, words, "command line", with_input);
    } else {
        std::string line;
        for (long number = 1; std::getline(std::cin, line); ++number) {
            const std::vector<std::string> words = split_words(line);
            if (words.empty() || words[0][0] == '#') {
                continue;
            }
            if (!evaluate_and_print(module, words, "line " + std::to_string(number), with_input)) {
                all_good = false;
            }
            std::fflush(stdout);
        }
    }
    std::fflush(stdout);
    dlclose(module.handle);
    return all_good ? 0 : 2;
}
