// The evaluator's modes: one call on the command line or per line, check,
// and csv.  Each returns the program's exit status.
#ifndef QUORVANTA_TOOL_COMMANDS_H
#define QUORVANTA_TOOL_COMMANDS_H

#include <string>
#include <string_view>
#include <vector>

#include "module.h"
#include "output.h"

namespace quorvanta::tool {

// Splits a line into words separated by spaces or tabs.
void split_words(std::string_view line, std::vector<std::string_view>& words);

std::string line_name(long number);

// One call given as words (line 0 is the command line), printed with the
// call first if asked: 0, or 2 for bad input.
int evaluate_words(Output& out, const Module& module, const std::vector<std::string_view>& words, long number,
                   bool with_input);

// One call per line of fd.
int evaluate_lines(Output& out, const Module& module, int fd, bool with_input);

// check FILE: 0 when every case matches, 1 when some differ, 2 on bad
// input or when the file holds no case.  NaN results match any NaN unless
// exact_nan asks for the same sign and payload.
int check_file(Output& out, const Module& module, int fd, const std::string& name, bool exact_nan);

struct CsvOptions {
    char separator = 0;     // 0: detected from the first record
    char decimal_mark = 0;  // of the results written; 0: as the input writes them
};

// csv FUNCTION: 0 when every row was evaluated, 2 when some row was bad.
int evaluate_csv(Output& out, const Module& module, std::string_view function, int fd, const CsvOptions& options);

}  // namespace quorvanta::tool

#endif
