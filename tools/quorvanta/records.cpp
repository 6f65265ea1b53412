#include "records.h"

namespace quorvanta::tool {
namespace {

// Where a scan of a record stands after some of its text.
enum class Scan {
    field_start,      // before a field, blanks skipped
    unquoted,         // in a field that does not start with a quote
    quoted,           // inside quotes (a line end here is data)
    quote_in_quoted,  // a quote inside quotes: "" or the closing one
    after_quoted,     // after the closing quote
    quote_in_field,   // error: a quote inside an unquoted field
    text_after_quote  // error: text after the closing quote
};

bool ends_record(Scan state) { return state != Scan::quoted; }

// Scans text of a record from a state: the one set of rules by which lines
// are joined into records and records split into fields.  With fields, the
// fields are collected as well (a record's whole text, from field_start).
Scan scan(std::string_view text, std::string_view separators, Scan state, Fields* fields)
{
    const bool tab_separates = separators.find('\t') != std::string_view::npos;
    const auto separates = [separators](char c) { return separators.find(c) != std::string_view::npos; };
    const auto blank = [tab_separates](char c) { return c == ' ' || (c == '\t' && !tab_separates); };
    std::string* field = nullptr;
    std::size_t kept = 0;  // an unquoted field's length without its trailing blanks
    const auto start_field = [&]() {
        if (fields != nullptr) {
            field = &fields->add();
        }
        kept = 0;
        return Scan::field_start;
    };
    const auto put = [&](char c) {
        if (field != nullptr) {
            field->push_back(c);
        }
    };
    if (fields != nullptr) {
        fields->count = 0;
        start_field();
    }
    for (const char c : text) {
        switch (state) {
        case Scan::field_start:
            if (c == '"') {
                state = Scan::quoted;
            } else if (separates(c)) {
                state = start_field();
            } else if (!blank(c)) {
                put(c);
                kept = 1;
                state = Scan::unquoted;
            }
            break;
        case Scan::unquoted:
            if (separates(c)) {
                if (field != nullptr) {
                    field->resize(kept);
                }
                state = start_field();
            } else if (c == '"') {
                return Scan::quote_in_field;
            } else {
                put(c);
                if (!blank(c) && field != nullptr) {
                    kept = field->size();
                }
            }
            break;
        case Scan::quoted:
            if (c == '"') {
                state = Scan::quote_in_quoted;
            } else {
                put(c);
            }
            break;
        case Scan::quote_in_quoted:
            if (c == '"') {
                put('"');
                state = Scan::quoted;
                break;
            }
            state = Scan::after_quoted;
            [[fallthrough]];
        case Scan::after_quoted:
            if (separates(c)) {
                state = start_field();
            } else if (!blank(c)) {
                return Scan::text_after_quote;
            }
            break;
        case Scan::quote_in_field:
        case Scan::text_after_quote:
            return state;
        }
    }
    if (state == Scan::unquoted && field != nullptr) {
        field->resize(kept);
    }
    return state;
}

const char* const never_closed = "a quote opened in this record is never closed";

const char* problem_of(Scan state)
{
    switch (state) {
    case Scan::quoted:
        return never_closed;
    case Scan::quote_in_field:
        return "not a CSV record: a quote inside a field that does not start with one";
    case Scan::text_after_quote:
        return "not a CSV record: text follows a closing quote";
    default:
        return "";
    }
}

}  // namespace

std::string& Fields::add()
{
    if (count == items.size()) {
        items.emplace_back();
    }
    std::string& field = items[count++];
    field.clear();
    return field;
}

bool Fields::all_empty() const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!items[i].empty()) {
            return false;
        }
    }
    return true;
}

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

bool split_record(std::string_view record, char separator, Fields& fields, std::string& problem)
{
    const Scan state = scan(record, std::string_view(&separator, 1), Scan::field_start, &fields);
    problem = problem_of(state);
    if (!problem.empty()) {
        fields.count = 0;
        return false;
    }
    return true;
}

bool needs_quotes(std::string_view field, char separator)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!field.empty() && (blank(field.front()) || blank(field.back()))) {
        return true;
    }
    for (const char c : field) {
        if (c == separator || c == '"' || c == '\n' || c == '\r') {
            return true;
        }
    }
    return false;
}

bool RecordReader::next_line(std::string& line, long& number, std::string& problem)
{
    problem.clear();
    if (!given_back_.empty()) {
        number = given_back_.front().first;
        line.swap(given_back_.front().second);
        given_back_.pop_front();
        return true;
    }
    if (!lines_.next(line)) {
        return false;
    }
    number = ++line_number_;
    problem = lines_.line_problem();
    return true;
}

bool RecordReader::next(Record& record)
{
    std::string line, problem, text_problem;
    long number = 0;
    // The lines after the first, should they have to be given back.
    std::vector<std::pair<long, std::size_t>> later_lines;
    for (;;) {
        if (!next_line(record.text, number, problem)) {
            return false;
        }
        record.first_line = record.last_line = number;
        record.problem.clear();
        record.fields.count = 0;
        if (!problem.empty()) {
            record.problem = problem;
            return true;
        }
        text_problem.clear();
        is_text(record.text, text_problem);
        // Until the separator is known, a quote after any of the three may
        // open a field.
        const std::string_view separators = separator_ != 0 ? std::string_view(&separator_, 1) : ",;\t";
        Scan state = scan(record.text, separators, Scan::field_start, nullptr);
        later_lines.clear();
        while (!ends_record(state)) {
            const bool too_long = static_cast<long>(later_lines.size()) + 1 >= longest_record_lines ||
                                  record.text.size() > LineReader::longest_line;
            if (too_long || !next_line(line, number, problem)) {
                // Reading resumes at the line after the first.
                for (auto i = later_lines.rbegin(); i != later_lines.rend(); ++i) {
                    given_back_.emplace_front(i->first, record.text.substr(i->second));
                    record.text.resize(i->second - 1);
                }
                record.last_line = record.first_line;
                if (separator_ == 0) {
                    separator_ = detect_separator(record.text);
                }
                record.problem = too_long ? "a quote opened in this record is not closed within " +
                                                std::to_string(longest_record_lines) + " lines or " +
                                                std::to_string(LineReader::longest_line) + " bytes"
                                          : never_closed;
                return true;
            }
            record.last_line = number;
            if (!problem.empty()) {
                record.problem = "line " + std::to_string(number) + " of the record: " + problem;
                return true;
            }
            if (text_problem.empty() && !is_text(line, text_problem)) {
                text_problem = "line " + std::to_string(number) + " of the record: " + text_problem;
            }
            later_lines.emplace_back(number, record.text.size() + 1);
            record.text.push_back('\n');
            record.text.append(line);
            state = scan(line, separators, state, nullptr);
        }
        // A blank line is skipped; in a file separated by tabs a line of
        // tabs is a row of empty cells.
        if (text_problem.empty() && record.text.find_first_not_of(" \t") == std::string::npos &&
            (record.text.find('\t') == std::string::npos ||
             (separator_ != 0 ? separator_ : detect_separator(record.text)) != '\t')) {
            continue;
        }
        if (separator_ == 0) {
            separator_ = detect_separator(record.text);
        }
        if (!text_problem.empty()) {
            record.problem = text_problem;
        } else {
            split_record(record.text, separator_, record.fields, record.problem);
        }
        return true;
    }
}

}  // namespace quorvanta::tool
