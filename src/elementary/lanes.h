// Lanes: several independent doubles side by side in one vector register.
//
// Each lane is an ordinary IEEE 754 double, so an operation on a vector
// gives in each lane exactly what the same operation on that lane alone
// gives: +, -, *, / and the square root are each one rounded binary64
// operation per lane, in SSE2 (two lanes), AVX (four) and AVX-512 (eight)
// on x86-64, in NEON on aarch64 and in simd128 on WebAssembly.  The compilers' generic vector
// types spell them once for every target; a target without a vector unit
// runs the lanes one after the other, with the same results.
//
// Index holds an int per lane: table indices, formed from a vector of
// doubles by a truncating conversion.
//
// A comparison of two vectors gives a mask: all ones in a lane where it
// holds, all zeros where it does not (a NaN compares false).  Masks choose
// between vectors lane by lane (select) and combine with &, | and ~.  Code
// that works on lanes takes both branches of a test for every lane and keeps
// in each lane the one that lane's case takes, so every lane gets the very
// operations the one-case code would have performed on it; the other
// branch's values are computed and dropped.  What a branch cannot do in
// lanes (a rare accurate path, a long loop) is finished one lane at a time
// by the one-case code.
//
// Nothing here rounds differently from the one-case code: no fused
// multiply-add is formed (the core is compiled with contraction off) and
// lanes are never summed across.  Status flags, however, are raised by the
// dropped branches too, so a vector computation may raise inexact, overflow
// or invalid where the one-case code would not.
#ifndef QUORVANTA_CORE_LANES_H
#define QUORVANTA_CORE_LANES_H

#include <cstdint>
#include <cstring>

// Whether AVX's blend and sign-mask builtins may be named here: where the
// file is compiled for AVX (batch_avx2.cpp says so, as g++ defines no
// macro for its switch of target), and with clang, which declares them
// everywhere and asks for the target only in the functions that use them.
#if !defined(QUORVANTA_LANES_AVX)
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__AVX__) || defined(__clang__))
#define QUORVANTA_LANES_AVX 1
#else
#define QUORVANTA_LANES_AVX 0
#endif
#endif

namespace quorvanta::lanes {

template <int W>
struct Width;

template <>
struct Width<2> {
    typedef double Vector __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(16)));
    typedef int Index __attribute__((vector_size(8)));
};

template <>
struct Width<4> {
    typedef double Vector __attribute__((vector_size(32)));
    typedef long long Mask __attribute__((vector_size(32)));
    typedef int Index __attribute__((vector_size(16)));
};

template <>
struct Width<8> {
    typedef double Vector __attribute__((vector_size(64)));
    typedef long long Mask __attribute__((vector_size(64)));
    typedef int Index __attribute__((vector_size(32)));
};

// The helpers have internal linkage, so that each file compiles them for
// its own instruction set, never sharing one out-of-line copy: four and
// eight lanes exist only in the files that include this header where they
// have switched to AVX2 or AVX-512 (batch_avx2.cpp, the accurate family's
// bivariate_nodes_avx2.cpp and bivariate_nodes_avx512.cpp; the blend and
// sign-mask instructions of four lanes are AVX's).
namespace {

// The mask type of a vector of doubles.
template <class V>
using MaskOf = typename Width<sizeof(V) / sizeof(double)>::Mask;

// The same double in every lane.
template <class V>
inline V splat(double x)
{
    V v;
    for (unsigned i = 0; i < sizeof(V) / sizeof(double); ++i) {
        v[i] = x;
    }
    return v;
}

// The lanes of if_set where mask is set, of if_clear elsewhere.  Every mask
// lane is all ones or all zeros, so a blend by the sign bit, where the
// target has one, chooses as the three logical operations do.
template <class V, class M>
inline V select(M mask, V if_set, V if_clear)
{
#if QUORVANTA_LANES_AVX
    if constexpr (sizeof(V) == 32) {
        return __builtin_ia32_blendvpd256(if_clear, if_set, (V)mask);
    }
#endif
    return (V)(((M)if_set & mask) | ((M)if_clear & ~mask));
}

// |x| lane by lane, by clearing the sign bit (a NaN keeps its payload).
template <class V>
inline V magnitude(V x)
{
    using M = MaskOf<V>;
    return (V)((M)x & (M)splat<V>(__builtin_bit_cast(double, 0x7FFFFFFFFFFFFFFFull)));
}

// Whether any lane of a mask is set.
template <class M>
inline bool any(M m)
{
#if defined(__x86_64__) || defined(_M_X64)
    if constexpr (sizeof(M) == 16) {
        typedef double V2 __attribute__((vector_size(16)));
        return __builtin_ia32_movmskpd((V2)m) != 0;
    }
#endif
#if QUORVANTA_LANES_AVX
    if constexpr (sizeof(M) == 32) {
        typedef double V4 __attribute__((vector_size(32)));
        return __builtin_ia32_movmskpd256((V4)m) != 0;
    }
#endif
    long long folded = 0;
    for (unsigned i = 0; i < sizeof(M) / sizeof(long long); ++i) {
        folded |= m[i];
    }
    return folded != 0;
}

}  // namespace

}  // namespace quorvanta::lanes

#endif
