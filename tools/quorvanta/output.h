// Standard output of the evaluator, written in blocks, and its messages.
#ifndef QUORVANTA_TOOL_OUTPUT_H
#define QUORVANTA_TOOL_OUTPUT_H

#include <string>
#include <string_view>

namespace quorvanta::tool {

// One buffer for standard output.  A terminal gets each line at once; other
// output is flushed when the buffer fills, before the program waits for
// more input (so a program that talks to this one through pipes sees each
// answer), before any message on standard error, and at the end.
//
// A write that fails ends the program at once: a reader that has gone
// (EPIPE) ends it as SIGPIPE would, quietly with status 141 in a shell;
// any other failure (a full disk, say) with a message and status 2.  The
// evaluator never goes on computing for output nobody receives.
class Output {
public:
    Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(std::string_view text)
    {
        buffer_.append(text);
        if (buffer_.size() >= capacity) {
            flush();
        }
    }
    void put(char c) { buffer_.push_back(c); }
    void end_line()
    {
        buffer_.push_back('\n');
        if (terminal_ || buffer_.size() >= capacity) {
            flush();
        }
    }
    void flush();

private:
    static constexpr std::size_t capacity = 1 << 16;
    std::string buffer_;
    bool terminal_;
};

// A message on standard error, after what standard output holds:
// "quorvanta: WHERE: MESSAGE" (or without WHERE when it is empty).
void report(Output& out, const std::string& where, const std::string& message);

}  // namespace quorvanta::tool

#endif
