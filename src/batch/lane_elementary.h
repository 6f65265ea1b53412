// exp and atan in lanes, for the batch kernel (batch_kernel.h): the fast
// paths of quorvanta::portable::exp and atan lane by lane, their table
// rows gathered, with the rounding test in every lane; a lane the test
// leaves undecided, or whose argument is outside the fast path's range,
// gets the one-case function.  Included by batch_kernel.h inside its
// namespace, after math_tables.inc.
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
};
