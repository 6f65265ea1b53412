// The batch kernel: bivnor and alnorm for W independent cases at once, one
// case in each lane (lanes.h), with the one-case code's bits in every lane.
//
// Included by the files that instantiate it for a lane width (batch.cpp for
// two lanes, batch_avx2.cpp for four); everything here has internal
// linkage, so each instantiation keeps the instruction set its file was
// compiled for.
//
// How the steps of one case map to lanes.  The method is the one of
// bivariate_normal.cpp, normal_tail.cpp and owen_t.cpp, step by step, with
// the same operations in the same order: the normal tail's two
// approximations, the series step and the method's constants are written
// once, over a lane type, in method_steps.h; this file keeps the blocking,
// the masks and the hand-backs, and the exp and atan fast paths in lanes
// (lane_elementary.h: their table rows gathered lane by lane around the
// steps of elementary_steps.h, which the one-case exp and atan take too).  What differs is only how a
// lane chooses its path:
// - A case whose path is not the general one (r = 0, |r| >= 1, a NaN r, a
//   zero or non-finite limit, a zero, unit or non-finite slope) is marked,
//   computed in the lanes with harmless stand-in inputs, and then replaced
//   by the one-case bivnor.  So is every case whose lane result is NaN, so
//   that a NaN has the one-case code's sign and payload.
// - The normal tail computes its central and its tail approximation in
//   every lane that needs either and keeps the one the lane's |x| selects;
//   a branch that no lane of the block takes is skipped.
// - exp and atan run their fast paths in the lanes, rounding test
//   included; a lane whose result the test leaves undecided, or whose
//   argument is outside the fast path's range, gets the one-case function.
//   Both are functions of their argument alone, so a value
//   computed once for two uses with the same argument is the one each use
//   would compute: the exponentials of a block are shared as the one-case
//   code shares them (bivnor below says which are the same double).
// - The reflection of a slope beyond +-1 is computed and kept in the lanes
//   that have one.
// - The T series of all lanes advance together, one iteration per step;
//   a lane whose series has ended adds +0 from then on, which changes no
//   sum: x + +0 is x for every x but -0, and a sum (1 - exp(-q) at first)
//   is -0 only under rounding downwards, where -0 + +0 is -0 again.  After
//   24 steps a series still going is handed to the one-case loop, in the
//   state it has reached.
// - Work is ordered for the processor, not as the one-case code orders it:
//   every value is the same function of the same operands, so the order in
//   which independent values are formed changes no bit.  The tails'
//   divisions and the slopes' atan are issued before the exponentials of
//   the block, which they do not need, so that the chains overlap.
#ifndef QUORVANTA_CORE_BATCH_KERNEL_H
#define QUORVANTA_CORE_BATCH_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core.h"
#include "extended_arithmetic.h"
#include "lanes.h"
#include "math_functions.h"
#include "method_steps.h"
#include "portable_math.h"

namespace quorvanta::batch {
namespace {

using namespace quorvanta::extended;
namespace method = quorvanta::method;

#include "math_tables.inc"
#include "elementary_steps.h"

#include "lane_elementary.h"

template <int W>
struct Kernel : LaneElementary<W> {
    using Base = LaneElementary<W>;
    typedef typename Base::V V;
    typedef typename Base::M M;
    using Base::any;
    using Base::atan;
    using Base::bits;
    using Base::exp;
    using Base::from_bits;
    using Base::magnitude;
    using Base::select;
    using Base::splat;

    // ---- the normal tail ----------------------------------------------------

    // normal_tail(x, selector) in two steps, with the selector after the
    // fold of the sign given as two masks (selector == 0 and selector == 1),
    // so that exp(-y) of the tail approximation can be shared.  Set up does
    // all that does not need exp(-y): each lane's branch, y, the central
    // approximation and the continued fraction of the tail (which is why
    // the tails of a block are set up before its exponentials are
    // computed); finish takes g = exp(-y) in the lanes of far.
    struct Tail {
        V z, y;
        M selector_0, central, far;
        V value;        // the central approximation, +0 outside central
        V denominator;  // of the tail approximation, in the lanes of far
    };

    // The central approximation and the denominator of the tail
    // approximation (z there is in (1.28, 12.5]) are method_steps.h's.
    static V central_value(V z, V y) { return quorvanta::method::central_tail(z, y); }
    static V far_denominator(V z) { return quorvanta::method::far_denominator(z); }

    // Kept out of line: inlined at its four calls in bivnor, it made the
    // two-lane kernel about 8% slower.
    __attribute__((noinline)) static Tail tail_set_up(V x, M selector_0, M selector_1)
    {
        Tail s;
        s.z = magnitude(x);
        s.y = (s.z * splat(0.5)) * s.z;
        s.selector_0 = selector_0;
        const M computed = (M)(s.z <= splat(method::lower_cut_off)) |
                           (selector_1 & (M)(s.z <= splat(method::upper_cut_off)));
        s.central = computed & (M)(s.z <= splat(method::central_limit));
        s.far = computed & ~s.central;
        s.value = any(s.central) ? select(s.central, central_value(s.z, s.y), splat(0.0)) : splat(0.0);
        s.denominator = any(s.far) ? far_denominator(select(s.far, s.z, splat(2.0))) : splat(1.0);
        return s;
    }

    static V tail_finish(const Tail& s, V g)
    {
        V tail = s.value;
        if (any(s.far)) {
            tail = select(s.far, method::far_tail(g, s.denominator), tail);
        }
        return select(s.selector_0, splat(1.0) - tail, tail);
    }

    // normal_tail in one piece, for alnorm.
    static V normal_tail(V x, M selector_0, M selector_1)
    {
        const V z = magnitude(x);
        const M computed = (M)(z <= splat(method::lower_cut_off)) |
                           (selector_1 & (M)(z <= splat(method::upper_cut_off)));
        const M central = computed & (M)(z <= splat(method::central_limit));
        const M far = computed & ~central;
        V tail = splat(0.0);
        if (any(central)) {
            tail = select(central, central_value(z, (z * splat(0.5)) * z), tail);
        }
        if (any(far)) {
            const V zf = select(far, z, splat(2.0));
            const V g = exp(-((zf * splat(0.5)) * zf));
            const V denominator = far_denominator(zf);
            tail = select(far, method::far_tail(g, denominator), tail);
        }
        return select(selector_0, splat(1.0) - tail, tail);
    }

    // ---- one T term -----------------------------------------------------------

    // A T term of every lane.  Its abscissa and slope (neither zero, unit
    // nor non-finite) are those of the one-case code after the reflection of
    // a slope beyond +-1 (marked by reflected); q is the abscissa's w^2/2,
    // e its exp(-q) where q < 87 and +0 elsewhere, g and g2 the tails the
    // reflection needs; atan_a is atan a.
    struct Term {
        M reflected;
        V slope, atan_slope, g, g2;
        // The series (method_steps.h), and what the one-case loop needs to
        // take one over.
        method::SeriesLanes<V, M> series;
        V negated_a2;
        M slope_negligible;
    };

    static Term prepare(V a, V atan_a, M reflected, V q, V e, V g, V g2, double c)
    {
        Term t;
        t.reflected = reflected;
        t.g = g;
        t.g2 = g2;
        t.slope = a;
        t.atan_slope = atan_a;

        const V a2 = a * a;
        // 1 - exp(-q) where q < 87, else 1: e is +0 there, and 1 - +0 is 1.
        const V v = splat(1.0) - e;
        method::SeriesLanes<V, M>& s = t.series;
        s.sum = v;
        s.f = e * q;
        s.k = splat(1.0);
        s.h = v;
        s.q = q;
        t.negated_a2 = -a2;
        s.tolerance = magnitude(splat(c) / a);
        t.slope_negligible = (M)(a2 <= splat(method::negligible));
        s.k_factor = from_bits(bits(t.negated_a2) & ~t.slope_negligible);
        s.going = (M)(s.sum > s.tolerance);
        return t;
    }

    // The lanes whose series are still going after the steps, finished by
    // the one-case loop; j = l.
    static void finish(Term& t, double l)
    {
        method::SeriesLanes<V, M>& s = t.series;
        if (!any(s.going)) {
            return;
        }
        for (int i = 0; i < W; ++i) {
            if (s.going[i]) {
                s.sum[i] = finish_series(Series{s.sum[i], s.f[i], s.k[i], l, s.h[i], s.q[i], t.negated_a2[i],
                                                s.tolerance[i], t.slope_negligible[i] != 0});
            }
        }
    }

    // Runs the series of two terms of every lane together, one iteration
    // per step.
    static void run_series(Term& first, Term& second)
    {
        V l = splat(1.0);
        for (int i = 0; i < method::block_series_steps && any(first.series.going | second.series.going); ++i) {
            const V n = l + splat(1.0);
            const V divisor = l + n;
            method::series_step(first.series, n, divisor);
            method::series_step(second.series, n, divisor);
            l = n;
        }
        finish(first, l[0]);
        finish(second, l[0]);
    }

    static V fold(V sum, const Term& t)
    {
        const V value = (t.atan_slope - t.slope * t.series.sum) / splat(6.283185307179587);
        V reflected = select((M)(t.slope < splat(0.0)), sum + splat(0.5), sum);
        reflected = (t.g * t.g2) + (reflected - (t.g + t.g2) * splat(0.5));
        reflected = reflected + value;
        return select(t.reflected, reflected, sum - value);
    }

    // exp(-y) in the lanes of m, +0 in the others.
    static V exp_where(M m, V y)
    {
        if (!any(m)) {
            return splat(0.0);
        }
        return select(m, exp(-select(m, y, splat(1.0))), splat(0.0));
    }

    // normal_tail(w, 0) set up in the reflected lanes (the selector is 1
    // where w < 0, else 0), and stand-ins with neither branch elsewhere.
    static Tail reflected_tail(M reflected, V w)
    {
        const V x = select(reflected, w, splat(20.0));
        const M negative = (M)(x < splat(0.0));
        return tail_set_up(x, ~negative, negative);
    }

    // ---- bivnor ---------------------------------------------------------------

    static void bivnor(V h, V k, V r, V& out)
    {
        const V zero = splat(0.0);
        const V one = splat(1.0);
        constexpr double c = method::series_tolerance();
        const V infinity = splat(__builtin_bit_cast(double, 0x7FF0000000000000ull));

        // The cases off the general path.
        const V d0 = one - r * r;
        M other = ~((M)(r != zero) & (M)(d0 > zero));
        other |= (M)(h == zero) | (M)(k == zero) | ~(M)(magnitude(h) < infinity) | ~(M)(magnitude(k) < infinity);
        const V hl = select(other, one, h);
        const V kl = select(other, splat(2.0), k);
        const V rl = select(other, splat(0.3), r);
        const V d = select(other, one - rl * rl, d0);
        V s;
        for (int i = 0; i < W; ++i) {
            s[i] = quorvanta::math::sqrt(d[i]);
        }
        V a_h = ((kl / hl) - rl) / s;
        V a_k = ((hl / kl) - rl) / s;
        const M odd_slope = (M)(a_h == zero) | (M)(a_k == zero) | (M)(magnitude(a_h) == one) |
                            (M)(magnitude(a_k) == one) | ~(M)(magnitude(a_h) < infinity) |
                            ~(M)(magnitude(a_k) < infinity);
        if (any(odd_slope)) {
            other |= odd_slope;
            a_h = select(odd_slope, splat(0.5), a_h);
            a_k = select(odd_slope, splat(0.5), a_k);
        }

        // The half tails Q(h)/2 and Q(k)/2: normal_tail(x, 1) has the
        // selector 0 where x < 0, else 1.
        const M h_negative = (M)(hl < zero);
        const M k_negative = (M)(kl < zero);
        const Tail tail_h = tail_set_up(hl, h_negative, ~h_negative);
        const Tail tail_k = tail_set_up(kl, k_negative, ~k_negative);

        // The abscissae of the terms, -h and -k, times the slope where it is
        // reflected, and their q = w^2/2.
        const M reflected_h = (M)(magnitude(a_h) > one);
        const M reflected_k = (M)(magnitude(a_k) > one);
        const V w_h = select(reflected_h, -hl * a_h, -hl);
        const V w_k = select(reflected_k, -kl * a_k, -kl);
        const Tail tail_wh = reflected_tail(reflected_h, w_h);
        const Tail tail_wk = reflected_tail(reflected_k, w_k);
        const V slope_h = select(reflected_h, one / a_h, a_h);
        const V slope_k = select(reflected_k, one / a_k, a_k);
        const V atan_h = atan(slope_h);
        const V atan_k = atan(slope_k);
        const V q_h = (w_h * w_h) * splat(0.5);
        const V q_k = (w_k * w_k) * splat(0.5);
        const M small_h = (M)(q_h < splat(method::exponent_limit));
        const M small_k = (M)(q_k < splat(method::exponent_limit));

        // The exponentials, each computed once for all who need it, as the
        // one-case code shares them.  A tail's y = (|x| / 2) |x| and a
        // series' q = (w w) / 2 are the same double whenever |w| = |x| >
        // 1.28: halving is exact there.  So exp(-y) of the tail of h serves
        // the series of an unreflected term for h, and the exp(-q) of a
        // reflected term serves the tail g2 at its abscissa w a.
        const M limit_h = tail_h.far | (~reflected_h & small_h);
        const M limit_k = tail_k.far | (~reflected_k & small_k);
        const V e_limit_h = exp_where(limit_h, select(tail_h.far, tail_h.y, q_h));
        const V e_limit_k = exp_where(limit_k, select(tail_k.far, tail_k.y, q_k));
        const M wide_h = reflected_h & small_h;
        const M wide_k = reflected_k & small_k;
        V e_wide_h, e_wide_k;
        if (any(wide_h & wide_k)) {
            e_wide_h = exp_where(wide_h, q_h);
            e_wide_k = exp_where(wide_k, q_k);
        } else {
            // No lane needs both: one call serves the two.
            e_wide_h = exp_where(wide_h | wide_k, select(wide_h, q_h, q_k));
            e_wide_k = e_wide_h;
        }

        const V uh = splat(0.5) * tail_finish(tail_h, e_limit_h);
        const V uk = splat(0.5) * tail_finish(tail_k, e_limit_k);

        const V p = hl * kl;
        V sum = uh - select((M)(p < zero), splat(0.5), zero);
        sum = select((M)(p != zero), sum + uk, sum);

        Term first = prepare(slope_h, atan_h, reflected_h, q_h,
                             select(small_h, select(reflected_h, e_wide_h, e_limit_h), zero), uh + uh,
                             tail_finish(tail_wh, e_wide_h), c);
        Term second = prepare(slope_k, atan_k, reflected_k, q_k,
                              select(small_k, select(reflected_k, e_wide_k, e_limit_k), zero), uk + uk,
                              tail_finish(tail_wk, e_wide_k), c);
        run_series(first, second);
        sum = fold(fold(sum, first), second);

        // Clamped to [0, 1]; a NaN passes.
        sum = select((M)(sum < zero), zero, sum);
        sum = select((M)(sum > one), one, sum);

        other |= (M)(sum != sum);
        if (any(other)) {
            for (int i = 0; i < W; ++i) {
                if (other[i]) {
                    sum[i] = ::bivnor(h[i], k[i], r[i]);
                }
            }
        }
        out = sum;
    }

    // ---- alnorm ---------------------------------------------------------------

    static void alnorm(V x, const std::int32_t (&upper)[W], V& out)
    {
        // The sign folded into the selector, as normal_tail does.
        M selector_0, selector_1;
        for (int i = 0; i < W; ++i) {
            const std::uint32_t flipped = 1u - static_cast<std::uint32_t>(upper[i]);
            const std::int32_t selector = x[i] < 0.0 ? static_cast<std::int32_t>(flipped) : upper[i];
            selector_0[i] = selector == 0 ? -1 : 0;
            selector_1[i] = selector == 1 ? -1 : 0;
        }
        out = normal_tail(x, selector_0, selector_1);
    }

    // ---- arrays ---------------------------------------------------------------

    template <class T>
    static T load(const void* base, std::ptrdiff_t stride, std::size_t i)
    {
        T value;
        std::memcpy(&value, static_cast<const char*>(base) + static_cast<std::ptrdiff_t>(i) * stride, sizeof value);
        return value;
    }

    static void store(void* base, std::ptrdiff_t stride, std::size_t i, double value)
    {
        std::memcpy(static_cast<char*>(base) + static_cast<std::ptrdiff_t>(i) * stride, &value, sizeof value);
    }

    // Blocks of W cases; the last, shorter block is filled up with a case of
    // the general path, whose result is dropped.
    static void bivnor_array(std::size_t n, const double* h, std::ptrdiff_t hs, const double* k, std::ptrdiff_t ks,
                             const double* r, std::ptrdiff_t rs, double* out, std::ptrdiff_t os)
    {
        for (std::size_t start = 0; start < n; start += W) {
            const std::size_t count = n - start < W ? n - start : W;
            V hv = splat(1.0), kv = splat(2.0), rv = splat(0.3), result;
            for (std::size_t i = 0; i < count; ++i) {
                hv[i] = load<double>(h, hs, start + i);
                kv[i] = load<double>(k, ks, start + i);
                rv[i] = load<double>(r, rs, start + i);
            }
            bivnor(hv, kv, rv, result);
            for (std::size_t i = 0; i < count; ++i) {
                store(out, os, start + i, result[i]);
            }
        }
    }

    static void alnorm_array(std::size_t n, const double* x, std::ptrdiff_t xs, const std::int32_t* upper,
                             std::ptrdiff_t us, double* out, std::ptrdiff_t os)
    {
        for (std::size_t start = 0; start < n; start += W) {
            const std::size_t count = n - start < W ? n - start : W;
            V xv = splat(1.0), result;
            std::int32_t selectors[W] = {};
            for (std::size_t i = 0; i < count; ++i) {
                xv[i] = load<double>(x, xs, start + i);
                selectors[i] = load<std::int32_t>(upper, us, start + i);
            }
            alnorm(xv, selectors, result);
            for (std::size_t i = 0; i < count; ++i) {
                store(out, os, start + i, result[i]);
            }
        }
    }
};

}  // namespace
}  // namespace quorvanta::batch

#endif
