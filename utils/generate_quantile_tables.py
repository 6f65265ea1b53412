#!/usr/bin/python3
"""Writes src/accurate/quantile_tables.inc: the starting values of the
normal quantiles, polynomials in doubles whose relative error is below
2^-40, from which one Newton step in double-double decides the rounding.

Next to 1/2, x = Q^-1(1/2 - d) = d P(d^2) for 0 <= d <= 1/4: one
polynomial in d^2.  In the tail, x as a function of v = -2 log q for v in
[2, 2048), in 40 pieces: v's binary exponent and the two leading bits of
its mantissa pick the piece, [2^e (1 + j/4), 2^e (1 + (j + 1)/4)), and the
polynomial is in z = (v - centre) / half-width in [-1, 1].  Each is the
Chebyshev interpolant (at the first kind's nodes, mpmath at 300 bits),
rewritten in powers of its variable and rounded to doubles; its error is
measured on 200 points a piece in double Horner evaluation and printed.

usage: utils/generate_quantile_tables.py > src/accurate/quantile_tables.inc
"""
import multiprocessing
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate_quantile_reference as reference  # noqa: E402

CENTRAL_DEGREE = 10
TAIL_DEGREE = 9
PIECES = [(e, j) for e in range(1, 11) for j in range(4)]


def tail_quantile(v):
    return reference.quantile_from_log(-mp.mpf(v) / 2)


def central_ratio(d2):
    """Q^-1(1/2 - d) / d as a function of d^2."""
    if d2 == 0:
        return mp.sqrt(2 * mp.pi)
    d = mp.sqrt(d2)
    return reference.upper_quantile(mp.mpf(1) / 2 - d) / d


def interpolant(f, a, b, degree):
    """The coefficients, in powers of z = (u - centre) / half, of the
    Chebyshev interpolant of f on [a, b]."""
    n = degree + 1
    a, b = mp.mpf(a), mp.mpf(b)
    centre, half = (a + b) / 2, (b - a) / 2
    zs = [mp.cos(mp.pi * (k + mp.mpf(1) / 2) / n) for k in range(n)]
    values = [f(centre + half * z) for z in zs]
    # Chebyshev coefficients c_j = (2/n) sum f(z_k) T_j(z_k)
    c = [2 * mp.fsum(values[k] * mp.chebyt(j, zs[k]) for k in range(n)) / n for j in range(n)]
    c[0] /= 2
    # T_j in powers of z
    powers = [mp.mpf(0)] * n
    for j in range(n):
        t = mp.taylor(lambda z: mp.chebyt(j, z), 0, j)
        for i, coefficient in enumerate(t):
            powers[i] += c[j] * coefficient
    return [float(p) for p in powers], float(centre), float(half)


def horner(coefficients, z):
    value = 0.0
    for c in reversed(coefficients):
        value = value * z + c
    return value


def tail_piece(piece):
    e, j = piece
    a = 2.0 ** e * (1 + j / 4)
    b = 2.0 ** e * (1 + (j + 1) / 4)
    coefficients, centre, half = interpolant(tail_quantile, a, b, TAIL_DEGREE)
    worst = 0
    for i in range(200):
        v = a + (b - a) * (i + 0.5) / 200
        exact = tail_quantile(v)
        got = horner(coefficients, (v - centre) / half)
        worst = max(worst, abs((got - exact) / exact))
    return coefficients, centre, half, worst


def central_piece():
    coefficients, centre, half = interpolant(central_ratio, 0, 1 / 16, CENTRAL_DEGREE)
    worst = 0
    for i in range(200):
        d = 0.25 * (i + 0.5) / 200
        exact = central_ratio(mp.mpf(d) ** 2) * d
        got = d * horner(coefficients, (d * d - centre) / half)
        worst = max(worst, abs((got - exact) / exact))
    return coefficients, centre, half, worst


def main():
    with multiprocessing.Pool() as pool:
        central = pool.apply_async(central_piece)
        tails = pool.map(tail_piece, PIECES)
        central = central.get()
    print("// The normal quantiles' starting values (utils/generate_quantile_tables.py):")
    print("// polynomials in doubles, each within the relative error noted, in")
    print("// powers of z = (u - centre) / half_width.")
    print("")
    print("struct QuantilePiece {")
    print("    double centre;")
    print("    double half_width;")
    print("    double coefficients[%d];" % (TAIL_DEGREE + 1))
    print("};")
    print("")
    coefficients, centre, half, worst = central
    print("// Q^-1(1/2 - d) = d P(d^2) for 0 <= d <= 1/4: 2^%.1f." % mp.log(worst, 2))
    print("constexpr double central_centre = %s;" % centre.hex())
    print("constexpr double central_half_width = %s;" % half.hex())
    print("constexpr double central_coefficients[%d] = {" % (CENTRAL_DEGREE + 1))
    for c in coefficients:
        print("    %s," % c.hex())
    print("};")
    print("")
    print("// Q^-1(q) as a function of v = -2 log q on [2^e (1 + j/4), 2^e (1 + (j + 1)/4)),")
    print("// e = 1 ... 10, j = 0 ... 3; the worst relative error of each after it.")
    print("constexpr int tail_first_exponent = 1;")
    print("constexpr int tail_pieces = %d;" % len(PIECES))
    print("constexpr QuantilePiece tail_rule[tail_pieces] = {")
    for (e, j), (coefficients, centre, half, worst) in zip(PIECES, tails):
        print("    {%s, %s, {%s}},  // 2^%.1f" % (centre.hex(), half.hex(), ", ".join(c.hex() for c in coefficients),
                                                  mp.log(worst, 2)))
    print("};")


if __name__ == "__main__":
    main()
