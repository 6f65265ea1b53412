// The accurate family's WebAssembly module (quorvanta-accurate.wasm): its
// functions of the catalogue as exports (by the linker, under their C
// names), and their arrays over the buffers.
#include "quorvanta_accurate.h"
#include "wasm_buffers.h"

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
