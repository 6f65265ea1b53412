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
class LineReader {
public:
    LineReader(int fd, Output& out) : fd_(fd), out_(out), buffer_(1 << 16) {}

    // The next line without its line end; false at the end of the input or
    // on a read error or refused input (problem() tells).
    bool next(std::string& line);
    const std::string& problem() const { return problem_; }

private:
    enum class Encoding { unknown, utf8, utf16le, utf16be };
    bool fill();
    void decode_utf16(const unsigned char* bytes, std::size_t size);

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
    std::string problem_;
};

// Opens FILE (or standard input for -) for reading; a directory or an
// unreadable file is reported and gives -1.
int open_input(Output& out, const std::string& path);

}  // namespace quorvanta::tool

#endif
