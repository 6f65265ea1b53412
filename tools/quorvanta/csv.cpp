// csv FUNCTION: one call per record of a spreadsheet's CSV export.
//
// Records as RFC 4180 and the spreadsheets write them: fields separated by
// a comma, a semicolon or a tab (detected from the first record), optionally
// in double quotes, with "" for a quote and separators and line breaks
// inside quotes; spaces around a field are ignored.  Every output row has
// the function's arguments' columns, then p and bits, so the columns line
// up whatever the input row held.
#include <cstdio>

#include "commands.h"
#include "input.h"
#include "numbers.h"

namespace quorvanta::tool {
namespace {


// The fields of one record; the strings are kept between records so that
// their storage is reused.
struct Fields {
    std::vector<std::string> items;
    std::size_t count = 0;

    std::string& add()
    {
        if (count == items.size()) {
            items.emplace_back();
        }
        std::string& field = items[count++];
        field.clear();
        return field;
    }
    bool all_empty() const
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (!items[i].empty()) {
                return false;
            }
        }
        return true;
    }
};

std::size_t count_quotes(std::string_view text)
{
    std::size_t quotes = 0;
    for (const char c : text) {
        quotes += c == '"';
    }
    return quotes;
}

// The separator of a file: a semicolon or a tab outside quotes in its first
// record, else a comma.  Spreadsheets that write decimal commas separate
// with semicolons, so a semicolon wins over commas.
char detect_separator(std::string_view record)
{
    bool quoted = false, semicolon = false, tab = false;
    for (const char c : record) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            semicolon |= c == ';';
            tab |= c == '\t';
        }
    }
    return semicolon ? ';' : tab ? '\t' : ',';
}

// Splits a record into fields.  False for a quote left open or text after
// a closing one.
bool split_record(std::string_view record, char separator, Fields& fields)
{
    fields.count = 0;
    const auto blank = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
    std::size_t i = 0;
    for (;;) {
        while (i < record.size() && blank(record[i])) {
            ++i;
        }
        std::string& field = fields.add();
        if (i < record.size() && record[i] == '"') {
            ++i;
            for (;;) {
                if (i >= record.size()) {
                    return false;
                }
                if (record[i] == '"') {
                    if (i + 1 < record.size() && record[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(record[i++]);
            }
            while (i < record.size() && blank(record[i])) {
                ++i;
            }
            if (i < record.size() && record[i] != separator) {
                return false;
            }
        } else {
            const std::size_t begin = i;
            while (i < record.size() && record[i] != separator) {
                ++i;
            }
            std::size_t end = i;
            while (end > begin && blank(record[end - 1])) {
                --end;
            }
            field.assign(record.substr(begin, end - begin));
        }
        if (i >= record.size()) {
            return true;
        }
        ++i;  // the separator
    }
}

class CsvWriter {
public:
    CsvWriter(Output& out, char separator) : out_(out), separator_(separator) {}

    void field(std::string_view text)
    {
        bool plain = text.empty() || (text.front() != ' ' && text.back() != ' ');
        for (const char c : text) {
            plain &= c != separator_ && c != '"' && c != '\n' && c != '\r';
        }
        if (plain) {
            out_.put(text);
        } else {
            out_.put('"');
            for (const char c : text) {
                if (c == '"') {
                    out_.put('"');
                }
                out_.put(c);
            }
            out_.put('"');
        }
        out_.put(separator_);
    }
    // The first count fields of a record, empty ones for those it lacks.
    void fields(const Fields& fields, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            field(i < fields.count ? std::string_view(fields.items[i]) : std::string_view());
        }
    }
    void result(double value, char decimal_mark) { out_.put(result_text(value, separator_, decimal_mark).view()); }
    void no_result() { out_.put(separator_); }
    void end() { out_.end_line(); }

private:
    Output& out_;
    char separator_;
};

// Whether a first record is a header: it has some text and none of its
// fields reads as a number.
bool is_header(const Fields& fields, bool decimal_comma)
{
    for (std::size_t i = 0; i < fields.count; ++i) {
        double value = 0.0;
        if (parse_double(fields.items[i], value, decimal_comma) == Parsed::number) {
            return false;
        }
    }
    return !fields.all_empty();
}

// The decimal mark of the results, as the first row of data writes its
// numbers: a comma only where the separator is not one.
char decimal_mark_of(const Fields& fields, std::size_t arity, char separator)
{
    if (separator == ',') {
        return '.';
    }
    for (std::size_t i = 0; i < fields.count && i < arity; ++i) {
        if (fields.items[i].find(',') != std::string::npos) {
            return ',';
        }
        if (fields.items[i].find('.') != std::string::npos) {
            return '.';
        }
    }
    return separator == ';' ? ',' : '.';
}

}  // namespace

int evaluate_csv(Output& out, const Module& module, std::string_view function, int fd, const CsvOptions& options)
{
    const std::size_t arity = arity_of(function);
    const char* const* names = argument_names_of(function);
    LineReader reader(fd, out);
    std::string line, record, problem;
    Fields fields;
    std::vector<std::string_view> arguments;
    char separator = options.separator;
    char decimal_mark = options.decimal_mark;
    bool first_record = true;
    int status = 0;
    CsvWriter* writer = nullptr;
    CsvWriter writers[3] = {{out, ','}, {out, ';'}, {out, '\t'}};
    auto row_error = [&](long number, const std::string& message) {
        report(out, line_name(number), message);
        status = 2;
    };

    for (long number = 1; reader.next(line); ++number) {
        // One record: lines joined while a quote is open.
        const long first_line = number;
        std::string text_problem;
        is_text(line, text_problem);
        record.swap(line);
        bool open = count_quotes(record) % 2 != 0;
        while (open && reader.next(line)) {
            ++number;
            if (text_problem.empty() && !is_text(line, text_problem)) {
                text_problem = "line " + std::to_string(number) + " of the record: " + text_problem;
            }
            record.push_back('\n');
            record.append(line);
            open = (count_quotes(line) % 2 != 0) != open;
        }
        // A blank line is skipped; in a file separated by tabs a line of
        // tabs is a row of empty cells.
        if (!open && text_problem.empty() && record.find_first_not_of(" \t") == std::string::npos &&
            (record.find('\t') == std::string::npos || (separator != 0 ? separator : detect_separator(record)) != '\t')) {
            continue;
        }

        if (first_record) {
            if (separator == 0) {
                separator = detect_separator(record);
            }
            writer = &writers[separator == ',' ? 0 : separator == ';' ? 1 : 2];
        }
        const bool decimal_comma = separator != ',';
        const bool split = text_problem.empty() && !open && split_record(record, separator, fields);
        if (first_record) {
            first_record = false;
            if (split && is_header(fields, decimal_comma)) {
                writer->fields(fields, arity);
                writer->field("p");
                out.put("bits");
                writer->end();
                continue;
            }
            for (std::size_t i = 0; i < arity; ++i) {
                writer->field(names[i]);
            }
            writer->field("p");
            out.put("bits");
            writer->end();
        }
        if (!split) {
            row_error(first_line, !text_problem.empty() ? text_problem
                                  : open ? "a quote opened in this record is never closed"
                                         : "not a CSV record: text follows a closing quote");
            for (std::size_t i = 0; i <= arity; ++i) {
                writer->no_result();
            }
            writer->end();
            continue;
        }
        // Empty cells right of the data are no arguments.
        while (fields.count > arity && fields.items[fields.count - 1].empty()) {
            --fields.count;
        }
        writer->fields(fields, arity);
        if (fields.all_empty()) {
            writer->no_result();  // an empty row of the sheet stays an empty row
            writer->end();
            continue;
        }
        if (decimal_mark == 0) {
            decimal_mark = decimal_mark_of(fields, arity, separator);
        }
        double value = 0.0;
        if (fields.count > arity) {
            row_error(first_line, "the record has " + std::to_string(fields.count) + " fields, but '" +
                                      std::string(function) + "' takes " + std::to_string(arity));
            writer->no_result();
        } else {
            arguments.assign(fields.items.begin(), fields.items.begin() + static_cast<std::ptrdiff_t>(fields.count));
            if (evaluate(module, function, arguments.data(), arguments.size(), value, problem, decimal_comma)) {
                writer->result(value, decimal_mark);
            } else {
                row_error(first_line, problem);
                writer->no_result();
            }
        }
        writer->end();
    }
    if (!reader.problem().empty()) {
        report(out, "", "cannot read the input: " + reader.problem());
        return 2;
    }
    if (first_record) {
        const char sep = separator == 0 ? ',' : separator;
        for (std::size_t i = 0; i < arity; ++i) {
            out.put(names[i]);
            out.put(sep);
        }
        out.put("p");
        out.put(sep);
        out.put("bits");
        out.end_line();
    }
    return status;
}

}  // namespace quorvanta::tool
