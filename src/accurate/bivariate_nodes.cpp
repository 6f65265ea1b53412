// The nodes' sums for two lanes, the baseline's copy (bivariate_nodes.h
// has the arithmetic), and the choice among the copies.
//
// On x86-64 ELF targets the dynamic loader chooses each entry's copy once,
// when it loads the library (an indirect function: the choice is the
// loader's, no state of the library's own): AVX-512's eight lanes, or
// AVX2's four, where the processor and the system have them, else the
// baseline's two; elsewhere it is the baseline's.  Each lane sees the same
// operations in every copy, so the bits are the same.
#include "bivariate_nodes.h"
#include "processor.h"

namespace quorvanta::accurate::bivariate {

namespace {

void take_piece_baseline(const ShortRule& rule, Piece& piece) noexcept { piece_sums<2>(rule, piece); }

bool take_conditional_baseline(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                               double& error) noexcept
{
    return conditional_sums<2>(rule, start, length, kronrod, error);
}

// The copies for 2, 4 or 8 lanes (the baseline's for any other number).
// Inline and without instrumentation, for the resolvers below.
QUORVANTA_BEFORE_RELOCATION inline NodeCopies copies_of(int lanes)
{
#if QUORVANTA_NODES_IN_AVX2
    if (lanes == 8) {
        return {take_piece_avx512, take_conditional_avx512};
    }
    if (lanes == 4) {
        return {take_piece_avx2, take_conditional_avx2};
    }
#endif
    (void)lanes;
    return {take_piece_baseline, take_conditional_baseline};
}

}  // namespace

#if QUORVANTA_NODES_IN_AVX2
// The resolvers run while the loader relocates the library, so they call
// nothing through the library's tables (processor.h's test is inline) and
// have no instrumentation.  With C linkage, so that the attributes below
// can name them; hidden, as every symbol of the library that is not an
// export.
extern "C" {
TakePiece quorvanta_choose_take_piece();
TakeConditional quorvanta_choose_take_conditional();
QUORVANTA_BEFORE_RELOCATION TakePiece quorvanta_choose_take_piece()
{
    return copies_of(quorvanta::processor::widest_lanes()).piece;
}
QUORVANTA_BEFORE_RELOCATION TakeConditional quorvanta_choose_take_conditional()
{
    return copies_of(quorvanta::processor::widest_lanes()).conditional;
}
}

void take_piece(const ShortRule& rule, Piece& piece) noexcept __attribute__((ifunc("quorvanta_choose_take_piece")));
bool take_conditional(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                      double& error) noexcept __attribute__((ifunc("quorvanta_choose_take_conditional")));
#endif

NodeCopies node_copies(int lanes) noexcept
{
    if (lanes == 0) {
#if QUORVANTA_NODES_IN_AVX2
        return {take_piece, take_conditional};
#else
        return copies_of(2);
#endif
    }
    const int widest = QUORVANTA_NODES_IN_AVX2 ? quorvanta::processor::widest_lanes() : 2;
    if ((lanes == 2 || lanes == 4 || lanes == 8) && lanes <= widest) {
        return copies_of(lanes);
    }
    return {nullptr, nullptr};
}

}  // namespace quorvanta::accurate::bivariate
