// The command line's call and batch mode: one call per line.
#include <cstdio>

#include "commands.h"
#include "input.h"
#include "numbers.h"

namespace quorvanta::tool {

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

bool is_text(const std::string& line, std::string& problem)
{
    // One pass without branches over the line, the search only if it fails.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
    bool control = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        control |= (bytes[i] < 0x20 && bytes[i] != '\t') | (bytes[i] == 0x7F);
    }
    if (!control) {
        return true;
    }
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

std::string line_name(long number) { return "line " + std::to_string(number); }

int evaluate_words(Output& out, const Module& module, const std::vector<std::string_view>& words, long number,
                   bool with_input)
{
    double value = 0.0;
    std::string problem;
    if (!evaluate(module, words[0], words.data() + 1, words.size() - 1, value, problem)) {
        report(out, number == 0 ? "command line" : line_name(number), problem);
        return 2;
    }
    if (with_input) {
        for (const std::string_view word : words) {
            out.put(word);
            out.put(' ');
        }
    }
    out.put(result_text(value).view());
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
        if (!is_text(line, problem)) {
            report(out, line_name(number), problem);
            status = 2;
            continue;
        }
        split_words(line, words);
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
