// quorvanta: evaluate the library's exports from the command line.
//
// The module is loaded at run time by path, exactly as a host loads it, and
// every export is bound by name.  Each result is printed as the shortest
// decimal that reads back to the same double, then its bit pattern.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The spellings, CSV rules and exit statuses promised here are carried out by parse_double,
// parse_selector, split_csv, check_file and main, so a change in one of them needs a change in
// this text too.
const char* const usage_text =
    "usage: quorvanta [--module PATH] [--with-input] FUNCTION ARGS...\n"
    "       quorvanta [--module PATH] [--with-input] [-]   (one call per line on standard input)\n"
    "       quorvanta [--module PATH] check FILE            (compare with expected bit patterns)\n"
    "       quorvanta [--module PATH] csv FUNCTION [FILE]   (one call per CSV row)\n"
    "\n"
    "Evaluates an export of the Quorvanta module, which is loaded at run time.\n"
    "\n"
    "functions:\n"
    "  alnorm X UPPER       normal tail area at X: UPPER 1 upper, 0 lower\n"
    "  bivnor H K R         P(X > H, Y > K) with correlation R; -1 when |R| > 1\n"
    "  fastbivnor H K R     the same through the by-reference export\n"
    "\n"
    "numbers, each with an optional + or - sign: a decimal (0.5, 1e-300, .5, 5.),\n"
    "a hex float (0x1.8p+1, 0X1P-3), inf, infinity or nan in any mix of case,\n"
    "or a raw bit pattern of exactly 16 hex digits (bits:3FB000EC7838AE5C).\n"
    "A decimal out of range reads as the compiler reads it: inf, or 0 with its\n"
    "sign.  UPPER is a decimal integer in the 32-bit signed range.\n"
    "\n"
    "Each result is printed as the shortest decimal that reads back to the same\n"
    "double, followed by its bit pattern:  0.06251409468739538 0x3FB000EC7838AE5C\n"
    "In batch mode words are separated by spaces or tabs, a final carriage return\n"
    "is ignored, and blank lines and lines whose first word starts with # are\n"
    "skipped; a # after a call is not a comment but an extra argument (an error).\n"
    "A line holding any other control character (a NUL byte, say) is an error.\n"
    "When standard output is not a terminal it is written in large blocks.\n"
    "\n"
    "check FILE reads lines of a call followed by its expected result, either as a\n"
    "bit pattern (bivnor 1 1 0.5 0x3FB000EC7838AE5C) or as the evaluator prints it\n"
    "with --with-input (bivnor 1 1 0.5 0.06251409468739538 0x3FB000EC7838AE5C), and\n"
    "reports every result whose bits differ, with its line, and a summary.  A file\n"
    "made by one build with --with-input thus proves that another gives the same\n"
    "bits.  FILE may be - for standard input; a file with no case is an error.\n"
    "\n"
    "csv FUNCTION [FILE] reads comma-separated values as spreadsheets export them\n"
    "(FILE or - for standard input): an optional UTF-8 byte-order mark, LF or CRLF\n"
    "line ends, fields optionally in double quotes (\"\" for a quote), spaces\n"
    "around fields, and an optional header row (a first row none of whose fields\n"
    "is a number).  Each row holds the function's arguments in order: h,k,r for\n"
    "bivnor and fastbivnor, x,upper for alnorm.  It writes CSV: the header (the\n"
    "input's, or the argument names) followed by p,bits, then each row's fields\n"
    "followed by the result's shortest decimal and its bit pattern.  A bad row is\n"
    "reported on standard error with its line number and written with empty p\n"
    "and bits, so the rows keep their order.  Blank lines are skipped.\n"
    "\n"
    "options:\n"
    "  --module PATH   the module to load; by default the one beside this program,\n"
    "                  or ../lib/libquorvanta.so.1 of an installed tree\n"
    "  --with-input    print each call before its result, in the form check reads\n"
    "  --help          this text\n"
    "\n"
    "exit status: 0 when every call was evaluated (and, for check, matched), 1 when\n"
    "check found a difference, 2 on any bad input or when the module cannot be\n"
    "loaded or the output cannot be written; bad lines are reported on standard\n"
    "error with their line number, and the remaining lines are still evaluated.\n";

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using fastbivnor_fn = double (*)(const double*, const double*, const double*, double*);

// Filled by load_module. evaluate calls through these pointers without testing them, so a Module
// must not be used unless load_module returned true.
struct Module {
    void* handle = nullptr;
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
    fastbivnor_fn fastbivnor = nullptr;
};

// Resolves the /proc link of the running program, so the answer does not depend on the current
// directory or on how the program was named. "/usr/bin/quorvanta" gives "/usr/bin"; if the link
// cannot be read the result is ".".
std::string directory_of_self()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) {
        return ".";
    }
    // readlink writes no terminating NUL, so the string has to be built from the returned length.
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Tries the places in order, the program's own directory first, and takes the first readable one.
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
    // With no readable candidate the first is still returned, so that the load fails with a
    // message naming a concrete path.
    return candidates[0];
}

// Loads the module and binds all three exports by name; on failure prints
// one line and returns false.
bool load_module(const std::string& path, Module& module)
{
    // RTLD_NOW resolves the module's undefined functions here, so a missing dependency shows up as
    // a load error and not in the middle of a batch. RTLD_LOCAL keeps its symbols out of the
    // lookups of libraries loaded later.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        std::fprintf(stderr, "quorvanta: cannot load module '%s': %s\n", path.c_str(), dlerror());
        return false;
    }
    void* symbols[3] = {};
    // The order matters: the casts below pick symbols by the same index.
    const char* const names[3] = {"alnorm", "bivnor", "fastbivnor"};
    for (int i = 0; i < 3; ++i) {
        symbols[i] = dlsym(module.handle, names[i]);
        if (symbols[i] == nullptr) {
            std::fprintf(stderr, "quorvanta: module '%s' lacks the export '%s'\n", path.c_str(),
                         names[i]);
            return false;
        }
    }
    // dlsym gives an untyped address, so nothing checks that the export has the signature of the
    // alias; the three using-declarations must agree with the module.
    module.alnorm = reinterpret_cast<alnorm_fn>(symbols[0]);
    module.bivnor = reinterpret_cast<bivnor_fn>(symbols[1]);
    module.fastbivnor = reinterpret_cast<fastbivnor_fn>(symbols[2]);
    return true;
}

// Results are compared and printed through their bits, which keeps -0.0 apart from 0.0 and lets a
// NaN equal itself.
std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A token as error messages quote it: whole up to a hundred characters,
// otherwise its start and its length.
std::string quoted(std::string_view token)
{
    // Input lines have no length limit, so without this cut a single bad token could flood
    // standard error.
    constexpr std::size_t most = 100;
    if (token.size() <= most) {
        return "'" + std::string(token) + "'";
    }
    return "'" + std::string(token.substr(0, most)) + "...' (" + std::to_string(token.size()) + " characters)";
}

// ---------------------------------------------------------------------------
// Output: one buffer for standard output, written in blocks.  A terminal
// gets each line at once; other output is flushed when the buffer fills,
// before the program waits for more input (so a program that talks to this
// one through pipes sees each answer), before any message on standard
// error, and at the end.
class Output {
public:
    // The terminal test is made once, when the global object is constructed before main runs.
    Output() : terminal_(isatty(STDOUT_FILENO) == 1) { buffer_.reserve(capacity); }
    // A copy would carry its own pending text and write it a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Text is appended first and the size tested afterwards, so a piece larger than the capacity
    // is accepted whole and the string simply grows before it is flushed.
    void put(std::string_view text)
    {
        buffer_.append(text);
        if (buffer_.size() >= capacity) {
            flush();
        }
    }
    // Does not test the capacity; the next end_line or string put catches up, so a long run of
    // single characters only enlarges the buffer for a while.
    void put(char c) { buffer_.push_back(c); }
    void end_line()
    {
        buffer_.push_back('\n');
        if (terminal_ || buffer_.size() >= capacity) {
            flush();
        }
    }
    // Writes until the buffer is empty, because write may take only part of it: after 4096 of
    // 10000 bytes, done is 4096 and the next call offers the other 5904. An interrupted call is
    // repeated.
    void flush()
    {
        std::size_t done = 0;
        while (done < buffer_.size() && !failed_) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // The failure is permanent: later flushes skip the loop and finish() turns it into
                // exit status 2. errno is saved at once because later calls may overwrite it.
                failed_ = true;
                error_ = errno;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Cleared after a failure as well, so a long batch whose reader has gone does not pile up
        // text in memory.
        buffer_.clear();
    }
    // Whether everything written so far reached standard output.
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    static constexpr std::size_t capacity = 1 << 16;
    std::string buffer_;
    bool terminal_;
    bool failed_ = false;
    int error_ = 0;
};

// Shared by the printing functions, by report and by LineReader, which flushes it before each
// read. It has no flushing destructor, so text still held when main returns is lost unless
// finish() has run.
Output out;

// Every diagnostic goes through here, after what standard output holds.
void report(const std::string& where, const std::string& message)
{
    out.flush();
    std::fprintf(stderr, "quorvanta: %s%s%s\n", where.c_str(), where.empty() ? "" : ": ", message.c_str());
}

// The shortest decimal that reads back to the same double, then the
// separator, then the bit pattern as 0x and 16 upper-case hex digits.
struct ResultText {
    // The longest shortest-form double, such as -2.2250738585072014e-308, has 24 characters. With
    // 28 allowed for the decimal, one for the separator, two for 0x and 16 digits, at most 47 are
    // used. There is no terminating NUL; size bounds the text.
    char text[48];
    std::size_t size;
    // Points into this object, so the view must not outlive it.
    std::string_view view() const { return {text, size}; }
};

ResultText result_text(double value, char separator = ' ')
{
    ResultText r{};
    // to_chars without a precision picks the fewest digits that read back to the same double and
    // does not depend on the locale. check relies on this when it compares a recorded decimal with
    // its bits.
    const auto decimal = std::to_chars(r.text, r.text + 28, value);
    char* p = decimal.ptr;
    *p++ = separator;
    *p++ = '0';
    *p++ = 'x';
    // The loop takes the highest four bits first: the shifts run 60, 56, down to 0, so 0x3FB0...
    // begins with the digit 3.
    const std::uint64_t bits = bits_of(value);
    for (int i = 0; i < 16; ++i) {
        *p++ = "0123456789ABCDEF"[(bits >> (60 - 4 * i)) & 0xF];
    }
    r.size = static_cast<std::size_t>(p - r.text);
    return r;
}

void put_result(double value, char separator = ' ') { out.put(result_text(value, separator).view()); }

std::string format_double(double value) { return std::string(result_text(value).view()); }

// ---------------------------------------------------------------------------
// Input: lines read in blocks from a file descriptor, NUL bytes and all.
class LineReader {
public:
    // Borrows the descriptor: the reader neither opens nor closes it.
    explicit LineReader(int fd) : fd_(fd), buffer_(1 << 16) {}

    // The next line without its newline; false at the end of the input or
    // on a read error (error() tells).
    bool next(std::string& line)
    {
        // The caller's string is reused, so views into the previous line, such as the words cut
        // from it, are invalid after this call.
        line.clear();
        for (;;) {
            const char* begin = buffer_.data() + start_;
            const char* stop = buffer_.data() + end_;
            // Bytes from start_ up to end_ are read but not yet handed out. memchr takes a length,
            // so a NUL byte does not stop the search and reaches is_text as part of the line.
            const char* newline = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(stop - begin)));
            if (newline != nullptr) {
                line.append(begin, newline);
                start_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
                return true;
            }
            // No newline in the rest of the block: it is kept in line and the loop reads on, so a
            // line may span any number of blocks. With "ab" left and "c\nd" read next, the result
            // is "abc" and "d" waits for the next call.
            line.append(begin, stop);
            start_ = end_ = 0;
            // Once the end has been seen the descriptor is not read again, which on a terminal
            // would ask for more input.
            if (at_end_) {
                return !line.empty();
            }
            // A program on the other end of a pipe may wait for an answer before it sends the next
            // call; reading with results still in the buffer would leave both waiting.
            out.flush();
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error_ = errno;
                at_end_ = true;
                // The part of a line gathered before a read error is dropped, so a truncated
                // number is not evaluated. Callers check error() after their loop to tell this
                // from the end of the input.
                return false;
            }
            if (n == 0) {
                at_end_ = true;
                // A last line without a newline still counts as a line; an empty remainder does
                // not, so a file ending in a newline yields no extra blank line.
                return !line.empty();
            }
            end_ = static_cast<std::size_t>(n);
        }
    }
    int error() const { return error_; }

private:
    int fd_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    bool at_end_ = false;
    int error_ = 0;
};

// Opens FILE (or standard input for -) for reading as a file of lines;
// a directory or an unreadable file is reported and gives -1.
int open_input(const std::string& path)
{
    if (path == "-") {
        return STDIN_FILENO;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        report("", "cannot read " + quoted(path) + ": " + std::strerror(errno));
        return -1;
    }
    // open succeeds on a directory when only reading is asked for, and the failure would come
    // later from read; testing here gives a clearer message.
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        report("", "cannot read " + quoted(path) + ": it is a directory");
        ::close(fd);
        return -1;
    }
    return fd;
}

// A line is text when it holds no control character but tabs (a final
// carriage return, from a file with CRLF line ends, is dropped first).
// Otherwise says what and where, and returns false.
bool is_text(std::string& line, std::string& problem)
{
    // Changes the caller's line: the carriage return stays off for the parsing that follows. Just
    // one is removed, and one elsewhere in the line counts as a control character.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // One pass without branches over the line, the search only if it fails.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
    bool control = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Bytes from 0x80 up pass, so UTF-8 text, for example in a CSV header or a comment, is
        // accepted.
        control |= (bytes[i] < 0x20 && bytes[i] != '\t') | (bytes[i] == 0x7F);
    }
    if (!control) {
        return true;
    }
    // Names the first offending byte. Columns count bytes from 1, so after a multi-byte character
    // they run ahead of what an editor shows.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = bytes[i];
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            char text[80];
            std::snprintf(text, sizeof text, "not text: %s at column %zu", c == 0 ? "a NUL byte" : "a control character",
                          i + 1);
            problem = text;
            if (c != 0) {
                std::snprintf(text, sizeof text, " (0x%02X)", c);
                problem += text;
            }
            break;
        }
    }
    return false;
}

// The words are views into line and own nothing, so the line must stay unchanged while they are in
// use. Runs of blanks count as one separator and no empty word is produced, which is_skipped
// depends on.
void split_words(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end) {
        while (p != end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
        const char* begin = p;
        while (p != end && *p != ' ' && *p != '\t') {
            ++p;
        }
        if (p != begin) {
            words.emplace_back(begin, static_cast<std::size_t>(p - begin));
        }
    }
}

std::string line_name(long number) { return "line " + std::to_string(number); }

// ---------------------------------------------------------------------------
// Numbers.

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // Only a is lowered, so b has to be given in lower case, as the callers do with "inf",
    // "infinity" and "nan".
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

// One comparison covers both ends: a character below '0' wraps to a large value, '/' for instance
// to 255.
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Exactly 16 hex digits, the bits of a double.
bool parse_hex_bits(std::string_view digits, std::uint64_t& bits)
{
    // The length is tested because from_chars would accept fewer digits, and 3FB0 would quietly
    // become a tiny number. Sixteen digits fill 64 bits exactly, so overflow cannot occur.
    if (digits.size() != 16) {
        return false;
    }
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, bits, 16);
    // Requiring ptr to reach the end refuses a stray character among the 16. bits may already hold
    // the digits before it, so callers must ignore it when the result is false.
    return ec == std::errc() && ptr == end;
}

// Reads a double in one of the spellings --help lists.  The magnitude is
// read correctly rounded (std::from_chars; a literal out of range reads as
// strtod reads it, in the C locale this program never leaves), then the
// sign applied, which is exact.
bool parse_double(std::string_view token, double& value)
{
    // The prefix is matched in lower case and before any sign is looked for, so "-bits:..." is not
    // a number; the sign belongs in the pattern.
    if (token.substr(0, 5) == "bits:") {
        std::uint64_t bits = 0;
        if (!parse_hex_bits(token.substr(5), bits)) {
            return false;
        }
        value = from_bits(bits);
        return true;
    }
    bool negative = false;
    std::string_view t = token;
    // The sign is taken off here since from_chars does not accept a leading plus, and the hex
    // prefix can only be recognised behind it.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    double magnitude = 0.0;
    if (equal_ignoring_case(t, "inf") || equal_ignoring_case(t, "infinity")) {
        magnitude = HUGE_VAL;
    } else if (equal_ignoring_case(t, "nan")) {
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else {
        std::chars_format format = std::chars_format::general;
        // from_chars reads hex floats without their 0x, so the prefix is removed and the format
        // switched. A bare "0x" stays decimal and fails, because the parse stops at the x.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            t.remove_prefix(2);
            format = std::chars_format::hex;
        }
        // A digit or a point first: from_chars then reads numbers only (not
        // its own spellings of infinity and NaN, nor a second sign).
        if (t.empty() || !(is_digit(t[0]) || (t[0] == '.' && t.size() > 1) ||
                           (format == std::chars_format::hex && std::isxdigit(static_cast<unsigned char>(t[0]))))) {
            return false;
        }
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, format);
        // Trailing characters make the whole token invalid: "1.5abc" is refused and not read as
        // 1.5.
        if (ptr != t.data() + t.size()) {
            return false;
        }
        // from_chars leaves the value untouched when it is out of range, so 1e400 and 1e-400 look
        // alike here. strtod tells them apart, giving infinity and 0. It needs a NUL-terminated
        // string, hence the copy, and the 0x removed above, hence the prefix.
        if (ec == std::errc::result_out_of_range) {
            const std::string text = (format == std::chars_format::hex ? "0x" : "") + std::string(t);
            magnitude = std::strtod(text.c_str(), nullptr);
        } else if (ec != std::errc()) {
            return false;
        }
    }
    // Negation flips just the sign bit, so "-0" gives -0.0, distinct from 0.0 in every bit
    // comparison. value is written on success only.
    value = negative ? -magnitude : magnitude;
    return true;
}

// Reads the integer in full or not at all: "1.0" is refused because the parse stops at the point,
// and 2147483648 because it exceeds the 32-bit range. value keeps its old content on failure.
bool parse_selector(std::string_view token, std::int32_t& value)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    std::int32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed, 10);
    if (begin == end || *begin == '+' || ec != std::errc() || ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

// ---------------------------------------------------------------------------
// Calls.

std::size_t arity_of(std::string_view function)
{
    if (function == "alnorm") {
        return 2;
    }
    if (function == "bivnor" || function == "fastbivnor") {
        return 3;
    }
    // Zero means "no such function"; callers test for it before they use the number to index
    // arguments.
    return 0;
}

// Evaluates function(arguments) into value; on bad input says why in
// problem and returns false.
bool evaluate(const Module& module, std::string_view function, const std::string_view* arguments, std::size_t given,
              double& value, std::string& problem)
{
    // The name is judged before the count, so an unknown function is reported as such whatever
    // follows it. Past these two tests, indexing arguments up to arity is within bounds.
    const std::size_t arity = arity_of(function);
    if (arity == 0) {
        problem = "unknown function " + quoted(function) + " (alnorm, bivnor or fastbivnor)";
        return false;
    }
    // The parameter given counts the arguments without the function name.
    if (given != arity) {
        problem = "'" + std::string(function) + "' takes " + std::to_string(arity) + " arguments, got " +
                  std::to_string(given);
        return false;
    }
    if (function == "alnorm") {
        double x = 0.0;
        std::int32_t upper = 0;
        if (!parse_double(arguments[0], x)) {
            problem = "not a number: " + quoted(arguments[0]);
            return false;
        }
        if (!parse_selector(arguments[1], upper)) {
            problem = "not a 32-bit signed integer: " + quoted(arguments[1]);
            return false;
        }
        value = module.alnorm(x, upper);
        return true;
    }
    double args[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!parse_double(arguments[i], args[i])) {
            problem = "not a number: " + quoted(arguments[i]);
            return false;
        }
    }
    if (function == "bivnor") {
        value = module.bivnor(args[0], args[1], args[2]);
        return true;
    }
    double stored = 0.0;
    value = module.fastbivnor(&args[0], &args[1], &args[2], &stored);
    // The by-reference export delivers its result twice, through the pointer and as the return
    // value, and both must agree. Comparing bits lets two equal NaNs pass and catches 0.0 against
    // -0.0.
    if (bits_of(stored) != bits_of(value)) {
        problem = "fastbivnor stored " + format_double(stored) + " but returned " + format_double(value);
        return false;
    }
    return true;
}

// Testing for an empty list first is what makes words[0][0] valid. Only the first word is
// examined, so a # later in a line is left to be counted as an argument.
bool is_skipped(const std::vector<std::string_view>& words) { return words.empty() || words[0][0] == '#'; }

void put_words(const std::vector<std::string_view>& words, std::size_t count)
{
    // A count beyond the list is cut to its size, so callers may pass arity + 1 without checking.
    for (std::size_t i = 0; i < count && i < words.size(); ++i) {
        if (i) {
            out.put(' ');
        }
        out.put(words[i]);
    }
}

// Evaluates and prints one call given as words, with the call first if
// asked; bad input is reported with where it came from.
// (Line 0 is the command line.)
bool evaluate_and_print(const Module& module, const std::vector<std::string_view>& words, long number,
                        bool with_input)
{
    double value = 0.0;
    std::string problem;
    // words must hold at least the function name; otherwise words.size() - 1 would wrap around.
    // Batch mode ensures this through is_skipped and main by passing at least the command.
    if (!evaluate(module, words[0], words.data() + 1, words.size() - 1, value, problem)) {
        report(number == 0 ? "command line" : line_name(number), problem);
        return false;
    }
    if (with_input) {
        // The words are echoed as typed, not reformatted, and nothing is printed before the call
        // has succeeded, so each output line is complete and can be fed to check.
        put_words(words, words.size());
        out.put(' ');
    }
    put_result(value);
    out.end_line();
    return true;
}

// Batch mode: one call per line.
bool evaluate_lines(const Module& module, int fd, bool with_input)
{
    LineReader reader(fd);
    bool all_good = true;
    std::string line, problem;
    std::vector<std::string_view> words;
    // Skipped and bad lines are counted too, so the numbers in messages match those of an editor.
    for (long number = 1; reader.next(line); ++number) {
        if (!is_text(line, problem)) {
            report(line_name(number), problem);
            all_good = false;
            continue;
        }
        split_words(line, words);
        if (!is_skipped(words) && !evaluate_and_print(module, words, number, with_input)) {
            // One bad line settles the return value, but the loop goes on so that later calls
            // still get their results.
            all_good = false;
        }
    }
    if (reader.error() != 0) {
        report("", std::string("cannot read the input: ") + std::strerror(reader.error()));
        return false;
    }
    return all_good;
}

// The expected bit pattern: 0x or bits: and exactly 16 hex digits.
bool parse_expected(std::string_view token, std::uint64_t& bits)
{
    if (token.substr(0, 2) == "0x" || token.substr(0, 2) == "0X") {
        return parse_hex_bits(token.substr(2), bits);
    }
    if (token.substr(0, 5) == "bits:") {
        return parse_hex_bits(token.substr(5), bits);
    }
    return false;
}

// check FILE: 0 when every case matches, 1 when some differ, 2 on bad input
// or when the file holds no case.
int check_file(const Module& module, int fd, const std::string& name)
{
    long cases = 0, differences = 0, bad_lines = 0;
    LineReader reader(fd);
    std::string line, problem;
    std::vector<std::string_view> words;
    // A line goes through three stages: the call is evaluated, the expected pattern is parsed, and
    // a decimal, if present, is checked against it. Failing any of them makes it a bad line; only
    // a line that passes all is counted as a case and compared.
    for (long number = 1; reader.next(line); ++number) {
        if (!is_text(line, problem)) {
            report(line_name(number), problem);
            ++bad_lines;
            continue;
        }
        split_words(line, words);
        if (is_skipped(words)) {
            continue;
        }
        const std::size_t arity = arity_of(words[0]);
        // The call, then an optional decimal, then the expected bits.
        if (arity != 0 && words.size() < arity + 2) {
            report(line_name(number), "no expected bit pattern after the call");
            ++bad_lines;
            continue;
        }
        // Leaves out the name and the final pattern. The condition covers an unknown name standing
        // alone, where a plain subtraction of 2 would wrap around.
        const std::size_t given = words.size() - 1 - (words.size() > 1 ? 1 : 0);
        // Exactly one word too many is taken to be the recorded decimal. "bivnor 1 1 0.5 0.0625...
        // 0x..." has six words, so given is 4 and arguments 3. With seven words given is 5, and
        // evaluate reports the wrong count.
        const std::size_t arguments = (arity != 0 && given == arity + 1) ? arity : given;
        double value = 0.0;
        if (!evaluate(module, words[0], words.data() + 1, arguments, value, problem)) {
            report(line_name(number), problem);
            ++bad_lines;
            continue;
        }
        std::uint64_t expected = 0;
        if (!parse_expected(words.back(), expected)) {
            report(line_name(number), "no expected bit pattern (0x and 16 hex digits) at the end: " + quoted(words.back()));
            ++bad_lines;
            continue;
        }
        // Six words for bivnor: words[4] is the decimal. It must name the same double as the
        // pattern, since an edited or damaged line would otherwise be compared against only half
        // of what it records; a mismatch is a bad line, not a difference.
        if (words.size() == arity + 3) {
            double decimal = 0.0;
            if (!parse_double(words[arity + 1], decimal) || bits_of(decimal) != expected) {
                report(line_name(number), "the decimal " + quoted(words[arity + 1]) + " is not the expected " +
                                  std::string(words.back()));
                ++bad_lines;
                continue;
            }
        }
        ++cases;
        // Comparing bits means there is no tolerance: results one unit in the last place apart
        // count as different.
        if (bits_of(value) != expected) {
            ++differences;
            char expected_text[24];
            std::snprintf(expected_text, sizeof expected_text, "0x%016llX", static_cast<unsigned long long>(expected));
            out.put(line_name(number) + ": ");
            put_words(words, arity + 1);
            out.put(std::string(": expected ") + expected_text + ", got ");
            put_result(value);
            out.end_line();
        }
    }
    if (reader.error() != 0) {
        report("", "cannot read " + quoted(name) + ": " + std::strerror(reader.error()));
        return 2;
    }
    // Printed even when there were bad lines. Cases counts the lines actually compared, so bad
    // ones are not part of it.
    out.put("checked " + std::to_string(cases) + " cases: " + std::to_string(differences) + " differ" +
            (bad_lines ? ", " + std::to_string(bad_lines) + " bad lines" : ""));
    out.end_line();
    // Without this an empty or fully commented file would pass with "0 cases: 0 differ" and status
    // 0. If there were bad lines they have been reported already, and the next test gives the
    // status.
    if (cases == 0 && bad_lines == 0) {
        report("", quoted(name) + " holds no case to check");
        return 2;
    }
    // Bad lines outrank differences: with both, the status is 2, as the comparison was incomplete.
    if (bad_lines != 0) {
        return 2;
    }
    return differences == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// CSV.

// Splits one CSV record into its fields: separated by commas, optionally
// in double quotes ("" inside them is a quote), spaces and tabs around a
// field ignored.  False for a quote left open or text after a closing one.
bool split_csv(std::string_view line, std::vector<std::string>& fields)
{
    // On a false return, fields holds those completed before the error and should not be used.
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    // The record is a single line, so a quoted field containing a line break ends
                    // up here as an unclosed quote.
                    return false;
                }
                if (line[i] == '"') {
                    // A doubled quote stands for one and stays inside the field, while a single
                    // one closes it: "a""b" in quotes gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(line[i++]);
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
            // After the closing quote only blanks and then a comma or the end are allowed.
            if (i < line.size() && line[i] != ',') {
                return false;
            }
        } else {
            const std::size_t begin = i;
            while (i < line.size() && line[i] != ',') {
                ++i;
            }
            std::size_t end = i;
            // Blanks are trimmed from the end but kept inside an unquoted field: " a b " gives "a
            // b".
            while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) {
                --end;
            }
            field.assign(line.substr(begin, end - begin));
        }
        fields.push_back(std::move(field));
        // The end is tested after the field is stored, so a trailing comma adds an empty field:
        // "1,2," gives three. An empty line gives one.
        if (i >= line.size()) {
            return true;
        }
        ++i;  // the comma
    }
}

void put_csv_field(std::string_view field)
{
    // Quotes are needed where split_csv would read the field differently: a comma would split it,
    // a quote could open it, and outer spaces would be trimmed. The empty test comes first because
    // front() and back() are undefined on an empty view.
    if (field.find_first_of(",\"") == std::string_view::npos && (field.empty() || (field.front() != ' ' &&
                                                                                     field.back() != ' '))) {
        out.put(field);
        return;
    }
    out.put('"');
    for (const char c : field) {
        if (c == '"') {
            out.put('"');
        }
        out.put(c);
    }
    out.put('"');
}

// Leaves a comma after the last field too, so the caller must follow with the result columns.
void put_csv_fields(const std::vector<std::string>& fields)
{
    for (const std::string& field : fields) {
        put_csv_field(field);
        out.put(',');
    }
}

// Whether a first row is a header: none of its fields reads as a number.
bool is_header(const std::vector<std::string>& fields)
{
    for (const std::string& field : fields) {
        double value = 0.0;
        // A single numeric field makes the row data, so "1,x,3" is reported as a bad row and not
        // swallowed as a header. Spellings such as nan and inf count as numbers here.
        if (parse_double(field, value)) {
            return false;
        }
    }
    return true;
}

// csv FUNCTION: 0 when every row was evaluated, 2 when some row was bad.
int evaluate_csv(const Module& module, std::string_view function, int fd)
{
    const std::size_t arity = arity_of(function);
    LineReader reader(fd);
    std::string line, problem;
    std::vector<std::string> fields;
    std::vector<std::string_view> arguments, words;
    bool first_row = true, all_good = true;
    // Without a header row of its own, the output's names the arguments.
    auto put_argument_header = [function] {
        out.put(function == "alnorm" ? "x,upper,p,bits" : "h,k,r,p,bits");
        out.end_line();
    };
    for (long number = 1; reader.next(line); ++number) {
        // The byte-order mark would otherwise become part of the first field, and a number there
        // would fail to parse. It can only stand at the start of the input.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        const bool text = is_text(line, problem);
        if (text) {
            split_words(line, words);
            // Blank lines leave first_row set, so a header may follow them, yet they still count
            // in the line numbers.
            if (words.empty()) {
                continue;
            }
        }
        // split is false both for a line that is not text and for broken quoting; text tells the
        // two apart for the message below.
        const bool split = text && split_csv(line, fields);
        // The output header is written before anything else from the first row, even when that row
        // is bad, so the output starts with a header in each case.
        if (first_row) {
            first_row = false;
            if (split && is_header(fields)) {
                put_csv_fields(fields);
                out.put("p,bits");
                out.end_line();
                continue;
            }
            put_argument_header();
        }
        double value = 0.0;
        if (!split) {
            report(line_name(number), text ? "not a CSV row: a quote is left open or followed by text" : problem);
            // The row's place is kept, with no fields for a line that is not text.
            out.put(std::string(arity + 1, ','));
            out.end_line();
            all_good = false;
            continue;
        }
        // Views into fields, valid until the next split_csv.
        arguments.assign(fields.begin(), fields.end());
        // The fields go out before the call is tried, so a failed call still shows its input;
        // report may flush this half line, and the rest follows it.
        put_csv_fields(fields);
        if (!evaluate(module, function, arguments.data(), arguments.size(), value, problem)) {
            report(line_name(number), problem);
            // The separator after the last field is already there, so one more comma gives empty p
            // and bits: "1,2,x" becomes "1,2,x,,".
            out.put(',');
            all_good = false;
        } else {
            put_result(value, ',');
        }
        out.end_line();
    }
    if (reader.error() != 0) {
        report("", std::string("cannot read the input: ") + std::strerror(reader.error()));
        return 2;
    }
    // The input held no row at all; the header alone still makes the output a valid CSV table.
    if (first_row) {
        put_argument_header();
    }
    return all_good ? 0 : 2;
}

// Flushes standard output and says whether it all got there.
int finish(int status)
{
    out.flush();
    if (out.failed()) {
        std::fprintf(stderr, "quorvanta: cannot write the output: %s\n", std::strerror(out.error()));
        return 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string module_path;
    bool with_input = false;
    int first = 1;
    // Options are recognised only before the command. The first word that is not one ends the
    // loop, so later arguments such as -1 or -inf are not mistaken for options.
    while (first < argc) {
        const std::string arg = argv[first];
        // Answered before the module is loaded, so help works without one.
        if (arg == "--help" || arg == "-h") {
            out.put(usage_text);
            return finish(0);
        }
        if (arg == "--module") {
            if (first + 1 >= argc) {
                report("", "--module needs a path");
                return 2;
            }
            module_path = argv[first + 1];
            first += 2;
        } else if (arg == "--with-input") {
            with_input = true;
            first += 1;
        } else if (arg.rfind("--module=", 0) == 0) {
            // Nine is the length of "--module=". An empty path after it falls back to the default
            // below.
            module_path = arg.substr(9);
            first += 1;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            report("", "unknown option " + quoted(arg) + " (see --help)");
            return 2;
        } else {
            break;
        }
    }
    if (module_path.empty()) {
        module_path = default_module_path();
    }
    // A reader that goes away (quorvanta ... | head) ends the program through
    // the failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    Module module;
    // The module is loaded before the command is examined, so a load error is reported ahead of a
    // usage error.
    if (!load_module(module_path, module)) {
        return 2;
    }

    // With no words left the program behaves as if given "-" and reads calls from standard input.
    const std::string command = first < argc ? argv[first] : "-";
    int status = 0;
    if (command == "check") {
        if (first + 2 != argc) {
            report("", "check takes one FILE (or -)");
            return 2;
        }
        const std::string path = argv[first + 1];
        const int fd = open_input(path);
        status = fd < 0 ? 2 : check_file(module, fd, path);
    } else if (command == "csv") {
        if (first + 2 != argc && first + 3 != argc) {
            report("", "csv takes a FUNCTION and at most one FILE (or -)");
            return 2;
        }
        const std::string function = argv[first + 1];
        // Tested before any input is opened; otherwise each row would produce the same complaint.
        if (arity_of(function) == 0) {
            report("", "unknown function " + quoted(function) + " (alnorm, bivnor or fastbivnor)");
            return 2;
        }
        const int fd = open_input(first + 3 == argc ? argv[first + 2] : "-");
        status = fd < 0 ? 2 : evaluate_csv(module, function, fd);
    } else if (command != "-") {
        // Each shell argument is one word, with no further splitting. The views point into argv,
        // which lasts as long as main.
        const std::vector<std::string_view> words(argv + first, argv + argc);
        status = evaluate_and_print(module, words, 0, with_input) ? 0 : 2;
    } else {
        status = evaluate_lines(module, STDIN_FILENO, with_input) ? 0 : 2;
    }
    // Writes what is still buffered and may replace the status with 2.
    status = finish(status);
    dlclose(module.handle);
    return status;
}
