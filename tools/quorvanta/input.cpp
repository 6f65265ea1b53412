#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "numbers.h"

namespace quorvanta::tool {
namespace {

void append_utf8(std::vector<char>& text, std::size_t& size, unsigned code)
{
    char* p = text.data() + size;
    if (code < 0x80) {
        *p++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *p++ = static_cast<char>(0xC0 | (code >> 6));
        *p++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (code >> 12));
        *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (code >> 18));
        *p++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    size = static_cast<std::size_t>(p - text.data());
}

bool is_printable_ascii(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F); }

}  // namespace

// UTF-16 code units to UTF-8 in buffer_ (which has room for 3 bytes per
// unit); an unpaired surrogate becomes U+FFFD.
void LineReader::decode_utf16(const unsigned char* bytes, std::size_t size)
{
    std::size_t out = 0;
    const bool little = encoding_ == Encoding::utf16le;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const unsigned unit = little ? (bytes[i] | (bytes[i + 1] << 8)) : ((bytes[i] << 8) | bytes[i + 1]);
        if (high_surrogate_ != 0) {
            const unsigned high = high_surrogate_;
            high_surrogate_ = 0;
            if (unit >= 0xDC00 && unit < 0xE000) {
                append_utf8(buffer_, out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            append_utf8(buffer_, out, 0xFFFD);
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            high_surrogate_ = unit;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            append_utf8(buffer_, out, 0xFFFD);
        } else {
            append_utf8(buffer_, out, unit);
        }
    }
    start_ = 0;
    end_ = out;
}

// Reads the next block into buffer_; false at the end or on an error.
bool LineReader::fill()
{
    start_ = end_ = 0;
    if (at_end_) {
        return false;
    }
    out_.flush();
    const bool utf16 = encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be;
    const std::size_t block = buffer_.size() / 3;
    if (raw_.size() < block + 2) {
        raw_.resize(block + 2);
    }
    unsigned char* target = utf16 ? raw_.data() + raw_kept_ : reinterpret_cast<unsigned char*>(buffer_.data());
    // Until the encoding is known a block may turn out to be UTF-16, whose
    // bytes go to raw_ and may take half as many again in UTF-8: the first
    // read is no larger than a UTF-16 one.
    const std::size_t room = utf16 || encoding_ == Encoding::unknown ? block : buffer_.size();
    ssize_t n = 0;
    do {
        n = ::read(fd_, target, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        problem_ = std::strerror(errno);
        at_end_ = true;
        return false;
    }
    if (n == 0) {
        at_end_ = true;
        if (utf16 && (raw_kept_ != 0 || high_surrogate_ != 0)) {
            // The last character is cut: it stands as U+FFFD, and its line
            // is refused, never read as if the character were not there.
            raw_kept_ = 0;
            high_surrogate_ = 0;
            broken_end_ = true;
            append_utf8(buffer_, end_, 0xFFFD);
            return true;
        }
        return false;
    }
    std::size_t size = static_cast<std::size_t>(n);
    if (encoding_ == Encoding::unknown) {
        const unsigned char* b = target;
        std::size_t skip = 0;
        // The mark may arrive split over reads only from a pipe fed a byte
        // at a time; such input is read as it comes.
        if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            encoding_ = Encoding::utf8;
            skip = 3;
        } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            encoding_ = Encoding::utf16le;
            skip = 2;
        } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            encoding_ = Encoding::utf16be;
            skip = 2;
        } else if (size >= 4 && ((b[1] == 0 && b[3] == 0 && is_printable_ascii(b[0]) && is_printable_ascii(b[2])) ||
                                 (b[0] == 0 && b[2] == 0 && is_printable_ascii(b[1]) && is_printable_ascii(b[3])))) {
            problem_ = "the input looks like UTF-16 text without a byte-order mark; save it as UTF-8, "
                       "or as UTF-16 with its byte-order mark";
            at_end_ = true;
            return false;
        } else {
            encoding_ = Encoding::utf8;
        }
        if (encoding_ != Encoding::utf8) {
            std::memmove(raw_.data(), b + skip, size - skip);
            raw_kept_ = 0;
            size -= skip;
            target = raw_.data();
        } else if (skip != 0) {
            start_ = skip;
        }
    }
    if (encoding_ == Encoding::utf8) {
        end_ = size;
        return true;
    }
    // UTF-16: decode whole code units, keep an odd last byte for the next read.
    const std::size_t total = raw_kept_ + size;
    const std::size_t whole = total & ~static_cast<std::size_t>(1);
    decode_utf16(raw_.data(), whole);
    raw_kept_ = total - whole;
    if (raw_kept_ != 0) {
        raw_[0] = raw_[whole];
    }
    return true;
}

// Appends to the line while it is within the limit; past it the line is
// dropped and only its length counted.
void LineReader::take(const char* begin, std::size_t count, std::string& line)
{
    length_ += count;
    if (length_ <= longest_) {
        line.append(begin, count);
    } else if (!line.empty()) {
        line.clear();
        line.shrink_to_fit();
    }
}

bool LineReader::next(std::string& line)
{
    line.clear();
    line_problem_.clear();
    length_ = 0;
    const auto finish = [&]() {
        if (length_ > longest_) {
            line_problem_ = "the line is " + std::to_string(length_) + " bytes long, longer than any call (at most " +
                            std::to_string(longest_) + "); skipped";
        } else if (broken_end_ && start_ == end_ && at_end_) {
            line_problem_ = "the input ends inside a UTF-16 character (an odd last byte or an unpaired surrogate)";
        }
        return true;
    };
    for (;;) {
        if (start_ == end_ && !fill()) {
            return length_ != 0 ? finish() : false;
        }
        if (after_cr_) {
            after_cr_ = false;
            if (buffer_[start_] == '\n') {
                ++start_;
                continue;
            }
        }
        const char* begin = buffer_.data() + start_;
        const std::size_t left = end_ - start_;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
        const std::size_t span = newline != nullptr ? static_cast<std::size_t>(newline - begin) : left;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', span));
        if (cr != nullptr) {
            take(begin, static_cast<std::size_t>(cr - begin), line);
            start_ = static_cast<std::size_t>(cr - buffer_.data()) + 1;
            after_cr_ = true;
            return finish();
        }
        if (newline != nullptr) {
            take(begin, span, line);
            start_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
            return finish();
        }
        take(begin, left, line);
        start_ = end_;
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

int open_input(Output& out, const std::string& path)
{
    if (path == "-") {
        return STDIN_FILENO;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        report(out, "", "cannot read " + quoted(path) + ": " + std::strerror(errno));
        return -1;
    }
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        report(out, "", "cannot read " + quoted(path) + ": it is a directory");
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace quorvanta::tool
