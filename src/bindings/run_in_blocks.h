// The threads of the language packages' array functions.
//
// run_in_blocks(job, n, threads) shares the index range [0, n) of a loop
// among `threads` threads, the calling one among them: each takes the next
// block of 4,096 indices, calls job(begin, end) on it, and goes on until
// none is left, so that a thread slowed by other work on the machine takes
// fewer blocks.  job must not throw and must compute each index as a single
// loop would, so that the results do not depend on the split.  A thread
// that cannot be started leaves its share to the others.
#ifndef QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H
#define QUORVANTA_BINDINGS_RUN_IN_BLOCKS_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvanta::bindings {

constexpr std::ptrdiff_t block_size = 4096;

template <typename Job>
void run_in_blocks(const Job& job, std::ptrdiff_t n, int threads)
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
    work();
    for (std::thread& thread : others) {
        thread.join();
    }
}

}  // namespace quorvanta::bindings

#endif
