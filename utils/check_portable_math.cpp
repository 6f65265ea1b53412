// check_portable_math: compares the library's own exp and atan with MPFR
// on as many pseudo-random arguments as asked, on every core, and prints
// the number of differences.  The library's ranges (exp on [-87, 0], atan
// on [-1, 1]) get half of the arguments, the rest of all doubles the other
// half.
//
// usage: check_portable_math [ARGUMENTS_PER_FUNCTION]     (default 10^8)
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "cases/case_generator.h"

#include "mpfr_reference.h"
#include "portable_math.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Compares bit patterns, so 0.0 and -0.0 count as different although == would accept them. Any NaN
// matches any other, whatever its sign or payload.
bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : bits_of(a) == bits_of(b); }

}  // namespace

int main(int argc, char** argv)
{
    long count = 100000000;
    if (argc > 2) {
        std::fprintf(stderr, "usage: check_portable_math [ARGUMENTS_PER_FUNCTION]\n");
        return 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a stale value would
        // reject a good count.
        errno = 0;
        count = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || errno != 0 || count <= 0) {
            std::fprintf(stderr, "check_portable_math: the count must be a positive integer, not '%s'\n", argv[1]);
            return 2;
        }
    }
    // hardware_concurrency may return 0, and the loop in each thread steps by this number.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<long> exp_differences{0}, atan_differences{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            qvtest::MpfrReference reference;
            qv_generator state{0xABCDEF + t};
            // Thread t takes t, t + threads and so on, so each index is tested once without a
            // shared counter. With 8 threads, thread 3 takes 3, 11, 19: its indexes are all odd,
            // but the two halves still hold over all threads together.
            for (long i = t; i < count; i += threads) {
                // exp overflows a double above about 709.78 and rounds to zero below about
                // -745.13, so the wider range runs slightly past both ends.
                const double xe = i % 2 == 0 ? qv_uniform(&state, -87.0, 0.0) : qv_uniform(&state, -746.0, 710.0);
                double xa = qv_uniform(&state, -1.0, 1.0);
                // For odd indexes raw bits replace the uniform draw: they vary the exponent as
                // well, and can also give infinities and NaNs.
                if (i % 2 != 0) {
                    const std::uint64_t b = qv_next(&state);
                    std::memcpy(&xa, &b, sizeof xa);
                }
                if (!same(reference(qvtest::Function::exp, xe), quorvanta::portable::exp(xe))) {
                    ++exp_differences;
                    std::printf("exp(%a) differs\n", xe);
                }
                if (!same(reference(qvtest::Function::atan, xa), quorvanta::portable::atan(xa))) {
                    ++atan_differences;
                    std::printf("atan(%a) differs\n", xa);
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::printf("%ld arguments per function on %u threads: exp %ld differences, atan %ld differences\n", count,
                threads, exp_differences.load(), atan_differences.load());
    // Status 1 means that a difference was found; 2 is kept for bad usage.
    return exp_differences.load() == 0 && atan_differences.load() == 0 ? 0 : 1;
}
