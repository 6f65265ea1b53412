// The short rule's and the conditional integral's nodes in AVX2 on
// x86-64 (four lanes; bivariate_nodes.h has the arithmetic), without FMA,
// which the family never uses; the dynamic loader chooses this copy where
// the processor has AVX2 (bivariate_nodes.cpp).  Every header shared with
// the rest of the family is included before the target is switched, so
// that no inline function of theirs is compiled for AVX2 here; the nodes'
// own (lanes.h, bivariate_nodes.h), internal to each file, come after.
#include <cstddef>
#include <cstring>

#include "bivariate_scaled.h"

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define QUORVANTA_LANES_AVX 1
#include "bivariate_nodes.h"

namespace quorvanta::accurate::bivariate {

void take_piece_avx2(const ShortRule& rule, Piece& piece) noexcept { piece_sums<4>(rule, piece); }

bool take_conditional_avx2(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                        double& error) noexcept
{
    return conditional_sums<4>(rule, start, length, kronrod, error);
}

}  // namespace quorvanta::accurate::bivariate

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
