// The WebAssembly module of the JavaScript package: the core's three
// computations as exports (arrays through the core's batch entries), and loops over a fixed buffer in the module's
// memory through which quorvanta.js passes arrays of any length in chunks.
// The module imports nothing and allocates nothing; its only data is the
// buffer.  WebAssembly's arithmetic is binary64 with round-to-nearest and
// no implicit fusing, so the core gives the same bits as on every other
// platform.
#include <cstdint>

#include "quorvanta.h"
#include "quorvanta_accurate.h"
#include "quorvanta_batch.h"

namespace {

constexpr int chunk = 4096;

struct Buffers {
    double first[chunk];
    double second[chunk];
    double third[chunk];
    double fourth[chunk];
    double fifth[chunk];
    double out[chunk];
    std::int32_t selector[chunk];
};

Buffers buffers;

inline int clamp(int n) { return n < 0 ? 0 : (n > chunk ? chunk : n); }

}  // namespace

#define QUORVANTA_WASM_EXPORT(name) extern "C" __attribute__((export_name(name)))

// Elements per chunk, and where the five double input buffers, the output
// buffer and the selector buffer lie in the module's memory.
QUORVANTA_WASM_EXPORT("chunk_size") int chunk_size() { return chunk; }
QUORVANTA_WASM_EXPORT("first_buffer") double* first_buffer() { return buffers.first; }
QUORVANTA_WASM_EXPORT("second_buffer") double* second_buffer() { return buffers.second; }
QUORVANTA_WASM_EXPORT("third_buffer") double* third_buffer() { return buffers.third; }
QUORVANTA_WASM_EXPORT("fourth_buffer") double* fourth_buffer() { return buffers.fourth; }
QUORVANTA_WASM_EXPORT("fifth_buffer") double* fifth_buffer() { return buffers.fifth; }
QUORVANTA_WASM_EXPORT("out_buffer") double* out_buffer() { return buffers.out; }
QUORVANTA_WASM_EXPORT("selector_buffer") std::int32_t* selector_buffer() { return buffers.selector; }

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

// The accurate family's array functions: <name>_chunk(n) sets out[i] =
// f(first[i], ...) for i < n, one export per function of the catalogue
// (quorvanta_catalogue.inc) of one, two, three or five arguments, and the
// gradients' three components into out, fourth and fifth.
namespace {

using Unary = double (*)(double) noexcept;
using Binary = double (*)(double, double) noexcept;
using Ternary = double (*)(double, double, double) noexcept;
using Quinary = double (*)(double, double, double, double, double) noexcept;

void run_chunk(Unary f, int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        buffers.out[i] = f(buffers.first[i]);
    }
}

void run_chunk(Binary f, int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        buffers.out[i] = f(buffers.first[i], buffers.second[i]);
    }
}

void run_chunk(Ternary f, int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        buffers.out[i] = f(buffers.first[i], buffers.second[i], buffers.third[i]);
    }
}

void run_chunk(Quinary f, int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        buffers.out[i] = f(buffers.first[i], buffers.second[i], buffers.third[i], buffers.fourth[i],
                           buffers.fifth[i]);
    }
}

// A gradient's three components: out, fourth and fifth (the caller writes
// the inputs afresh for every chunk).
using Gradient = void (*)(double, double, double, double*) noexcept;

void run_gradient_chunk(Gradient f, int n)
{
    n = clamp(n);
    for (int i = 0; i < n; ++i) {
        double g[3];
        f(buffers.first[i], buffers.second[i], buffers.third[i], g);
        buffers.out[i] = g[0];
        buffers.fourth[i] = g[1];
        buffers.fifth[i] = g[2];
    }
}

}  // namespace

#define QUORVANTA_CHUNK_unary(name, symbol) \
    QUORVANTA_WASM_EXPORT(#name "_chunk") void name##_chunk(int n) { run_chunk(symbol, n); }
#define QUORVANTA_CHUNK_binary QUORVANTA_CHUNK_unary
#define QUORVANTA_CHUNK_ternary QUORVANTA_CHUNK_unary
#define QUORVANTA_CHUNK_quinary QUORVANTA_CHUNK_unary
#define QUORVANTA_CHUNK_alnorm(name, symbol)
#define QUORVANTA_CHUNK_orthant(name, symbol)
#define QUORVANTA_CHUNK_lower_orthant(name, symbol)
#define QUORVANTA_CHUNK_by_reference(name, symbol)
#define QUORVANTA_CHUNK_gradient(name, symbol) \
    QUORVANTA_WASM_EXPORT(#name "_chunk") void name##_chunk(int n) { run_gradient_chunk(symbol, n); }
#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary) \
    QUORVANTA_CHUNK_##shape(name, symbol)
#include "quorvanta_catalogue.inc"
#undef QUORVANTA_FUNCTION
