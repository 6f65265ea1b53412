// libFuzzer target for the evaluator's input side: the byte reader, the
// UTF-8 and UTF-16 decoding, the line and CSV record splitters and the
// number reader.  The first byte picks what the rest is:
//   0: raw input.  Lines hold no line end and none is longer than the
//      limit (a small one here, so that the skipping is reached); records
//      come in order, each line that is not blank belongs to one, a record
//      given back after an unclosed quote resumes at its next line, and a
//      record without a problem has fields.
//   1: text, as UTF-16 code units.  Written as UTF-8, UTF-16LE and UTF-16BE
//      (each with its mark), repeated so that it spans many read blocks,
//      it gives the same lines in all three; with an odd byte added to the
//      UTF-16 form, the same lines and a problem on the last.
//   2: fields and records.  Written as a spreadsheet writes them (quoted
//      where the evaluator's writer quotes), they read back as written, one
//      record for each.
//   3: numbers.  A token reads alike with a decimal point and, where
//      decimal commas are read, with a comma; printed results read back to
//      their bits.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input.h"
#include "numbers.h"
#include "records.h"

namespace {

using namespace quorvanta::tool;

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The bytes as a file to read from, at its start.
int file_of(const std::string& bytes)
{
    const int fd = memfd_create("input", MFD_CLOEXEC);
    require(fd >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        require(n > 0);
        done += static_cast<std::size_t>(n);
    }
    require(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

struct Line {
    std::string text, problem;
    bool operator==(const Line& other) const { return text == other.text && problem == other.problem; }
};

std::vector<Line> lines_of(const std::string& bytes, std::size_t longest = LineReader::longest_line)
{
    Output out;
    const int fd = file_of(bytes);
    LineReader reader(fd, out, longest);
    std::vector<Line> lines;
    std::string line;
    while (reader.next(line)) {
        lines.push_back({line, reader.line_problem()});
    }
    ::close(fd);
    return lines;
}

void raw_input(const std::string& bytes)
{
    constexpr std::size_t longest = 300;
    const std::vector<Line> lines = lines_of(bytes, longest);
    for (const Line& line : lines) {
        require(line.text.size() <= longest || !line.problem.empty());
        require(line.text.find_first_of("\r\n") == std::string::npos);
    }
    // Records, with the default limits: lines read alike (the bytes hold no
    // line of more than a megabyte).
    const std::vector<Line> all = lines_of(bytes);
    for (const char separator : {'\0', ',', ';', '\t'}) {
        Output out;
        const int fd = file_of(bytes);
        LineReader line_reader(fd, out);
        RecordReader reader(line_reader, separator);
        Record record;
        long covered = 0, last_first = 0;
        while (reader.next(record)) {
            require(record.first_line > last_first && record.first_line <= record.last_line);
            require(record.last_line <= static_cast<long>(all.size()));
            // Lines not covered before this record are blank.
            for (long n = covered + 1; n < record.first_line; ++n) {
                require(all[n - 1].problem.empty() &&
                        all[n - 1].text.find_first_not_of(" \t") == std::string::npos);
            }
            require(!record.problem.empty() || record.fields.count >= 1);
            last_first = record.first_line;
            covered = std::max(covered, record.last_line);
        }
        for (long n = covered + 1; n <= static_cast<long>(all.size()); ++n) {
            require(all[n - 1].problem.empty() && all[n - 1].text.find_first_not_of(" \t") == std::string::npos);
        }
        ::close(fd);
    }
}

void put_utf8(std::string& text, unsigned code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void put_utf16(std::string& text, unsigned unit, bool little)
{
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    text += little ? low : high;
    text += little ? high : low;
}

void same_text_in_three_encodings(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return;
    }
    const std::size_t repeats = 1 + data[0] % 64;
    const bool odd_end = (data[0] & 0x40) != 0;
    ++data;
    --size;
    // Code points: a unit each, or a valid surrogate pair; NUL and a mark
    // at the start, which only the UTF-8 form would lose, become letters.
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        unsigned unit = data[i] | (data[i + 1] << 8);
        // Mostly ASCII, so that lines and line ends are common.
        if (unit >= 0x100 && (unit & 0x8000) == 0) {
            unit &= 0x7F;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < size) {
            const unsigned low = 0xDC00 | ((data[i + 2] | (data[i + 3] << 8)) & 0x3FF);
            codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
            continue;
        }
        if ((unit >= 0xD800 && unit < 0xE000) || unit == 0 || (codes.empty() && unit == 0xFEFF)) {
            unit = 'a';
        }
        codes.push_back(unit);
    }
    std::string utf8, utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    for (std::size_t r = 0; r < repeats; ++r) {
        for (const unsigned code : codes) {
            put_utf8(utf8, code);
            for (const bool little : {true, false}) {
                std::string& text = little ? utf16le : utf16be;
                if (code >= 0x10000) {
                    put_utf16(text, 0xD800 + ((code - 0x10000) >> 10), little);
                    put_utf16(text, 0xDC00 + ((code - 0x10000) & 0x3FF), little);
                } else {
                    put_utf16(text, code, little);
                }
            }
        }
    }
    const std::vector<Line> whole = lines_of(utf8);
    require(lines_of(utf16le) == whole);
    require(lines_of(utf16be) == whole);
    if (odd_end) {
        std::vector<Line> cut = lines_of(utf16le + "x");
        require(!cut.empty() && !cut.back().problem.empty());
        cut.back().problem.clear();
        // The cut character stands as U+FFFD at the end of the last line or
        // on a line of its own.
        const std::string replacement = "\xEF\xBF\xBD";
        if (!whole.empty() && cut.size() == whole.size()) {
            require(cut.back().text == whole.back().text + replacement);
        } else {
            require(cut.size() == whole.size() + 1 && cut.back().text == replacement);
        }
    }
}

void fields_read_back(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return;
    }
    const char separator = ",;\t"[data[0] % 3];
    ++data;
    --size;
    // Records of fields: byte 0x1E ends a record, 0x1F a field; CR and LF
    // in a field are line breaks, read back as LF; other control bytes
    // become letters.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    long breaks = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\x1E') {
            records.emplace_back(1);
            breaks = 0;
        } else if (c == '\x1F') {
            records.back().emplace_back();
        } else if (c == '\n' || c == '\r') {
            if (++breaks < RecordReader::longest_record_lines - 1) {
                records.back().back() += '\n';
            }
        } else {
            // Control bytes, and bytes past ASCII (which might make a
            // byte-order mark), become letters.
            const unsigned char byte = static_cast<unsigned char>(c);
            const bool control = (byte < 0x20 && c != '\t') || byte >= 0x7F;
            records.back().back() += control ? 'c' : c;
        }
    }
    std::string text;
    for (const std::vector<std::string>& fields : records) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& field = fields[i];
            // A record of one empty field is an empty line, which is no
            // record: a writer quotes it.
            if (needs_quotes(field, separator) || (fields.size() == 1 && field.empty())) {
                text += '"';
                for (const char c : field) {
                    text += c == '"' ? "\"\"" : std::string(1, c);
                }
                text += '"';
            } else {
                text += field;
            }
            text += i + 1 < fields.size() ? separator : '\n';
        }
    }
    Output out;
    const int fd = file_of(text);
    LineReader lines(fd, out);
    RecordReader reader(lines, separator);
    Record record;
    std::size_t count = 0;
    while (reader.next(record)) {
        require(count < records.size());
        require(record.problem.empty());
        const std::vector<std::string>& fields = records[count++];
        require(record.fields.count == fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            require(record.fields.items[i] == fields[i]);
        }
    }
    require(count == records.size());
    ::close(fd);
}

void numbers_read_alike(const std::uint8_t* data, std::size_t size)
{
    if (size >= 8) {
        double value = 0.0;
        std::memcpy(&value, data, sizeof value);
        const ResultText printed = result_text(value);
        const std::string_view text = printed.view();
        double read = 0.0;
        require(parse_double(text.substr(0, text.find(' ')), read) == Parsed::number);
        require(bits_of(read) == bits_of(value) || (value != value && read != read));
    }
    const std::string token(reinterpret_cast<const char*>(data), size);
    double with_point = 0.0;
    const Parsed parsed = parse_double(token, with_point);
    const std::size_t point = token.find('.');
    if (point == std::string::npos || token.find(',') != std::string::npos) {
        return;
    }
    std::string with_comma = token;
    with_comma[point] = ',';
    double read = 0.0;
    const Parsed comma_parsed = parse_double(with_comma, read, true);
    require(comma_parsed == parsed);
    require(parsed != Parsed::number || bits_of(read) == bits_of(with_point) || (read != read && with_point != with_point));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t* rest = data + 1;
    const std::size_t left = size - 1;
    switch (data[0] % 4) {
    case 0:
        raw_input(std::string(reinterpret_cast<const char*>(rest), left));
        break;
    case 1:
        same_text_in_three_encodings(rest, left);
        break;
    case 2:
        fields_read_back(rest, left);
        break;
    default:
        numbers_read_alike(rest, left);
        break;
    }
    return 0;
}
