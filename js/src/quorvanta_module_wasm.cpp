// The module family's WebAssembly module (quorvanta.wasm): the module's
// two computations as exports (bivnor and alnorm, by the linker), and its
// arrays through the core's batch entries over the buffers.
#include "quorvanta.h"
#include "quorvanta_batch.h"
#include "wasm_buffers.h"

// The array functions' chunks go through the core's batch entries with
// the lanes that run fastest in WebAssembly, whose vectors hold two
// doubles.  Measured in Node 20 on 4,096 typical cases a chunk, the median
// of 15 alternating rounds: the two-lane kernel takes 0.75 of the one-case
// loop's time for bivnor, but 1.1 to 1.6 times for alnorm, whose one case
// is a single short branch; so bivnor's arrays use the lanes and alnorm's
// the one-case loop.  The two-lane kernel is exported for the tests as
// well, which compare its bits with bivnor's and alnorm's in simd128.
constexpr int bivnor_lanes = 2;
constexpr int alnorm_lanes = 1;

// out[i] = bivnor(first[i], second[i], third[i]) for i < n.
QUORVANTA_WASM_EXPORT("bivnor_chunk") void bivnor_chunk(int n)
{
    n = clamp(n);
    quorvanta_bivnor_batch(bivnor_lanes, static_cast<size_t>(n), buffers.first, sizeof(double), buffers.second,
                           sizeof(double), buffers.third, sizeof(double), buffers.out, sizeof(double));
}

// The lower orthant, P(X <= x, Y <= y) = bivnor(-x, -y, r): the limits are
// negated in place (the caller writes them afresh for every chunk).
QUORVANTA_WASM_EXPORT("lower_chunk") void lower_chunk(int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        buffers.first[i] = -buffers.first[i];
        buffers.second[i] = -buffers.second[i];
    }
    bivnor_chunk(n);
}

// out[i] = alnorm(first[i], selector[i]) for i < n.
QUORVANTA_WASM_EXPORT("alnorm_chunk") void alnorm_chunk(int n)
{
    n = clamp(n);
    quorvanta_alnorm_batch(alnorm_lanes, static_cast<size_t>(n), buffers.first, sizeof(double), buffers.selector,
                           sizeof(std::int32_t), buffers.out, sizeof(double));
}

// The two-lane kernel over the same buffers, for the tests.
QUORVANTA_WASM_EXPORT("bivnor_lanes_chunk") void bivnor_lanes_chunk(int n)
{
    n = clamp(n);
    quorvanta_bivnor_batch(2, static_cast<size_t>(n), buffers.first, sizeof(double), buffers.second, sizeof(double),
                           buffers.third, sizeof(double), buffers.out, sizeof(double));
}

QUORVANTA_WASM_EXPORT("alnorm_lanes_chunk") void alnorm_lanes_chunk(int n)
{
    n = clamp(n);
    quorvanta_alnorm_batch(2, static_cast<size_t>(n), buffers.first, sizeof(double), buffers.selector,
                           sizeof(std::int32_t), buffers.out, sizeof(double));
}

