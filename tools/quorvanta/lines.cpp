// The command line's call and batch mode: one call per line.
#include <cstdio>

#include "commands.h"
#include "input.h"
#include "numbers.h"

namespace quorvanta::tool {

// The words are views into the caller's line, so they hold only until that line is changed or read
// over.
void split_words(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end) {
        // A run of blanks is skipped whole, so no word is ever empty and callers may look at
        // words[0][0] once words is not empty. Blanks at the end leave p at begin, and nothing is
        // added.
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

// Needs at least one word, since words[0] is read and words.size() - 1 would wrap on none.
int evaluate_words(Output& out, const Module& module, const std::vector<std::string_view>& words, long number,
                   bool with_input)
{
    double values[3] = {};
    std::size_t count = 0;
    std::string problem;
    // Evaluated before anything is put out, so a failed call leaves no half-written result line.
    if (!evaluate_all(module, words[0], words.data() + 1, words.size() - 1, values, count, problem)) {
        report(out, number == 0 ? "command line" : line_name(number), problem);
        return 2;
    }
    if (with_input) {
        for (const std::string_view word : words) {
            out.put(word);
            out.put(' ');
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out.put(' ');
        }
        out.put(result_text(values[i]).view());
    }
    out.end_line();
    return 0;
}

int evaluate_lines(Output& out, const Module& module, int fd, bool with_input)
{
    LineReader reader(fd, out);
    int status = 0;
    std::string line, problem;
    std::vector<std::string_view> words;
    for (long number = 1; reader.next(line); ++number) {
        // Both kinds of bad line are reported and passed over, and the number still advances, so
        // later messages name the right line.
        if (!reader.line_problem().empty() || !is_text(line, problem)) {
            report(out, line_name(number), reader.line_problem().empty() ? problem : reader.line_problem());
            status = 2;
            continue;
        }
        split_words(line, words);
        // A failed call only sets the status: the lines after it are still evaluated, and a later
        // success does not reset it.
        if (!words.empty() && words[0][0] != '#' && evaluate_words(out, module, words, number, with_input) != 0) {
            status = 2;
        }
    }
    if (!reader.problem().empty()) {
        report(out, "", "cannot read the input: " + reader.problem());
        return 2;
    }
    return status;
}

}  // namespace quorvanta::tool
