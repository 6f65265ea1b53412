// The threads of the language packages' array functions.
//
// run_in_blocks(job, n, threads) shares the index range [0, n) of a loop
// among `threads` threads, the calling one among them: each takes the next
// block of 4,096 indices, calls job(begin, end) on it, and goes on until
// none is left, so that a thread slowed by other work on the machine takes
// fewer blocks.  job must not throw and must compute each index as a single
// loop would, so that the results do not depend on the split.  A thread
// that cannot be started leaves its share to the others.  The hosts' checks
// for a user's interrupt (Ctrl-C) run on the calling thread between blocks.
#ifndef QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H
#define QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvanta::bindings {

constexpr std::ptrdiff_t block_size = 4096;

// Never interrupted.
struct NoInterrupts {
    bool operator()() const noexcept { return false; }
};

// run_interruptible(job, n, interrupted) runs the loop on the calling
// thread in blocks that start at one index and double while a block takes
// under 5 ms, up to 65,536, asking interrupted() (the host's check for a
// user's interrupt) after each: a slow element (a long T series takes up to
// 0.2 s) is followed by the check, a fast loop checks about every 10 ms.
// Returns false when interrupted() said so; the indices not reached are
// then not computed.
template <typename Job, typename Interrupted>
bool run_interruptible(const Job& job, std::ptrdiff_t n, const Interrupted& interrupted)
{
    std::ptrdiff_t block = 1;
    for (std::ptrdiff_t begin = 0; begin < n;) {
        const std::ptrdiff_t end = std::min(begin + block, n);
        const auto start = std::chrono::steady_clock::now();
        job(begin, end);
        if (interrupted()) {
            return false;
        }
        if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5) && block < 65536) {
            block *= 2;
        }
        begin = end;
    }
    return true;
}

// With interrupted(), the calling thread asks it after each of its blocks
// and, when it says so, no thread takes another block; the blocks under
// way end first.  Returns false then.
template <typename Job, typename Interrupted = NoInterrupts>
bool run_in_blocks(const Job& job, std::ptrdiff_t n, int threads, const Interrupted& interrupted = Interrupted{})
{
    std::atomic<std::ptrdiff_t> next{0};
    auto work = [&job, &next, n]() noexcept {
        for (;;) {
            const std::ptrdiff_t begin = next.fetch_add(block_size, std::memory_order_relaxed);
            if (begin >= n) {
                return;
            }
            job(begin, std::min(begin + block_size, n));
        }
    };
    std::vector<std::thread> others;
    try {
        others.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
        for (int t = 1; t < threads; ++t) {
            others.emplace_back(work);
        }
    } catch (...) {
        // Fewer threads than asked (none could be started, or no memory for
        // them): those running and this one share the work.
    }
    bool completed = true;
    for (;;) {
        const std::ptrdiff_t begin = next.fetch_add(block_size, std::memory_order_relaxed);
        if (begin >= n) {
            break;
        }
        job(begin, std::min(begin + block_size, n));
        if (interrupted()) {
            next.store(n, std::memory_order_relaxed);  // no more blocks for anyone
            completed = false;
            break;
        }
    }
    for (std::thread& thread : others) {
        thread.join();
    }
    return completed;
}

}  // namespace quorvanta::bindings

#endif
