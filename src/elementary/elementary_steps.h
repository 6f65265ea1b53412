// The arithmetic of exp's and atan's fast paths, written once over a lane
// type T: a double, or a vector of doubles (lanes.h), whose +, -, * and /
// are the double's operations lane by lane, a scalar operand standing for
// itself in every lane.  The one-case functions (exponential.cpp,
// arctangent.cpp) and the batch kernel's lanes (lane_elementary.h) both
// call these steps, so every lane gets the bits of the one-case call.
//
// What differs stays with the caller: the one-case code reads its table row
// and branches on the rounding test and the argument's range; the lanes
// gather W rows, select by masks and hand undecided lanes to the one-case
// function.  The error analyses are those of the two files above.
//
// Included after math_tables.inc, inside the includer's namespace, whose
// constants the steps read.  Everything here has internal linkage there,
// so that each file that includes it (batch_avx2.cpp among them) compiles
// it for its own instruction set.
namespace steps {

template <class T>
struct Pair {
    T hi;
    T lo;
};

// a + b = s + e exactly, for |a| >= |b| (or a = 0).
template <class T>
inline Pair<T> fast_two_sum(T a, T b)
{
    const T s = a + b;
    const T e = b - (s - a);
    return {s, e};
}

// a + b = s + e exactly, in any order of magnitude.
template <class T>
inline Pair<T> two_sum(T a, T b)
{
    const T s = a + b;
    const T bb = s - a;
    const T e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a * b = p + e exactly (Dekker's split by 2^27 + 1).
template <class T>
inline Pair<T> two_prod(T a, T b)
{
    const T ca = 134217729.0 * a;
    const T a_hi = ca - (ca - a);
    const T a_lo = a - a_hi;
    const T cb = 134217729.0 * b;
    const T b_hi = cb - (cb - b);
    const T b_lo = b - b_hi;
    const T p = a * b;
    const T e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
    return {p, e};
}

// x cut to its 26 leading significant bits, by its bits.
inline double leading_26_bits(double x)
{
    return quorvanta::extended::from_bits(quorvanta::extended::bits_of(x) & 0xFFFFFFFFF8000000u);
}

template <class V>
inline V leading_26_bits(V x)
{
    using M = quorvanta::lanes::MaskOf<V>;
    return (V)((M)x & (M)quorvanta::lanes::splat<V>(__builtin_bit_cast(double, 0xFFFFFFFFF8000000ull)));
}

// ---- exp ----------------------------------------------------------------------

// 64x/ln2 plus the shifter 1.5 * 2^52: the sum's low bits hold n, the
// integer nearest to 64x/ln2, and the sum minus the shifter is n exactly.
template <class T>
inline T exp_shifted(T x)
{
    return x * inverse_ln2_64 + 0x1.8p52;
}

// The reduction in lanes (V a vector of doubles): n as the double nd, the
// bits of the shifted sum, whose low six hold j = n mod 64 (the table
// rows), and 2^q, q = (n - j)/64, whose exponent field q + 1023 is
// ((n - j) << 46) + (1023 << 52) in the 64-bit lanes (the shift pushes the
// bits of 1.5 * 2^52 out).
template <class V>
struct LaneReduction {
    V nd;
    quorvanta::lanes::MaskOf<V> n_bits;
    V scale;
};

template <class V>
inline LaneReduction<V> exp_reduction(V x)
{
    using M = quorvanta::lanes::MaskOf<V>;
    const V shifted = exp_shifted(x);
    const M n_bits = (M)shifted;
    const M above_j = (M)quorvanta::lanes::splat<V>(__builtin_bit_cast(double, ~63ull));
    const M exponent_one = (M)quorvanta::lanes::splat<V>(1.0);
    return {shifted - quorvanta::lanes::splat<V>(0x1.8p52), n_bits, (V)(((n_bits & above_j) << 46) + exponent_one)};
}

// exp(x) / 2^q = hi + lo within 2^-66.5 (2^-64.4 in a directed rounding
// mode), given n as the double nd, n = 64q + j, and the table row of j:
// 2^(j/64) = t_hi + t_lo, t_hi split as t_high + t_low.
template <class T>
inline Pair<T> exp_fast(T x, T nd, T t_hi, T t_lo, T t_high, T t_low)
{
    // r = rh + rl.
    const T r1 = x - nd * ln2_64_1;
    const T r2 = nd * ln2_64_2;
    const Pair<T> r = two_sum(r1, -r2);
    const T rh = r.hi;
    const T rl = r.lo - nd * ln2_64_3;

    // exp(r) - 1 = p_hi + p_lo = rh + rh^2 P(rh) + rl (1 + rh), with the
    // tail rh^2 P(rh) as one double.
    // P(rh) = 1/2 + rh/6 + ... + rh^7/9!, by Estrin's scheme, whose
    // parallel halves keep the latency short.
    const T rh2 = rh * rh;
    const T rh4 = rh2 * rh2;
    const T c01 = 0.5 + rh * 0x1.5555555555555p-3;
    const T c23 = 0x1.5555555555555p-5 + rh * 0x1.1111111111111p-7;
    const T c45 = 0x1.6c16c16c16c17p-10 + rh * 0x1.a01a01a01a01ap-13;
    const T c67 = 0x1.a01a01a01a01ap-16 + rh * 0x1.71de3a556c734p-19;
    const T tail = rh2 * ((c01 + rh2 * c23) + rh4 * (c45 + rh2 * c67));
    const Pair<T> p = fast_two_sum(rh, tail);
    const T p_lo = p.lo + (rl + rh * rl);

    // 2^(j/64) (1 + p): with p_hi cut to 26 significant bits, its products
    // with the two halves of the table value (26 and 27 bits) are exact.
    const T p_head = leading_26_bits(p.hi);
    const T p_rest = (p.hi - p_head) + p_lo;
    const Pair<T> y0 = fast_two_sum(t_hi, t_high * p_head);
    const T y_lo = y0.lo + (t_low * p_head + (t_hi * p_rest + t_lo * (1.0 + p.hi)));
    return fast_two_sum(y0.hi, y_lo);
}

// ---- atan ---------------------------------------------------------------------

// atan u = hi + lo for 15/128 <= u <= 1 from the Taylor polynomial about
// c = j/64, d = u - c (exact), with the row of j: f1 = f1_hi + f1_lo,
// f1_hi split as f1_split_high + f1_split_low, the coefficients f of
// Q(d) = f2 + f3 d + ... + f10 d^8, and atan c = a_hi + a_lo:
//   atan u = atan c + f1 d + d^2 Q(d),
// f1_hi d formed exactly; within 2^-65.4 relative (2^-64.4 in a directed
// rounding mode).
template <class T>
inline Pair<T> atan_taylor(T d, T f1_hi, T f1_lo, T f1_split_high, T f1_split_low, const T (&f)[9], T a_hi, T a_lo)
{
    // f1_hi d = p + e exactly (Dekker, with f1_hi split in the table).
    const T split = 134217729.0 * d;
    const T d_high = split - (split - d);
    const T d_low = d - d_high;
    const T p = f1_hi * d;
    const T e = ((f1_split_high * d_high - p) + f1_split_high * d_low + f1_split_low * d_high) + f1_split_low * d_low;

    // Q(d) by Estrin's scheme.
    const T d2 = d * d;
    const T d4 = d2 * d2;
    const T q01 = f[0] + d * f[1];
    const T q23 = f[2] + d * f[3];
    const T q45 = f[4] + d * f[5];
    const T q67 = f[6] + d * f[7];
    const T q = (q01 + d2 * q23) + d4 * ((q45 + d2 * q67) + d4 * f[8]);

    const Pair<T> head = fast_two_sum(a_hi, p);
    const T low = head.lo + (a_lo + (e + (f1_lo * d + d2 * q)));
    return fast_two_sum(head.hi, low);
}

// t = th + tl = (v - c) / (1 + v c) for v = vh + vl and c = j/64 with
// j >= 1 (vh - c exact by Sterbenz's lemma), in double-double: within
// 2^-100.
template <class T>
inline Pair<T> atan_reduction(T vh, T vl, T c)
{
    const Pair<T> numerator = two_sum(vh - c, vl);
    const Pair<T> vc = two_prod(vh, c);
    const Pair<T> one_plus = fast_two_sum(T{} + 1.0, vc.hi);
    const T den_hi = one_plus.hi;
    const T den_lo = one_plus.lo + (vc.lo + vl * c);
    const T th = numerator.hi / den_hi;
    const Pair<T> back = two_prod(th, den_hi);
    const T remainder = (((numerator.hi - back.hi) - back.lo) + numerator.lo) - th * den_lo;
    return {th, remainder / den_hi};
}

// atan t = th + (tl - th^2 tl + th^3 P(th^2)) for |t| <= 1/128, the series
// to t^11/11, as an unnormalized pair (hi = th).
// P by Estrin's scheme: -1/3 + z/5 - z^2/7 + z^3/9 - z^4/11.
template <class T>
inline Pair<T> atan_series(T th, T tl)
{
    const T z = th * th;
    const T z2 = z * z;
    const T c01 = -0x1.5555555555555p-2 + z * 0x1.999999999999ap-3;
    const T c23 = -0x1.2492492492492p-3 + z * 0x1.c71c71c71c71cp-4;
    const T p = z * ((c01 + z2 * c23) + (z2 * z2) * -0x1.745d1745d1746p-4);
    return {th, (tl - z * tl) + th * p};
}

// atan c + atan t, atan c = a_hi + a_lo from the table.
template <class T>
inline Pair<T> atan_plus_table(Pair<T> t, T a_hi, T a_lo)
{
    const Pair<T> s = fast_two_sum(a_hi, t.hi);
    return {s.hi, s.lo + (a_lo + t.lo)};
}

}  // namespace steps
