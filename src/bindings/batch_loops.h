// The module's array loops as every language package runs them: the batch
// entries (quorvanta_batch.h) on the lanes that run fastest here, and the
// arguments that must be changed first (the lower orthant's negated limits,
// a host's recycled vectors, a selector read from a wider integer) passed
// through buffers of 512 elements, which the caller fills case by case.
//
// The lower orthant is P(X <= x, Y <= y) = bivnor(-x, -y, r): negation
// flips the sign bit and nothing else, so every element's bits are those of
// the one-case call on the negated limits.
#ifndef QUORVANTA_BINDINGS_BATCH_LOOPS_H
#define QUORVANTA_BINDINGS_BATCH_LOOPS_H

#include <cstddef>
#include <cstdint>

#include "quorvanta_batch.h"

namespace quorvanta::bindings {

// The lanes of the batch entries that run fastest on this machine, asked
// once.
inline int batch_lanes()
{
    static const int lanes = quorvanta_batch_fastest_lanes();
    return lanes;
}

// Cases go through the buffers in stretches of this many.
constexpr std::ptrdiff_t buffer_length = 512;

// out + i * out_stride (in bytes) = bivnor(h_i, k_i, r_i) for i in [0, n),
// the upper orthant, or bivnor(-h_i, -k_i, r_i) where lower; next(i, h, k, r) sets
// case i's arguments.  After each stretch [start, start + m),
// done(start, m) may change what was written there (a host's NA).
template <class Next, class Done>
void bivnor_through_buffers(std::ptrdiff_t n, bool lower, Next next, Done done, char* out,
                            std::ptrdiff_t out_stride)
{
    const int lanes = batch_lanes();
    double h[buffer_length], k[buffer_length], r[buffer_length];
    for (std::ptrdiff_t start = 0; start < n; start += buffer_length) {
        const std::ptrdiff_t m = n - start < buffer_length ? n - start : buffer_length;
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            next(start + j, h[j], k[j], r[j]);
            if (lower) {
                h[j] = -h[j];
                k[j] = -k[j];
            }
        }
        quorvanta_bivnor_batch(lanes, static_cast<std::size_t>(m), h, sizeof(double), k, sizeof(double), r,
                               sizeof(double), reinterpret_cast<double*>(out + start * out_stride), out_stride);
        done(start, m);
    }
}

// out + i * out_stride = alnorm(x_i, s_i) for i in [0, n); next(i, x, s)
// sets case i's arguments, done as above.
template <class Next, class Done>
void alnorm_through_buffers(std::ptrdiff_t n, Next next, Done done, char* out, std::ptrdiff_t out_stride)
{
    const int lanes = batch_lanes();
    double x[buffer_length];
    std::int32_t selectors[buffer_length];
    for (std::ptrdiff_t start = 0; start < n; start += buffer_length) {
        const std::ptrdiff_t m = n - start < buffer_length ? n - start : buffer_length;
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            next(start + j, x[j], selectors[j]);
        }
        quorvanta_alnorm_batch(lanes, static_cast<std::size_t>(m), x, sizeof(double), selectors,
                               sizeof(std::int32_t), reinterpret_cast<double*>(out + start * out_stride), out_stride);
        done(start, m);
    }
}

// For a caller with nothing to change after a stretch.
struct NothingAfter {
    void operator()(std::ptrdiff_t, std::ptrdiff_t) const {}
};

}  // namespace quorvanta::bindings

#endif
