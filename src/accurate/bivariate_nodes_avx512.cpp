// The short rule's and the conditional integral's nodes in AVX-512 on
// x86-64 (eight lanes; bivariate_nodes.h has the arithmetic), without FMA,
// which the family never uses; the dynamic loader chooses this copy where
// the processor has AVX-512F and the system saves its registers
// (bivariate_nodes.cpp).  As in bivariate_nodes_avx2.cpp, every header
// shared with the rest of the family is included before the target is
// switched.
#include <cstddef>
#include <cstring>

#include "bivariate_scaled.h"

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

#include "bivariate_nodes.h"

namespace quorvanta::accurate::bivariate {

void take_piece_avx512(const ShortRule& rule, Piece& piece) noexcept { piece_sums<8>(rule, piece); }

bool take_conditional_avx512(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                        double& error) noexcept
{
    return conditional_sums<8>(rule, start, length, kronrod, error);
}

}  // namespace quorvanta::accurate::bivariate

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
