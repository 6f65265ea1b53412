// exp and atan in lanes, for the batch kernel (batch_kernel.h): the fast
// paths of quorvanta::portable::exp and atan lane by lane, by the same
// steps (elementary_steps.h), their table rows gathered, with the rounding
// test in every lane; a lane the test leaves undecided, or whose argument
// is outside the fast path's range, gets the one-case function.  Included
// by batch_kernel.h inside its namespace, after math_tables.inc and
// elementary_steps.h.
template <int W>
struct LaneElementary {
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

    // The double-double steps of elementary_steps.h on vectors.
    typedef steps::Pair<V> Pair;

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
        const steps::LaneReduction<V> reduction = steps::exp_reduction(x);
        const V nd = reduction.nd;
        const M n_bits = reduction.n_bits;
        const V scale = reduction.scale;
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
        const Pair y = steps::exp_fast(x, nd, t_hi, t_lo, t_high, t_low);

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
        const Pair y = steps::atan_taylor(un - c, f1_hi, f1_lo, f1_split_high, f1_split_low, f, a_hi, a_lo);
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
        Pair t{vh, vl};
        if (any(reduced)) {
            const Pair r = steps::atan_reduction(vh, vl, c);
            t = {select(reduced, r.hi, t.hi), select(reduced, r.lo, t.lo)};
        }
        Pair sum = steps::atan_series(t.hi, t.lo);
        const Pair with_table = steps::atan_plus_table(sum, a_hi, a_lo);
        sum = {select(reduced, with_table.hi, sum.hi), select(reduced, with_table.lo, sum.lo)};
        const Pair y = steps::fast_two_sum(sum.hi, sum.lo);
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
};
