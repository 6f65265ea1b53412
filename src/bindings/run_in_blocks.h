// The threads of the language packages' array functions.
//
// run_in_blocks(job, n, threads, interrupted) shares the index range [0, n)
// of a loop among `threads` threads, the calling one among them: each takes
// the next block of indices, calls job(begin, end) on it, and goes on until
// none is left, so that a thread slowed by other work on the machine takes
// fewer blocks.  Each thread's blocks start at one index and double while a
// block takes under 5 ms, up to 65,536: a fast loop pays for taking a block
// once in thousands of elements, and a slow element (a long T series takes
// up to 0.2 s) is never followed by many more in the same block.  job must
// not throw and must compute each index as a single loop would, so that the
// results do not depend on the split.  A thread that cannot be started
// leaves its share to the others.
//
// interrupted() is the host's check for a user's interrupt (Ctrl-C): the
// calling thread asks it after each of its blocks, and when it says so no
// thread takes another block; the blocks under way end first, and then
// run_in_blocks returns false, with the indices not reached not computed.
#ifndef QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H
#define QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvanta::bindings {

constexpr std::ptrdiff_t largest_block = 65536;

// Never interrupted.
struct NoInterrupts {
    bool operator()() const noexcept { return false; }
};

template <typename Job, typename Interrupted = NoInterrupts>
bool run_in_blocks(const Job& job, std::ptrdiff_t n, int threads, const Interrupted& interrupted = Interrupted{})
{
    std::atomic<std::ptrdiff_t> next{0};
    // Takes blocks until none is left or go_on() says to stop.
    auto work = [&job, &next, n](const auto& go_on) {
        std::ptrdiff_t block = 1;
        for (;;) {
            const std::ptrdiff_t begin = next.fetch_add(block, std::memory_order_relaxed);
            if (begin >= n) {
                return true;
            }
            const auto start = std::chrono::steady_clock::now();
            job(begin, std::min(begin + block, n));
            if (!go_on()) {
                return false;
            }
            if (block < largest_block && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5)) {
                block *= 2;
            }
        }
    };
    auto worker = [&work]() noexcept { work([] { return true; }); };
    std::vector<std::thread> others;
    try {
        others.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
        for (int t = 1; t < threads; ++t) {
            others.emplace_back(worker);
        }
    } catch (...) {
        // Fewer threads than asked (none could be started, or no memory for
        // them): those running and this one share the work.
    }
    const bool completed = work([&interrupted, &next, n] {
        if (interrupted()) {
            next.store(n, std::memory_order_relaxed);  // no more blocks for anyone
            return false;
        }
        return true;
    });
    for (std::thread& thread : others) {
        thread.join();
    }
    return completed;
}

}  // namespace quorvanta::bindings

#endif
