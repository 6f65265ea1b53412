// Reading the evaluator's input: files or standard input, as lines.
#ifndef QUORVANTA_TOOL_INPUT_H
#define QUORVANTA_TOOL_INPUT_H

#include <string>
#include <vector>

#include "output.h"

namespace quorvanta::tool {

// Lines read in blocks from a file descriptor, NUL bytes and all.
//
// A line ends at LF, CRLF or a lone CR (old Mac files and some exports).
// The input may start with a byte-order mark: UTF-8's is dropped, and a
// UTF-16 file (little- or big-endian, with its mark, as spreadsheets save
// "Unicode text") is read as the same text in UTF-8.  UTF-16 without a mark
// is refused with a message, once.  Standard output is flushed before each
// read that may wait.
//
// Memory stays bounded whatever the input: a line longer than `longest`
// bytes is not held but skipped to its end, and returned empty with a
// line_problem().  So is a last line that ends inside a UTF-16 character
// (an odd final byte, or a high surrogate with no low one after it): it
// comes with a line_problem(), and its broken character as U+FFFD.
class LineReader {
public:
    // No number is longer than a few thousand characters: a megabyte is room
    // for any line of calls and any spreadsheet row of them.
    static constexpr std::size_t longest_line = std::size_t{1} << 20;

    LineReader(int fd, Output& out, std::size_t longest = longest_line)
        : fd_(fd), out_(out), buffer_(1 << 16), longest_(longest) {}

    // The next line without its line end; false at the end of the input or
    // on a read error or refused input (problem() tells).
    bool next(std::string& line);
    const std::string& problem() const { return problem_; }
    // Why the line next() returned last is not one to read, or empty.
    const std::string& line_problem() const { return line_problem_; }

private:
    enum class Encoding { unknown, utf8, utf16le, utf16be };
    bool fill();
    void decode_utf16(const unsigned char* bytes, std::size_t size);
    void take(const char* begin, std::size_t count, std::string& line);

    int fd_;
    Output& out_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    bool at_end_ = false;
    // A CR ended the last line; a LF right after it belongs to it.
    bool after_cr_ = false;
    Encoding encoding_ = Encoding::unknown;
    std::vector<unsigned char> raw_;
    std::size_t raw_kept_ = 0;         // an odd byte of UTF-16 carried over
    unsigned high_surrogate_ = 0;
    bool broken_end_ = false;          // the input ended inside a UTF-16 character
    std::size_t longest_;
    std::size_t length_ = 0;           // of the line being read, held or not
    std::string problem_, line_problem_;
};

// A line is text when it holds no control character but tabs; otherwise
// says what and where, and returns false.
bool is_text(const std::string& line, std::string& problem);

// Opens FILE (or standard input for -) for reading; a directory or an
// unreadable file is reported and gives -1.
int open_input(Output& out, const std::string& path);

}  // namespace quorvanta::tool

#endif
