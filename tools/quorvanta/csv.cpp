// csv FUNCTION: one call per record of a spreadsheet's CSV export
// (records.h says how records are read).  Every output row has the
// function's arguments' columns, then p and bits, so the columns line up
// whatever the input row held, and every record has its row, in order.
#include <cstdio>

#include "commands.h"
#include "input.h"
#include "numbers.h"
#include "records.h"

namespace quorvanta::tool {
namespace {


class CsvWriter {
public:
    CsvWriter(Output& out, char separator) : out_(out), separator_(separator) {}

    void field(std::string_view text)
    {
        const bool plain = !needs_quotes(text, separator_);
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
    LineReader lines(fd, out);
    RecordReader reader(lines, options.separator);
    Record record;
    std::string problem;
    std::vector<std::string_view> arguments;
    char decimal_mark = options.decimal_mark;
    bool first_record = true;
    int status = 0;
    CsvWriter* writer = nullptr;
    CsvWriter writers[3] = {{out, ','}, {out, ';'}, {out, '\t'}};
    auto row_error = [&](long number, const std::string& message) {
        report(out, line_name(number), message);
        status = 2;
    };

    while (reader.next(record)) {
        const char separator = reader.separator() != 0 ? reader.separator() : ',';
        const bool decimal_comma = separator != ',';
        Fields& fields = record.fields;
        if (first_record) {
            first_record = false;
            writer = &writers[separator == ',' ? 0 : separator == ';' ? 1 : 2];
            if (record.problem.empty() && is_header(fields, decimal_comma)) {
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
        if (!record.problem.empty()) {
            row_error(record.first_line, record.problem);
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
            row_error(record.first_line, "the record has " + std::to_string(fields.count) + " fields, but '" +
                                             std::string(function) + "' takes " + std::to_string(arity));
            writer->no_result();
        } else {
            arguments.assign(fields.items.begin(), fields.items.begin() + static_cast<std::ptrdiff_t>(fields.count));
            if (evaluate(module, function, arguments.data(), arguments.size(), value, problem, decimal_comma)) {
                writer->result(value, decimal_mark);
            } else {
                row_error(record.first_line, problem);
                writer->no_result();
            }
        }
        writer->end();
    }
    if (!lines.problem().empty()) {
        report(out, "", "cannot read the input: " + lines.problem());
        return 2;
    }
    if (first_record) {
        const char sep = options.separator == 0 ? ',' : options.separator;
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
