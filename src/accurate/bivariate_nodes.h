// The nodes of the bivariate functions' 21-point Kronrod pieces, for the
// short rule and the conditional integral (bivariate_short_rule.cpp and
// bivariate_conditional.cpp have the methods): the Kronrod sum and its
// embedded Gauss sum over one piece, stage by stage over all the nodes in
// vectors, with the nodes' exponentials W at a time in lanes (lanes.h).
//
// The sums are compiled in bivariate_nodes.cpp for two lanes (the
// baseline's registers), in bivariate_nodes_avx2.cpp for four and in
// bivariate_nodes_avx512.cpp for eight; bivariate_nodes.cpp also has the
// loader's choice among them.  The methods' files include this header for
// the types and entries declared first; everything after them has internal
// linkage, so that each file compiles it for its own instruction set, and
// a file that switches the target includes bivariate_scaled.h before it
// does, so that no inline function shared with the rest of the family is
// compiled for AVX or AVX-512.
#ifndef QUORVANTA_ACCURATE_BIVARIATE_NODES_H
#define QUORVANTA_ACCURATE_BIVARIATE_NODES_H

#include <cstddef>
#include <cstring>

#include "bivariate_scaled.h"
#include "lanes.h"

// Where the nodes have copies in AVX2 and AVX-512, one chosen once by the
// dynamic loader (an indirect function): x86-64 ELF targets.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVANTA_NODES_IN_AVX2 1
#else
#define QUORVANTA_NODES_IN_AVX2 0
#endif

namespace quorvanta::accurate::bivariate {

// The variable of integration t: tau = side t from the independent case,
// tau = side (1 - t) from the degenerate one at r = side, side the sign of
// rho.
struct ShortRule {
    double x;
    double twice_y;
    double side;
    bool from_end;
    DoublePair least;  // the least D on the interval, taken out of every node
    double t_peak;     // where D = 0, if it lies in the interval (else outside)
};

struct Piece {
    DoublePair start;
    DoublePair length;
    DoublePair kronrod;  // the Kronrod sum over the piece
    double error;        // |G - K|
    double bound;        // the integral's bound: the length times the integrand's largest value
};

// The conditional integral's rule (bivariate_conditional.cpp has the
// method).
struct Conditional {
    double x;          // the limit of the variable conditioned on
    DoublePair slope;  // s / c: t = x - (s / c) w
    DoublePair u_x;    // the top of the integral
    DoublePair base;   // the exponent taken out of every node
};

// The sums over one piece, of the short rule (bivariate_short_rule.cpp)
// and of the conditional integral (bivariate_conditional.cpp); the
// conditional's is false where a node's exponent leaves the range of the
// sum.
using TakePiece = void (*)(const ShortRule& rule, Piece& piece) noexcept;
using TakeConditional = bool (*)(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                                 double& error) noexcept;
struct NodeCopies {
    TakePiece piece;
    TakeConditional conditional;
};

// The copies of the sums (bivariate_nodes.cpp): for lanes 0 the ones the
// loader chose, for the widest lanes the processor has; for 2, 4 or 8 that
// copy, for the tests that hold the copies against each other; null where
// this processor has none.
NodeCopies node_copies(int lanes) noexcept;

// The copies in AVX2 and in AVX-512 (bivariate_nodes_avx2.cpp,
// bivariate_nodes_avx512.cpp), where QUORVANTA_NODES_IN_AVX2.
void take_piece_avx2(const ShortRule& rule, Piece& piece) noexcept;
void take_piece_avx512(const ShortRule& rule, Piece& piece) noexcept;
bool take_conditional_avx2(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                           double& error) noexcept;
bool take_conditional_avx512(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                             double& error) noexcept;

namespace {

// The exponential's table and steps, for the nodes' exponentials.
namespace elementary {
using namespace quorvanta::extended;
#include "math_tables.inc"
#include "elementary_steps.h"
}  // namespace elementary

// exp(x) for W nodes at once, in lanes, by the very steps of
// quorvanta::portable::exp_parts, so that each lane gets the bits of
// bivariate_scaled.h's exp_of (both signs, as the conditional integral
// asks) or, where both_signs is false, of exp_negative(-x) (x <= 0, as the
// short rule asks; the two differ only in which tiny arguments take the
// series).  The other lanes (rare: a node at the peak, or far below it)
// take those functions themselves.
template <int W, bool both_signs>
inline void exp_lanes(const double* x, const double* x_lo, double* hi, double* lo)
{
    typedef typename quorvanta::lanes::Width<W>::Vector Lanes;
    typedef typename quorvanta::lanes::Width<W>::Mask LaneMask;
    using namespace elementary;
    using quorvanta::lanes::splat;
    Lanes v, v_lo;
    std::memcpy(&v, x, sizeof v);
    std::memcpy(&v_lo, x_lo, sizeof v_lo);
    const LaneMask above = (LaneMask)(v > splat<Lanes>(-700.0));
    const LaneMask usual = both_signs ? (LaneMask)(quorvanta::lanes::magnitude(v) >= splat<Lanes>(0x1p-50)) & above &
                                            (LaneMask)(v < splat<Lanes>(700.0))
                                      : (LaneMask)(v <= splat<Lanes>(-0x1p-50)) & above;
    const Lanes a = quorvanta::lanes::select(usual, v, splat<Lanes>(-1.0));
    const steps::LaneReduction<Lanes> reduction = steps::exp_reduction(a);
    Lanes t_hi, t_lo, t_high, t_low;
    for (int i = 0; i < W; ++i) {
        const auto row = static_cast<std::size_t>(reduction.n_bits[i] & 63);
        t_hi[i] = exp2_j64[row].hi;
        t_lo[i] = exp2_j64[row].lo;
        t_high[i] = exp2_j64_split[row].high;
        t_low[i] = exp2_j64_split[row].low;
    }
    const steps::Pair<Lanes> y = steps::exp_fast(a, reduction.nd, t_hi, t_lo, t_high, t_low);
    const steps::Pair<Lanes> value = steps::fast_two_sum(y.hi, y.lo + y.hi * v_lo);
    const Lanes value_hi = value.hi * reduction.scale;
    const Lanes value_lo = value.lo * reduction.scale;
    std::memcpy(hi, &value_hi, sizeof value_hi);
    std::memcpy(lo, &value_lo, sizeof value_lo);
    if (quorvanta::lanes::any(~usual)) {
        for (int i = 0; i < W; ++i) {
            if (!usual[i]) {
                const DoublePair power{x[i], x_lo[i]};
                const DoublePair f = both_signs ? exp_of(power) : exp_negative(dd::negated(power));
                hi[i] = f.hi;
                lo[i] = f.lo;
            }
        }
    }
}

// The rule's nodes and Kronrod weights as arrays of a whole number of
// vectors of two, four or eight, so that the loops over the nodes have no odd
// node left to take alone: the padding is a node at the middle of the
// piece, of weight 0, computed and not used.
constexpr int padded_nodes = (kronrod_nodes + 7) / 8 * 8;
struct PaddedRule {
    double node[padded_nodes];
    double weight_hi[padded_nodes];
    double weight_lo[padded_nodes];
};
constexpr PaddedRule padded_rule = [] {
    PaddedRule rule{};
    for (int j = 0; j < padded_nodes; ++j) {
        rule.node[j] = j < kronrod_nodes ? kronrod_rule[j].node : 0.5;
        rule.weight_hi[j] = j < kronrod_nodes ? kronrod_rule[j].weight_hi : 0.0;
        rule.weight_lo[j] = j < kronrod_nodes ? kronrod_rule[j].weight_lo : 0.0;
    }
    return rule;
}();

// The Kronrod sum over a piece of the given length from the nodes' terms
// (the integrand times the Kronrod weight), in the nodes' order, and |G -
// K| from the integrand's values f.
inline void sum_the_rules(const double* term_hi, const double* term_lo, const double* f, DoublePair length,
                          DoublePair& kronrod, double& error)
{
    DoublePair sum = dd::of(0.0);
    double gauss = 0.0;
    for (int j = 0; j < kronrod_nodes; ++j) {
        sum = dd::add(sum, DoublePair{term_hi[j], term_lo[j]});
        gauss += kronrod_rule[j].gauss_weight * f[j];
    }
    kronrod = dd::multiply(sum, length);
    const double difference_of_rules = gauss * length.hi - kronrod.hi;
    error = difference_of_rules < 0.0 ? -difference_of_rules : difference_of_rules;
}

// The Kronrod and Gauss sums over one piece of the short rule (its bound
// is the caller's).  Stage by stage over all the nodes, each stage's
// values in arrays of high and of low parts, so that the nodes' long
// chains of dependent operations overlap and the compiler takes W nodes in
// one vector register: each node sees the same operations in the same
// order as in one loop over the nodes, so the bits are the same.
template <int W>
void piece_sums(const ShortRule& rule, Piece& piece)
{
    double tau_hi[padded_nodes], tau_lo[padded_nodes];
    double plus_hi[padded_nodes], plus_lo[padded_nodes];
    double minus_hi[padded_nodes], minus_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; ++j) {
        const DoublePair t = dd::add(dd::multiply(piece.length, padded_rule.node[j]), piece.start);
        tau_hi[j] = t.hi;
        tau_lo[j] = t.lo;
    }
    if (rule.from_end) {
        // t = 1 - |tau|: 1 - tau^2 = t (2 - t), tau = side (1 - t)
        for (int j = 0; j < padded_nodes; ++j) {
            const DoublePair t{tau_hi[j], tau_lo[j]};
            const DoublePair minus = dd::multiply(dd::add(dd::negated(t), 2.0), t);
            const DoublePair from_one = dd::add(dd::negated(t), 1.0);
            const DoublePair tau = rule.side > 0.0 ? from_one : dd::negated(from_one);
            minus_hi[j] = minus.hi;
            minus_lo[j] = minus.lo;
            tau_hi[j] = tau.hi;
            tau_lo[j] = tau.lo;
        }
    } else {
        // t = |tau|: 1 - tau^2 = (1 - t)(1 + t), tau = side t
        for (int j = 0; j < padded_nodes; ++j) {
            const DoublePair t{tau_hi[j], tau_lo[j]};
            const DoublePair minus = dd::multiply(dd::add(dd::negated(t), 1.0), dd::add(t, 1.0));
            minus_hi[j] = minus.hi;
            minus_lo[j] = minus.lo;
            tau_hi[j] = rule.side * t.hi;
            tau_lo[j] = rule.side * t.lo;
        }
    }
    double exponent_hi[padded_nodes], exponent_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; ++j) {
        const DoublePair tau{tau_hi[j], tau_lo[j]};
        const DoublePair plus = dd::add(dd::multiply(tau, tau), 1.0);
        const DoublePair numerator = dd::subtract(dd::multiply(plus, rule.x), dd::multiply(tau, rule.twice_y));
        const DoublePair offset = dd::divide(numerator, DoublePair{minus_hi[j], minus_lo[j]});
        const DoublePair exponent = dd::subtract(dd::scaled(dd::multiply(offset, offset), 0.5), rule.least);
        plus_hi[j] = plus.hi;
        plus_lo[j] = plus.lo;
        exponent_hi[j] = -exponent.hi;  // exp(-exponent)
        exponent_lo[j] = -exponent.lo;
    }
    double f_hi[padded_nodes], f_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; j += W) {
        exp_lanes<W, false>(exponent_hi + j, exponent_lo + j, f_hi + j, f_lo + j);
    }
    for (int j = 0; j < padded_nodes; ++j) {
        // the integrand times the Kronrod weight
        const DoublePair f = dd::divide(DoublePair{f_hi[j], f_lo[j]}, DoublePair{plus_hi[j], plus_lo[j]});
        const DoublePair term = dd::multiply(f, DoublePair{padded_rule.weight_hi[j], padded_rule.weight_lo[j]});
        f_hi[j] = f.hi;
        plus_hi[j] = term.hi;
        plus_lo[j] = term.lo;
    }
    sum_the_rules(plus_hi, plus_lo, f_hi, piece.length, piece.kronrod, piece.error);
}

// The Kronrod sum of g exp(base) over [start, start + length] in w, and
// |G - K|, for the conditional integral; false where a node's exponent
// leaves the range of the sum.  The integrand at u = u_x - w is taken as
// its exponent relative to base (the exponent at w = 0: x^2/2, plus
// u_x^2/2 where u_x <= 0) and Phi(u)'s factor, Phi(u) = F(-u) exp(-u^2/2)
// for u <= 0 and 1 - Q(u) above.  With t = x - (s / c) w (t(u_x) = x), the
// differences of the squares are formed as products, so that nothing
// cancels:
//   x^2 - t^2 = (s/c) w (2x - (s/c) w),  u_x^2 - u^2 = w (2 u_x - w).
// Stage by stage, as piece_sums: the nodes' positions and the exponent's
// first part in vectors, Phi(u)'s factor one node at a time (Mills'
// function takes a table row by the node's value), the exponentials in
// lanes, the products in vectors.
template <int W>
bool conditional_sums(const Conditional& rule, DoublePair start, DoublePair length, DoublePair& kronrod,
                      double& error)
{
    double w_hi[padded_nodes], w_lo[padded_nodes], u_hi[padded_nodes], u_lo[padded_nodes];
    double relative_hi[padded_nodes], relative_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; ++j) {
        const DoublePair w = dd::add(dd::multiply(length, padded_rule.node[j]), start);
        const DoublePair u = dd::subtract(rule.u_x, w);
        const DoublePair shift = dd::multiply(rule.slope, w);  // x - t
        const DoublePair relative = dd::scaled(dd::multiply(shift, dd::add(dd::negated(shift), 2.0 * rule.x)), 0.5);
        w_hi[j] = w.hi;
        w_lo[j] = w.lo;
        u_hi[j] = u.hi;
        u_lo[j] = u.lo;
        relative_hi[j] = relative.hi;
        relative_lo[j] = relative.lo;
    }
    double factor_hi[padded_nodes], factor_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; ++j) {
        const DoublePair w{w_hi[j], w_lo[j]};
        const DoublePair u{u_hi[j], u_lo[j]};
        DoublePair relative{relative_hi[j], relative_lo[j]};
        DoublePair factor{};
        if (u.hi > 0.0) {
            factor = lower_tail(u).m;  // Phi(u)'s exponent is 0, as is base's part
        } else {
            const Scaled q = upper_tail(dd::negated(u));
            if (rule.u_x.hi <= 0.0) {
                relative = dd::add(relative, dd::scaled(dd::multiply(w, dd::subtract(dd::scaled(rule.u_x, 2.0), w)), 0.5));
            } else {
                relative = dd::subtract(relative, q.a);
            }
            factor = q.m;
        }
        if (!(relative.hi < 600.0 && relative.hi > -700.0)) {
            return false;
        }
        relative_hi[j] = relative.hi;
        relative_lo[j] = relative.lo;
        factor_hi[j] = factor.hi;
        factor_lo[j] = factor.lo;
    }
    double e_hi[padded_nodes], e_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; j += W) {
        exp_lanes<W, true>(relative_hi + j, relative_lo + j, e_hi + j, e_lo + j);
    }
    double term_hi[padded_nodes], term_lo[padded_nodes];
    for (int j = 0; j < padded_nodes; ++j) {
        const DoublePair f = dd::multiply(DoublePair{factor_hi[j], factor_lo[j]}, DoublePair{e_hi[j], e_lo[j]});
        const DoublePair term = dd::multiply(f, DoublePair{padded_rule.weight_hi[j], padded_rule.weight_lo[j]});
        e_hi[j] = f.hi;
        term_hi[j] = term.hi;
        term_lo[j] = term.lo;
    }
    sum_the_rules(term_hi, term_lo, e_hi, length, kronrod, error);
    return true;
}

}  // namespace

}  // namespace quorvanta::accurate::bivariate

#endif
