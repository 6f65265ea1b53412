# Cross-compiling the WebAssembly module with Debian's clang and lld:
#   cmake --preset js   (or -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake)
# The C and C++ headers come from Debian's wasi-libc and libc++-14-dev-wasm32
# (under /usr/include/wasm32-wasi), the compiler's run-time helpers from
# libclang-rt-14-dev-wasm32.  The module imports nothing: no WASI calls, no
# allocator.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_SYSROOT /usr)

find_program(QUORVANTA_WASM_CLANG NAMES clang-14 clang REQUIRED)
find_program(QUORVANTA_WASM_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${QUORVANTA_WASM_CLANG})
set(CMAKE_CXX_COMPILER ${QUORVANTA_WASM_CLANGXX})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# WebAssembly features of every engine since 2021 (Node 16.4, Chrome 91,
# Firefox 89, Safari 16.4): 128-bit SIMD, so the core's pairs of doubles are
# f64x2 operations (each lane an ordinary IEEE 754 binary64 operation, as on
# SSE2), saturating float-to-int conversions, bulk memory and sign
# extension.  None of them changes a result; together they make a typical
# call about a fifth faster.
set(CMAKE_C_FLAGS_INIT "-msimd128 -mnontrapping-fptoint -mbulk-memory -msign-ext")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -mnontrapping-fptoint -mbulk-memory -msign-ext")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
