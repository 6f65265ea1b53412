/*
 * Drains the buffer with plain write calls, going on after a partial or interrupted one, so that
 * flush either empties the buffer or ends the process.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvanta::tool {

// put appends before it compares sizes, so the spare 256 bytes absorb a small overshoot without
// reallocating.
Output::Output() : terminal_(isatty(STDOUT_FILENO) == 1) { buffer_.reserve(capacity + 256); }

void Output::flush()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in.
            const int error = n < 0 ? errno : EIO;
            if (error == EPIPE) {
                // The reader has gone: end as the signal would have.
                std::signal(SIGPIPE, SIG_DFL);
                std::raise(SIGPIPE);
                // 128 + 13 (SIGPIPE), reached only if raise returns, as when the signal is
                // blocked.
                std::_Exit(141);
            }
            std::fprintf(stderr, "quorvanta: cannot write the output: %s\n", std::strerror(error));
            std::_Exit(2);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void report(Output& out, const std::string& where, const std::string& message)
{
    out.flush();
    std::fprintf(stderr, "quorvanta: %s%s%s\n", where.c_str(), where.empty() ? "" : ": ", message.c_str());
}

}  // namespace quorvanta::tool
