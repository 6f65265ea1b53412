#!/usr/bin/python3
"""Writes tests/cases/bivariate_reference.txt: reference values of the
accurate family's bivariate normal probabilities, from the independent
mpmath reference in utils/bivariate_reference.py, on typical cases and on
the hard regions (tails to 40 and limits of 1e3, rho within 1e-15 of +-1,
h close to +-k, opposite signs, negative rho with positive limits, rho
near +-1/sqrt(2), tiny rectangles).

Each line: "cdf x y rho P log(P)", "rect a1 b1 a2 b2 rho P" or "grad x y
rho dPhi2/dx dPhi2/dy phi2" (the gradient's closed forms, the last the
density), the
arguments as exact decimal forms of doubles, each value as the two
doubles of a double-double (hexadecimal), so that a test measures its
error in units in the last place without a wider type.

usage: utils/generate_bivariate_reference.py > tests/cases/bivariate_reference.txt
"""
import multiprocessing
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402

import bivariate_reference as reference  # noqa: E402


def cases():
    rng = random.Random(20261222)
    out = []
    near_one = [1 - 10.0 ** -k for k in range(1, 16)]
    for _ in range(40):
        out.append(("cdf", rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-0.99, 0.99)))
    for _ in range(30):
        out.append(("cdf", rng.uniform(-40, -5), rng.uniform(-40, -5), rng.uniform(-0.999, 0.999)))
    for _ in range(15):
        out.append(("cdf", rng.uniform(3, 40), rng.uniform(3, 40), rng.uniform(-0.999, 0.999)))
    for r in near_one:
        for sign in (1, -1):
            out.append(("cdf", rng.uniform(-6, 3), rng.uniform(-6, 3), sign * r))
    for k in range(1, 13):
        x = rng.uniform(-12, 4)
        out.append(("cdf", x, x * (1 + 10.0 ** -k), rng.uniform(-0.99, 0.99)))
        out.append(("cdf", x, -x * (1 + 10.0 ** -k), rng.uniform(-0.99, 0.99)))
        out.append(("cdf", x, x * (1 - 10.0 ** -k), rng.choice(near_one)))
    for _ in range(20):
        out.append(("cdf", -rng.uniform(1, 9), rng.uniform(1, 9), rng.uniform(-0.999, 0.999)))
        out.append(("cdf", -rng.uniform(1, 9), -rng.uniform(1, 9), -rng.uniform(0.01, 0.999)))
    for _ in range(10):
        out.append(("cdf", -rng.uniform(5, 15), -rng.uniform(5, 15), rng.choice([1, -1]) * 0.7071067811865476))
    out += [("cdf", -1000.0, -1000.0, 0.5), ("cdf", -1000.0, -999.0, -0.3), ("cdf", -40.0, -40.0, 0.5),
            ("cdf", 0.0, -8.0, 0.7071067811865476), ("cdf", -5.0, -5.0, -0.5), ("cdf", 0.0, 0.0, -0.9),
            ("cdf", 1e-300, -1e-300, 0.5), ("cdf", 2.0, -2.0000001, -0.999999),
            # tiny limits, where the Gaussian's width is 1/|y|
            ("cdf", 0.0, 4.0054321430813694e-05, 0.9999999999999999), ("cdf", 1e-5, -2e-5, 0.3),
            ("cdf", 3e-4, 1e-4, -0.9999), ("cdf", -2e-3, 1e-7, 0.7071067811865476)]
    for width in (1e-1, 1e-3, 1e-6):
        for _ in range(4):
            a1, a2 = rng.uniform(-5, 3), rng.uniform(-5, 3)
            out.append(("rect", a1, a1 + width, a2, a2 + width * rng.uniform(0.5, 2), rng.uniform(-0.95, 0.95)))
    for _ in range(4):
        a1, a2 = rng.uniform(-4, 0), rng.uniform(-4, 0)
        out.append(("rect", a1, a1 + rng.uniform(0.5, 4), a2, a2 + rng.uniform(0.5, 4), rng.uniform(-0.95, 0.95)))
    for _ in range(16):
        out.append(("grad", rng.uniform(-9, 6), rng.uniform(-9, 6), rng.choice([-1, 1]) * rng.choice(
            [rng.uniform(0, 0.99), 1 - 10.0 ** -rng.uniform(2, 12)])))
    return out


def pair(value):
    hi = float(value)
    return "%s %s" % (hi.hex(), float(value - hi).hex())


def line(case):
    if case[0] == "grad":
        # phi(x) Phi((y - rho x)/s), phi(y) Phi((x - rho y)/s), phi2(x, y; rho)
        _, x, y, r = case
        X, Y, R = mp.mpf(x), mp.mpf(y), mp.mpf(r)
        s = mp.sqrt((1 - R) * (1 + R))
        density = mp.exp(-(X * X - 2 * R * X * Y + Y * Y) / (2 * s * s)) / (2 * mp.pi * s)
        values = [mp.npdf(X) * mp.ncdf((Y - R * X) / s), mp.npdf(Y) * mp.ncdf((X - R * Y) / s), density]
        return "grad %r %r %r %s" % (x, y, r, " ".join(pair(v) for v in values))
    if case[0] == "cdf":
        _, x, y, r = case
        p = reference.cdf(x, y, r)
        if p > 0.5:
            # log(1 - (Q(x) + Q(y) - P(X > x, Y > y))), the complement from
            # its own terms: 1 - p would keep only its absolute digits.
            complement = mp.ncdf(-x) + mp.ncdf(-y) - reference.cdf(-x, -y, r)
            log_p = pair(mp.log1p(-complement))
        else:
            log_p = pair(mp.log(p)) if p > 0 else "-inf 0x0p+0"
        return "cdf %r %r %r %s %s" % (x, y, r, pair(p), log_p)
    _, a1, b1, a2, b2, r = case
    return "rect %r %r %r %r %r %s" % (a1, b1, a2, b2, r, pair(reference.rect(a1, b1, a2, b2, r)))


def main():
    print("# Reference values of the bivariate normal distribution, from")
    print("# utils/generate_bivariate_reference.py (mpmath, 50 digits).")
    with multiprocessing.Pool() as pool:
        for text in pool.imap(line, cases()):
            print(text, flush=True)


if __name__ == "__main__":
    main()
