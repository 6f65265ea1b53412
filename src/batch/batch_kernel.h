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
// (their table rows gathered lane by lane).  What differs is only how a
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

template <int W>
struct Kernel {
    typedef typename quorvanta::lanes::Width<W>::Vector V;
    typedef typename quorvanta::lanes::Width<W>::Mask M;

    // The helpers of lanes.h (internal to each file, so compiled for the
    // kernel's instruction set), for the kernel's own types.
    static V splat(double x) { return quorvanta::lanes::splat<V>(x); }
    static V select(M m, V a, V b) { return quorvanta::lanes::select(m, a, b); }
    static V magnitude(V x) { return quorvanta::lanes::magnitude(x); }
    static bool any(M m) { return quorvanta::lanes::any(m); }
    static M bits(V x) { return (M)x; }
    static V from_bits(M m) { return (V)m; }
    static M all_set() { return (M)(splat(0.0) == splat(0.0)); }

    // The double-double steps of extended_arithmetic.h on vectors, the same
    // operations lane by lane.
    struct Pair {
        V hi, lo;
    };

    static Pair fast_two_sum(V a, V b)
    {
        const V s = a + b;
        const V e = b - (s - a);
        return {s, e};
    }

    static Pair two_sum(V a, V b)
    {
        const V s = a + b;
        const V bb = s - a;
        const V e = (a - (s - bb)) + (b - bb);
        return {s, e};
    }

    // round_if_decided of extended_arithmetic.h in every lane: hi + lo,
    // within +-error, is hi rounded when the interval lies strictly between
    // the midpoints around hi (hi a positive normal number).
    static M decided(V hi, V lo, V error)
    {
        const M b = bits(hi);
        const M exponent_bits = b & (M)splat(__builtin_bit_cast(double, 0x7FF0000000000000ull));
        const M unit = (M)splat(__builtin_bit_cast(double, 0x0010000000000000ull));
        const V half_above = from_bits(exponent_bits - unit * 53);
        const M power = (M)((b & (M)splat(__builtin_bit_cast(double, 0x000FFFFFFFFFFFFFull))) == 0);
        const V half_below = select(power, from_bits(exponent_bits - unit * 54), half_above);
        return (M)(lo + error < half_above) & (M)(lo - error > -half_below);
    }

    // Columns m and m + 1 of W rows of doubles, row i for lane i: first[i]
    // is row i's double m, second[i] its double m + 1.  Each row is read as
    // 16-byte pairs, which the lanes then interleave.
    typedef double Two __attribute__((vector_size(16)));

    static Two two_at(const void* row, int m)
    {
        Two x;
        std::memcpy(&x, static_cast<const char*>(row) + m * static_cast<int>(sizeof(double)), sizeof x);
        return x;
    }

    static void columns(const void* const (&rows)[W], int m, V& first, V& second)
    {
        if constexpr (W == 2) {
            const Two a = two_at(rows[0], m);
            const Two b = two_at(rows[1], m);
            first = __builtin_shufflevector(a, b, 0, 2);
            second = __builtin_shufflevector(a, b, 1, 3);
        } else {
            static_assert(W == 4, "lanes of two or four doubles");
            const V x = __builtin_shufflevector(two_at(rows[0], m), two_at(rows[2], m), 0, 1, 2, 3);
            const V y = __builtin_shufflevector(two_at(rows[1], m), two_at(rows[3], m), 0, 1, 2, 3);
            first = __builtin_shufflevector(x, y, 0, 4, 2, 6);
            second = __builtin_shufflevector(x, y, 1, 5, 3, 7);
        }
    }

    // ---- exp --------------------------------------------------------------

    // exp(x) for x in [-700, 0], lane by lane, as quorvanta::portable::exp.
    static V exp(V x)
    {
        const V shifter = splat(0x1.8p52);
        const V shifted = x * splat(inverse_ln2_64) + shifter;
        const V nd = shifted - shifter;
        // The bits of shifted are those of 1.5 * 2^52 plus n.  j = n mod 64
        // picks the table rows; 2^q, q = (n - j)/64, has the exponent field
        // q + 1023, which ((n - j) << 46) + (1023 << 52) forms in the 64-bit
        // lanes (the shift pushes the bits of 1.5 * 2^52 out).
        const M n_bits = bits(shifted);
        const M exponent_one = (M)splat(__builtin_bit_cast(double, 0x3FF0000000000000ull));
        const M above_j = (M)splat(__builtin_bit_cast(double, ~63ull));
        const V scale = from_bits(((n_bits & above_j) << 46) + exponent_one);
        const void* rows[W];
        const void* splits[W];
        for (int i = 0; i < W; ++i) {
            const auto j = static_cast<std::size_t>(n_bits[i] & 63);
            rows[i] = &exp2_j64[j];
            splits[i] = &exp2_j64_split[j];
        }
        V t_hi, t_lo, t_high, t_low;
        columns(rows, 0, t_hi, t_lo);
        columns(splits, 0, t_high, t_low);
        const V r1 = x - nd * splat(ln2_64_1);
        const V r2 = nd * splat(ln2_64_2);
        const Pair r = two_sum(r1, -r2);
        const V rh = r.hi;
        const V rl = r.lo - nd * splat(ln2_64_3);

        const V rh2 = rh * rh;
        const V rh4 = rh2 * rh2;
        const V c01 = splat(0.5) + rh * splat(0x1.5555555555555p-3);
        const V c23 = splat(0x1.5555555555555p-5) + rh * splat(0x1.1111111111111p-7);
        const V c45 = splat(0x1.6c16c16c16c17p-10) + rh * splat(0x1.a01a01a01a01ap-13);
        const V c67 = splat(0x1.a01a01a01a01ap-16) + rh * splat(0x1.71de3a556c734p-19);
        const V tail = rh2 * ((c01 + rh2 * c23) + rh4 * (c45 + rh2 * c67));
        const Pair p = fast_two_sum(rh, tail);
        const V p_lo = p.lo + (rl + rh * rl);

        const V p_head = from_bits(bits(p.hi) & (M)splat(__builtin_bit_cast(double, 0xFFFFFFFFF8000000ull)));
        const V p_rest = (p.hi - p_head) + p_lo;
        const Pair y0 = fast_two_sum(t_hi, t_high * p_head);
        const V y_lo = y0.lo + (t_low * p_head + (t_hi * p_rest + t_lo * (splat(1.0) + p.hi)));
        const Pair y = fast_two_sum(y0.hi, y_lo);

        // Above -2^-54 the result is 1, which the one-case function gives.
        const M in_range = (M)(x >= splat(-700.0)) & (M)(x <= splat(-0x1p-54));
        const M fine = decided(y.hi, y.lo, y.hi * splat(0x1p-63)) & in_range;
        V result = y.hi * scale;
        const M rest = ~fine;
        if (any(rest)) {
            for (int i = 0; i < W; ++i) {
                if (rest[i]) {
                    result[i] = quorvanta::portable::exp(x[i]);
                }
            }
        }
        return result;
    }

    // ---- atan -------------------------------------------------------------

    static Pair two_prod(V a, V b)
    {
        const V split = splat(134217729.0);
        const V ca = split * a;
        const V a_hi = ca - (ca - a);
        const V a_lo = a - a_hi;
        const V cb = split * b;
        const V b_hi = cb - (cb - b);
        const V b_lo = b - b_hi;
        const V p = a * b;
        const V e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
        return {p, e};
    }

    // The table point nearest to u (0 <= u <= 1) as j of j/64: (trunc(128
    // u) + 1) >> 1, lane by lane.
    typedef typename quorvanta::lanes::Width<W>::Index Index;

    static Index table_index(V u)
    {
        return (__builtin_convertvector(u * splat(128.0), Index) + 1) >> 1;
    }

    // atan u for 15/128 <= u <= 1 in the lanes of near, from the Taylor
    // polynomial about the nearest j/64 (arctangent.cpp's
    // atan_near_table_point); fine marks the lanes it decided.
    static V atan_near_table_point(V u, M near, M& fine)
    {
        const V un = select(near, u, splat(0.125));
        const Index j = table_index(un);
        const V c = __builtin_convertvector(j, V) * splat(0x1p-6);
        const void* rows[W];
        const void* pairs[W];
        for (int i = 0; i < W; ++i) {
            rows[i] = &atan_taylor_j64[j[i]];
            pairs[i] = &atan_j64[j[i]];
        }
        static_assert(sizeof(AtanRow) == 13 * sizeof(double), "a row of the atan table is 13 doubles");
        V f1_hi, f1_lo, f1_split_high, f1_split_low, f[9], a_hi, a_lo, unused;
        columns(rows, 0, f1_hi, f1_lo);
        columns(rows, 2, f1_split_high, f1_split_low);
        for (int m = 0; m < 8; m += 2) {
            columns(rows, 4 + m, f[m], f[m + 1]);
        }
        columns(rows, 11, unused, f[8]);  // the thirteenth double, read as the pair that ends the row
        columns(pairs, 0, a_hi, a_lo);
        const V d = un - c;
        const V split = splat(134217729.0) * d;
        const V d_high = split - (split - d);
        const V d_low = d - d_high;
        const V p = f1_hi * d;
        const V e = ((f1_split_high * d_high - p) + f1_split_high * d_low + f1_split_low * d_high) + f1_split_low * d_low;
        const V d2 = d * d;
        const V d4 = d2 * d2;
        const V q01 = f[0] + d * f[1];
        const V q23 = f[2] + d * f[3];
        const V q45 = f[4] + d * f[5];
        const V q67 = f[6] + d * f[7];
        const V q = (q01 + d2 * q23) + d4 * ((q45 + d2 * q67) + d4 * f[8]);
        const Pair head = fast_two_sum(a_hi, p);
        const V low = head.lo + (a_lo + (e + (f1_lo * d + d2 * q)));
        const Pair y = fast_two_sum(head.hi, low);
        fine = decided(y.hi, y.lo, y.hi * splat(0x1p-63)) & near;
        return y.hi;
    }

    // atan u for 2^-27 <= u < 15/128 in the lanes of low: the reduction
    // t = (u - c)/(1 + u c) about c = j/64 (j from 0 to 7) in double-double
    // and the series of atan t (arctangent.cpp's second fast path, without
    // the inversion that |x| > 1 needs); fine marks the lanes it decided.
    static V atan_reduced(V u, M low, M& fine)
    {
        const V vh = select(low, u, splat(0.0625));
        const V vl = splat(0.0);
        const Index j = table_index(vh);
        const V c = __builtin_convertvector(j, V) * splat(0x1p-6);
        const M reduced = (M)(c > splat(0.0));
        const void* pairs[W];
        for (int i = 0; i < W; ++i) {
            pairs[i] = &atan_j64[j[i]];
        }
        V a_hi, a_lo;
        columns(pairs, 0, a_hi, a_lo);
        V th = vh;
        V tl = vl;
        if (any(reduced)) {
            const Pair numerator = two_sum(vh - c, vl);
            const Pair vc = two_prod(vh, c);
            const Pair one_plus = fast_two_sum(splat(1.0), vc.hi);
            const V den_hi = one_plus.hi;
            const V den_lo = one_plus.lo + (vc.lo + vl * c);
            const V quotient = numerator.hi / den_hi;
            const Pair back = two_prod(quotient, den_hi);
            const V remainder = (((numerator.hi - back.hi) - back.lo) + numerator.lo) - quotient * den_lo;
            th = select(reduced, quotient, th);
            tl = select(reduced, remainder / den_hi, tl);
        }
        const V z = th * th;
        const V z2 = z * z;
        const V c01 = splat(-0x1.5555555555555p-2) + z * splat(0x1.999999999999ap-3);
        const V c23 = splat(-0x1.2492492492492p-3) + z * splat(0x1.c71c71c71c71cp-4);
        const V p = z * ((c01 + z2 * c23) + (z2 * z2) * splat(-0x1.745d1745d1746p-4));
        V hi = th;
        V lo = (tl - z * tl) + th * p;
        const Pair s = fast_two_sum(a_hi, hi);
        hi = select(reduced, s.hi, hi);
        lo = select(reduced, s.lo + (a_lo + lo), lo);
        const Pair y = fast_two_sum(hi, lo);
        fine = decided(y.hi, y.lo, y.hi * splat(0x1p-64)) & low;
        return y.hi;
    }

    // atan(x) for any x, lane by lane, as quorvanta::portable::atan: the
    // lanes run its fast paths for 2^-27 <= |x| <= 1 (the slopes of the T
    // series) and pass x itself below; other lanes, and those the rounding
    // test leaves undecided, get the one-case function.
    static V atan(V x)
    {
        const V u = magnitude(x);
        const M tiny = (M)(u < splat(0x1p-27));
        const M near = (M)(u <= splat(1.0)) & (M)(u >= splat(0.1171875));
        const M low = ~near & ~tiny & (M)(u < splat(0.1171875));
        M near_fine = {}, low_fine = {};
        V magnitude_result = u;
        if (any(near)) {
            magnitude_result = select(near, atan_near_table_point(u, near, near_fine), magnitude_result);
        }
        if (any(low)) {
            magnitude_result = select(low, atan_reduced(u, low, low_fine), magnitude_result);
        }
        const M sign = bits(x) & (M)splat(-0.0);
        V result = select(tiny, x, from_bits(bits(magnitude_result) | sign));
        const M rest = ~(near_fine | low_fine | tiny);
        if (any(rest)) {
            for (int i = 0; i < W; ++i) {
                if (rest[i]) {
                    result[i] = quorvanta::portable::atan(x[i]);
                }
            }
        }
        return result;
    }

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
