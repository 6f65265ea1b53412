// Records of CSV as RFC 4180 and the spreadsheets write them, read from
// lines.
//
// Fields are separated by a comma, a semicolon or a tab (detected from the
// first record unless given), optionally in double quotes, with "" for a
// quote and separators and line breaks inside quotes; spaces around a field
// are ignored.  A quote inside a field that does not start with one, or
// text after a closing quote, makes the record an error, and that record
// ends with its line: the line after it starts a new record.  Joining the
// lines of a record and splitting it into fields follow one set of rules
// (one scanner), so the two cannot disagree on where a record ends.
//
// A quote left open takes at most `longest_record_lines` lines or
// `LineReader::longest_line` bytes; past that, or at the end of the input,
// the record is an error ("never closed") and reading resumes at the line
// after its first, so that one stray quote costs one row.
#ifndef QUORVANTA_TOOL_RECORDS_H
#define QUORVANTA_TOOL_RECORDS_H

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

namespace quorvanta::tool {

// The fields of one record; the strings are kept between records so that
// their storage is reused.
struct Fields {
    std::vector<std::string> items;
    std::size_t count = 0;

    std::string& add();
    bool all_empty() const;
};

struct Record {
    long first_line = 0, last_line = 0;
    std::string text;     // the record's lines joined by LF
    std::string problem;  // why it is no record (its fields are then none), or empty
    Fields fields;
};

// The separator of a file: a semicolon or a tab outside quotes in its first
// record, else a comma.  Spreadsheets that write decimal commas separate
// with semicolons, so a semicolon wins over commas.
char detect_separator(std::string_view record);

// Splits the text of a record into fields; false, with the reason, when it
// is no record.
bool split_record(std::string_view record, char separator, Fields& fields, std::string& problem);

// Whether a field must be written in quotes to read back as it is: it holds
// the separator, a quote or a line break, or starts or ends with a blank.
bool needs_quotes(std::string_view field, char separator);

class RecordReader {
public:
    static constexpr long longest_record_lines = 64;

    // separator 0: detected from the first record.
    RecordReader(LineReader& lines, char separator) : lines_(lines), separator_(separator) {}

    // The next record, blank lines skipped; false at the end of the input.
    bool next(Record& record);
    // The separator, once the first record has been read.
    char separator() const { return separator_; }

private:
    bool next_line(std::string& line, long& number, std::string& problem);

    LineReader& lines_;
    char separator_;
    long line_number_ = 0;
    // Lines given back by a record whose quote was never closed.
    std::deque<std::pair<long, std::string>> given_back_;
};

}  // namespace quorvanta::tool

#endif
