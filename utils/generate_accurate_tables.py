#!/usr/bin/python3
"""Writes src/accurate/accurate_tables.inc, the tables of the accurate
family's fast paths, computed with MPFR (python3-gmpy2):

- the logarithm's 256 reduction constants: c (12 significant bits, so that
  m * c splits into exact products) and -log(c) as a double-double;
- the Mills-ratio function F(z) = exp(z^2/2) Q(z) as Taylor polynomials on
  368 intervals of [0, 40): four leading coefficients as double-doubles,
  the rest as doubles, the degree chosen per interval so that the omitted
  terms stay below 2^-80 of F and the double part's roundings below 2^-71;
- Q(z) itself as Taylor polynomials on 544 intervals of [0, 8.5) (64ths),
  its four leading coefficients as double-doubles, with the bound on its
  evaluation checked on every interval.

F satisfies F'(z) = z F(z) - 1/sqrt(2 pi), so its Taylor coefficients at z0
follow f1 = z0 f0 - 1/sqrt(2 pi), (n+1) f(n+1) = z0 f(n) + f(n-1), from
f0 = F(z0); the recursion amplifies f0's error by up to exp(z0^2/2), which
the working precision of 2,400 bits absorbs.

usage: utils/generate_accurate_tables.py > src/accurate/accurate_tables.inc
"""
import sys

import gmpy2
from gmpy2 import mpfr

from generate_math_tables import dd, round_bits, to_double

gmpy2.get_context().precision = 2400

LOG_ENTRIES = 256
LOG_SHIFT_FROM = 106  # from m = 1 + 106/256 = 1.4140625 on, m/2 and e + 1
DOUBLE_DOUBLE_TERMS = 4


def log_table(w):
    w("// The logarithm's reduction: for m in [1 + i/256, 1 + (i+1)/256) (halved")
    w("// from i = %d on), c with 12 significant bits near 1/m, and -log(c)." % LOG_SHIFT_FROM)
    w("struct LogEntry {")
    w("    double c;")
    w("    double minus_log_hi;")
    w("    double minus_log_lo;")
    w("};")
    w("constexpr int log_shift_from = %d;" % LOG_SHIFT_FROM)
    w("const LogEntry log_table[%d] = {" % LOG_ENTRIES)
    worst = mpfr(0)
    for i in range(LOG_ENTRIES):
        low = 1 + mpfr(i) / LOG_ENTRIES
        high = 1 + mpfr(i + 1) / LOG_ENTRIES
        if i >= LOG_SHIFT_FROM:
            low, high = low / 2, high / 2
        if i == 0 or i == LOG_ENTRIES - 1:
            c = 1.0  # no reduction next to 1: r = m - 1 exactly, log c = 0
        else:
            c = round_bits(2 / (low + high), 12)
        r_bound = max(abs(low * c - 1), abs(high * c - 1))
        worst = max(worst, r_bound if i != 0 else mpfr(0))
        hi, lo = dd(-gmpy2.log(mpfr(c)))
        w("    {%s, %s, %s},  // |r| < %.4g" % (c.hex(), hi.hex(), lo.hex(), float(r_bound)))
    w("};")
    sys.stderr.write("log: largest |r| apart from the first interval %.6g (2^%.2f)\n"
                     % (float(worst), float(gmpy2.log2(worst))))


# [0, 8) in 32nds (the first around 0), [8, 16) in eighths, [16, 40) in halves.
REGIONS = ((0, 8, 32), (8, 16, 8), (16, 40, 2))


def intervals():
    """(z0, half width, low, high) of the intervals of F's table."""
    out = []
    for start, end, per_unit in REGIONS:
        for k in range((end - start) * per_unit):
            low = start + mpfr(k) / per_unit
            high = start + mpfr(k + 1) / per_unit
            z0 = mpfr(0) if low == 0 else (low + high) / 2
            out.append((z0, max(high - z0, z0 - low), low, high))
    return out


def mills_function(z):
    return gmpy2.exp(z * z / 2) * gmpy2.erfc(z / gmpy2.sqrt(mpfr(2))) / 2


def taylor(z0, count):
    c = 1 / gmpy2.sqrt(2 * gmpy2.const_pi())
    f = [mills_function(z0)]
    f.append(z0 * f[0] - c)
    for n in range(1, count):
        f.append((z0 * f[n] + f[n - 1]) / (n + 1))
    return f


def mills_table(w):
    rows = []
    worst_tail = worst_double = mpfr(0)
    longest = 0
    for z0, h, low, high in intervals():
        f = taylor(z0, 60)
        smallest = mills_function(high)  # F decreases
        degree = DOUBLE_DOUBLE_TERMS
        while sum(abs(f[k]) * h ** k for k in range(degree + 1, 60)) > smallest * mpfr(2) ** -80:
            degree += 1
        tail = sum(abs(f[k]) * h ** k for k in range(degree + 1, 60)) / smallest
        # The double part: its coefficients' roundings and Horner's, each at
        # most a unit of 2^-53 of the part's size, (degree - 3) + 1 of them.
        part = sum(abs(f[k]) * h ** k for k in range(DOUBLE_DOUBLE_TERMS, degree + 1))
        double_error = (degree - DOUBLE_DOUBLE_TERMS + 2) * mpfr(2) ** -53 * part / smallest
        assert double_error < mpfr(2) ** -71, (float(z0), float(gmpy2.log2(double_error)))
        worst_tail = max(worst_tail, tail)
        worst_double = max(worst_double, double_error)
        longest = max(longest, degree)
        rows.append((z0, degree, f))
    w("")
    w("// F(z) = exp(z^2/2) Q(z) = sum of f[k] (z - z0)^k on %d intervals: [0, 8) in" % len(rows))
    w("// 32nds (the first around 0), [8, 16) in eighths, [16, 40) in halves.  The")
    w("// first %d coefficients are double-doubles, the rest doubles." % DOUBLE_DOUBLE_TERMS)
    w("constexpr int mills_terms = %d;" % (longest + 1))
    w("struct MillsPolynomial {")
    w("    double z0;")
    w("    int degree;")
    w("    double head_hi[%d];" % DOUBLE_DOUBLE_TERMS)
    w("    double head_lo[%d];" % DOUBLE_DOUBLE_TERMS)
    w("    double tail[mills_terms - %d];" % DOUBLE_DOUBLE_TERMS)
    w("};")
    w("const MillsPolynomial mills_table[%d] = {" % len(rows))
    for z0, degree, f in rows:
        heads = [dd(f[k]) for k in range(DOUBLE_DOUBLE_TERMS)]
        tails = [to_double(f[k]).hex() for k in range(DOUBLE_DOUBLE_TERMS, degree + 1)]
        tails += ["0.0"] * (longest + 1 - (degree + 1))
        w("    {%s, %d," % (to_double(z0).hex(), degree))
        w("     {%s}," % ", ".join(h.hex() for h, _ in heads))
        w("     {%s}," % ", ".join(l.hex() for _, l in heads))
        w("     {%s}}," % ", ".join(tails))
    w("};")
    sys.stderr.write("mills: %d intervals, degrees up to %d, omitted terms below 2^%.1f of F, "
                     "the double part's roundings below 2^%.1f\n"
                     % (len(rows), longest, float(gmpy2.log2(worst_tail)), float(gmpy2.log2(worst_double))))


# Q itself on [0, 8.5) in 64ths (the first around 0), where it needs no
# exponential: its Taylor coefficients at z0 are q0 = Q(z0) and, from Q' =
# -phi and phi's derivatives, q_k = (-1)^k He_(k-1)(z0) phi(z0) / k!.
Q_END = mpfr(17) / 2
Q_PER_UNIT = 64
Q_DOUBLE_DOUBLE_TERMS = 4


def q_coefficients(z0, count):
    phi = gmpy2.exp(-z0 * z0 / 2) / gmpy2.sqrt(2 * gmpy2.const_pi())
    q = [gmpy2.erfc(z0 / gmpy2.sqrt(mpfr(2))) / 2]
    he_before, he = mpfr(0), mpfr(1)  # He_(k-2), He_(k-1)
    factorial = mpfr(1)
    for k in range(1, count):
        factorial *= k
        q.append((-1) ** k * he * phi / factorial)
        he_before, he = he, z0 * he - (k - 1) * he_before
    return q


def q_table(w):
    """Q's polynomials and the bound on the error of their evaluation."""
    rows = []
    worst_error = worst_tail = mpfr(0)
    longest = 0
    count = int(Q_END * Q_PER_UNIT)
    for k in range(count):
        low, high = mpfr(k) / Q_PER_UNIT, mpfr(k + 1) / Q_PER_UNIT
        z0 = mpfr(0) if k == 0 else (low + high) / 2
        h = max(high - z0, z0 - low)
        q = q_coefficients(z0, 60)
        smallest = q_coefficients(high, 1)[0]  # Q decreases
        size = [abs(q[j]) * h ** j for j in range(60)]
        degree = Q_DOUBLE_DOUBLE_TERMS
        while sum(size[degree + 1:]) > smallest * mpfr(2) ** -80:
            degree += 1
        # The evaluation (upper_tail_near): q0 + q1 t + t^2 (q2 + q3 t +
        # t^2 D), q1 t and q3 t exact products, t^2 exact, D = q4 + q5 t +
        # ... in doubles by Estrin's scheme.  D's coefficients' roundings,
        # the scheme's (at most 10 on any path, the powers of t included),
        # t^2 D, its sum with the small parts and the low part of t^2
        # left out of it: 14 roundings of 2^-53 of the double part's size.
        # The low parts' products and sums: 16 units of 2^-106 of the
        # leading terms.  The sums of the leading parts are exact where
        # each is below the one before it, checked here.
        tail = sum(size[degree + 1:])
        double_part = sum(size[Q_DOUBLE_DOUBLE_TERMS:degree + 1])
        leading = sum(size[:Q_DOUBLE_DOUBLE_TERMS])
        error = (tail + 14 * mpfr(2) ** -53 * double_part + 16 * mpfr(2) ** -106 * leading) / smallest
        assert size[1] < abs(q[0]) / 2 and sum(size[2:]) < abs(q[0]) / 4, float(z0)
        worst_error = max(worst_error, error)
        worst_tail = max(worst_tail, tail / smallest)
        longest = max(longest, degree)
        rows.append((z0, q))
    assert worst_error < mpfr(2) ** -69, float(gmpy2.log2(worst_error))
    terms = longest + 1 - Q_DOUBLE_DOUBLE_TERMS
    w("")
    w("// Q(z) = sum of q[k] (z - z0)^k on %d intervals of [0, %s) in %dths (the" % (count, float(Q_END), Q_PER_UNIT))
    w("// first around 0), to degree %d: the first %d coefficients as double-doubles," % (longest, Q_DOUBLE_DOUBLE_TERMS))
    w("// the rest as doubles.  Evaluated as upper_tail_near does, within 2^%.1f" % float(gmpy2.log2(worst_error)))
    w("// of Q (the omitted terms below 2^%.1f)." % float(gmpy2.log2(worst_tail)))
    w("constexpr double q_table_end = %s;" % float(Q_END))
    w("constexpr int q_table_per_unit = %d;" % Q_PER_UNIT)
    w("constexpr int q_tail_terms = %d;" % terms)
    w("struct TailPolynomial {")
    w("    double z0;")
    w("    double head_hi[%d];" % Q_DOUBLE_DOUBLE_TERMS)
    w("    double head_lo[%d];" % Q_DOUBLE_DOUBLE_TERMS)
    w("    double tail[q_tail_terms];")
    w("};")
    w("const TailPolynomial q_table[%d] = {" % len(rows))
    for z0, q in rows:
        heads = [dd(q[j]) for j in range(Q_DOUBLE_DOUBLE_TERMS)]
        tails = [to_double(q[j]).hex() for j in range(Q_DOUBLE_DOUBLE_TERMS, longest + 1)]
        w("    {%s," % to_double(z0).hex())
        w("     {%s}," % ", ".join(hh.hex() for hh, _ in heads))
        w("     {%s}," % ", ".join(ll.hex() for _, ll in heads))
        w("     {%s}}," % ", ".join(tails))
    w("};")
    sys.stderr.write("q: %d intervals, degree %d, evaluated within 2^%.1f of Q, omitted terms below 2^%.1f\n"
                     % (len(rows), longest, float(gmpy2.log2(worst_error)), float(gmpy2.log2(worst_tail))))


def main():
    out = []
    w = out.append
    w("// Tables of the accurate family's fast paths.  Generated by")
    w("// utils/generate_accurate_tables.py with MPFR; do not edit by hand.")
    w("")
    log_table(w)
    mills_table(w)
    q_table(w)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
