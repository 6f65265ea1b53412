// What both WebAssembly modules of the JavaScript package share: the
// fixed buffers in the module's memory through which the package passes
// arrays of any length in chunks, and their exports.  Each module includes
// this once and has buffers of its own.  A module imports nothing and
// allocates nothing; its only data is the buffers.  WebAssembly's
// arithmetic is binary64 with round-to-nearest and no implicit fusing, so
// the core gives the same bits as on every other platform.
#ifndef QUORVANTA_WASM_BUFFERS_H
#define QUORVANTA_WASM_BUFFERS_H

#include <cstdint>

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

#endif
