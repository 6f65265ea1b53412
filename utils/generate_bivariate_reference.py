#!/usr/bin/python3
"""Writes tests/cases/bivariate_reference.txt: reference values of the
accurate family's bivariate normal probabilities, from the independent
mpmath reference in utils/bivariate_reference.py, on typical cases and on
the hard regions (tails to 40 and limits of 1e3, rho within 1e-15 of +-1,
h close to +-k, opposite signs, negative rho with positive limits, rho
near +-1/sqrt(2), tiny rectangles).

Each line: "cdf x y rho P log(P)", "rect a1 b1 a2 b2 rho P", "grad x y
rho dPhi2/dx dPhi2/dy phi2" (the gradient's closed forms, the last the
density) or "lgrad x y rho" and the gradient of log Phi2, the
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
    return out + hard_inputs() + short_rule_inputs() + log_gradient_inputs()


def hard_inputs():
    """Tiny limits, limits near 1e-7 with rho next to 1, strips over the
    whole line, quadrants and half-strips with huge limits, and rectangles
    next to rho = +-1 (drawn from a generator of their own, so that the
    cases above keep their values)."""
    rng = random.Random(20261226)
    out = []

    def tiny():
        return rng.choice([-1, 1]) * 10.0 ** rng.uniform(-300, -5)

    def near_one():
        return rng.choice([-1, 1]) * (1 - 10.0 ** rng.uniform(-16, -9))

    for _ in range(24):
        out.append(("cdf", tiny(), tiny(), rng.choice([rng.uniform(-0.99, 0.99), near_one()])))
    for _ in range(12):
        out.append(("cdf", rng.choice([-1, 1]) * 10.0 ** rng.uniform(-9, -5),
                    rng.choice([-1, 1]) * 10.0 ** rng.uniform(-9, -5), near_one()))
    out += [("cdf", 1e-170, 1e-170, 0.5), ("cdf", 1e-30, 1e-30, 0.5), ("cdf", -1e-160, -1e-160, 0.68),
            ("cdf", float.fromhex("0x1.c66b02b61304ep-22"), -float.fromhex("0x1.a75c609314b52p-26"),
             float.fromhex("0x1.ffffffffffbc5p-1"))]
    inf = float("inf")
    for span in ((-inf, inf), (-1e300, 1e300), (-10.0, 10.0)):
        for _ in range(4):
            low, width = rng.uniform(-6, 6), 10.0 ** rng.uniform(-8, 1)
            r = rng.choice([rng.uniform(-0.99, 0.99), near_one()])
            out.append(("rect", span[0], span[1], low, low + width, r))
            out.append(("rect", low, low + width, span[0], span[1], r))
    h = float.fromhex
    out += [("rect", -inf, inf, 0.0, 0.001, 0.5),
            ("rect", -inf, inf, h("-0x1.750c161f98b80p-4"), h("0x1.5dc9e7ef8ec78p-6"), h("-0x1.ffffef4ffa715p-1")),
            ("rect", h("-0x1.9278c84eedc4ap-12"), h("0x1.cc4e4c4f7ec49p-1"), h("-0x1.36369f99c28d6p-14"),
             h("0x1.bce147daec6abp-21"), h("0x1.ffffffffd2e12p-1")),
            ("rect", h("-0x1.63047a5008aa8p+1"), h("-0x1.5a84154f10792p+1"), h("0x1.62783b92f8269p+1"),
             h("0x1.627852f2ed513p+1"), h("-0x1.ffffffffd2837p-1")),
            ("rect", -inf, h("0x1.2ba4c0b8638eap+1"), h("0x1.0f5ae10973d7ap+2"), h("0x1.0f5aea9a2b47ap+2"),
             h("-0x1.fff25b4cbe3d6p-1")),
            ("rect", -5.4757565971163533, 6.8271019953561692e-249, 9.9999999999999694e-311, 1.4252899486105637,
             0.49578239334071705),
            ("rect", -inf, 0.326, 6.39, 2.0 ** 173, -(1 - 3e-15)),
            ("rect", 1.5, 2.0 ** 200, -2.0 ** 300, -0.5, 0.3),
            # the gradient with one huge finite limit
            ("grad", 1.0, 1e155, 0.5), ("grad", 2.3863634947030583, 1e300, -0.94276452675574318),
            # the density where x is next to +-y and rho to +-1
            ("grad", h("0x1.053b9923b4fedp+4"), h("0x1.053b9923b50a2p+4"), h("0x1.ffffffffffffep-1")),
            ("grad", h("0x1.b7172ccf65db6p+4"), -h("0x1.b7172ccf65db5p+4"), -h("0x1.fffffffffffffp-1"))]
    for _ in range(6):
        x = rng.uniform(-30, 30)
        sign = rng.choice([1, -1])
        out.append(("grad", x, sign * x * (1 + 10.0 ** rng.uniform(-15, -8)), sign * (1 - 10.0 ** rng.uniform(-16, -8))))
    return out


def short_rule_inputs():
    """Where the short rule for limits within 8 decides: |rho| next to where
    it cuts its interval into more pieces, negative rho in the lower tail
    where the integral from rho = 0 would cancel and the one from rho = -1
    is taken, x + y next to 0 from rho = -1, the steepest integrands (limits
    of 8 of opposite signs), and limits of 8 (a generator of their own)."""
    rng = random.Random(20261227)
    out = []
    for r in (0.70, 0.72, 0.86, 0.88, 0.95, 0.99, 0.995):
        for _ in range(2):
            out.append(("cdf", rng.uniform(-4, 4), rng.uniform(-4, 4), rng.choice([1, -1]) * r))
    for _ in range(16):
        out.append(("cdf", -rng.uniform(0.5, 5), -rng.uniform(0.5, 5), -rng.uniform(0.05, 0.95)))
    for _ in range(6):
        x = rng.uniform(0.5, 6)
        out.append(("cdf", -x, x + rng.choice([-1, 1]) * 10.0 ** rng.uniform(-6, -1), -rng.uniform(0.1, 0.99)))
    out += [("cdf", 8.0, -8.0, 0.9), ("cdf", -8.0, 8.0, -0.5), ("cdf", 8.0, -7.5, 0.3), ("cdf", -8.0, -8.0, -0.2),
            ("cdf", -8.0, -8.0, 0.9), ("cdf", 7.9, 8.0, -0.95)]
    for _ in range(12):
        out.append(("cdf", rng.uniform(-8, 8), rng.uniform(-8, 8), rng.uniform(-1, 1)))
    return out


def log_gradient_inputs():
    """The gradients of log Phi2: typical points, both limits deep in the
    lower tail (where Phi2 underflows and the components are still of the
    order of the limits), one limit far out, and rho next to +-1."""
    rng = random.Random(20261226)
    out = []
    for _ in range(16):
        out.append(("lgrad", rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-0.95, 0.95)))
    for _ in range(10):
        out.append(("lgrad", rng.uniform(-40, -5), rng.uniform(-40, -5), rng.uniform(-0.9, 0.9)))
    for _ in range(6):
        out.append(("lgrad", rng.uniform(-38, -5), rng.uniform(3, 30), rng.uniform(-0.9, 0.9)))
    for k in (3, 6, 10, 14):
        x = rng.uniform(-6, -1)
        out.append(("lgrad", x, x + rng.uniform(0.1, 1), 1 - 10.0 ** -k))
        out.append(("lgrad", x, -x + rng.uniform(0.1, 1), -(1 - 10.0 ** -k)))
    out.append(("lgrad", -40.0, 0.0, 0.5))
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
        def ncdf(z):
            # mpmath's erfc fails far out, where Phi is 0 or 1 beyond any double
            return mp.mpf(1) if z > 1e5 else mp.mpf(0) if z < -1e5 else mp.ncdf(z)

        values = [mp.npdf(X) * ncdf((Y - R * X) / s), mp.npdf(Y) * ncdf((X - R * Y) / s), density]
        return "grad %r %r %r %s" % (x, y, r, " ".join(pair(v) for v in values))
    if case[0] == "lgrad":
        # the gradient of log Phi2: the three components above over Phi2
        _, x, y, r = case
        X, Y, R = mp.mpf(x), mp.mpf(y), mp.mpf(r)
        s = mp.sqrt((1 - R) * (1 + R))
        density = mp.exp(-(X * X - 2 * R * X * Y + Y * Y) / (2 * s * s)) / (2 * mp.pi * s)
        p = reference.cdf(x, y, r)
        values = [mp.npdf(X) * mp.ncdf((Y - R * X) / s) / p, mp.npdf(Y) * mp.ncdf((X - R * Y) / s) / p, density / p]
        return "lgrad %r %r %r %s" % (x, y, r, " ".join(pair(v) for v in values))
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
