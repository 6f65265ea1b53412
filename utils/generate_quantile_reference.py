#!/usr/bin/python3
"""Writes tests/cases/quantile_reference.txt: the accurate family's
quantiles and log densities on typical and hard arguments, each correctly
rounded from mpmath at 300 bits, in the evaluator's check format (quorvanta
check FILE).

The quantiles are found by mpmath's root finder on the probability, or on
its logarithm where the probability is tiny or given as one; the log
densities are their closed forms.  The arguments: uniform probabilities,
powers of ten down to the subnormal ones, probabilities next to 1/2 and 1,
logarithms from -1e300 to -1e-300; points of every size for log phi;
correlations next to +-1, far limits and points where log phi2 is next to 0.

usage: utils/generate_quantile_reference.py > tests/cases/quantile_reference.txt
"""
import math
import multiprocessing
import random
import struct

import mpmath as mp

mp.mp.prec = 300


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def rounded(value):
    return float(mp.mpf(value))


def log_upper_tail(z):
    """log Q(z) and Mills' ratio R(z) = Q(z)/phi(z); beyond z = 1e6 (where
    mpmath's erfc gives up at large z) from the asymptotic series z R(z) =
    1 - 1/z^2 + 3/z^4 - ..., whose 30 terms reach 1e-300 there."""
    if z > 1e6:
        w = 1 / (z * z)
        term, series = mp.mpf(1), mp.mpf(1)
        for n in range(1, 31):
            term = -term * (2 * n - 1) * w
            series += term
        ratio = series / z
        return -z * z / 2 - mp.log(mp.sqrt(2 * mp.pi)) + mp.log(ratio), ratio
    q = mp.ncdf(-z)
    return mp.log(q), q / mp.npdf(z)


def quantile_from_log(t):
    """The z > 0 with log Q(z) = t, t < log 1/2, by Newton's method at 300
    bits on log Q, whose step is (log Q(z) - t) Q(z)/phi(z)."""
    t = mp.mpf(t)
    z = mp.sqrt(-2 * t) if t < -1 else mp.mpf("0.5")
    for _ in range(400):
        log_q, ratio = log_upper_tail(z)
        step = (log_q - t) * ratio
        z = z + step
        if z <= 0:
            z = mp.mpf(2) ** -60
        if abs(step) <= abs(z) * mp.mpf(2) ** -290:
            return z
    raise ValueError("no convergence for log Q = %s" % t)


def upper_quantile(q):
    q = mp.mpf(q)
    if q == mp.mpf(1) / 2:
        return mp.mpf(0)
    if q > mp.mpf(1) / 2:
        return -upper_quantile(1 - q)
    if q > mp.mpf("0.3"):
        # Next to 1/2, on D(x) = Phi(x) - 1/2 against 1/2 - q.
        d = mp.mpf(1) / 2 - q
        x = d * mp.sqrt(2 * mp.pi)
        for _ in range(400):
            # Phi(x) - 1/2 as erf(x / sqrt 2) / 2, relative to x however small.
            step = (mp.erf(x / mp.sqrt(2)) / 2 - d) / mp.npdf(x)
            x = x - step
            if abs(step) <= abs(x) * mp.mpf(2) ** -290:
                return x
        raise ValueError("no convergence for q = %s" % q)
    return quantile_from_log(mp.log(q))


def value(case):
    name, args = case
    if name == "norm_isf":
        return upper_quantile(args[0])
    if name == "norm_ppf":
        return -upper_quantile(args[0])
    if name == "norm_ppf_log":
        y = mp.mpf(args[0])
        if y < mp.log(mp.mpf(1) / 2):
            return -quantile_from_log(y)
        return upper_quantile(-mp.expm1(y))
    if name == "norm_logpdf":
        # x^2 reaches 2^512: 1,200 bits keep log sqrt(2 pi) beside it.
        with mp.workprec(1200):
            x = mp.mpf(args[0])
            return float(-x * x / 2 - mp.log(mp.sqrt(2 * mp.pi)))
    if name == "bvn_logpdf":
        x, y, r = (mp.mpf(a) for a in args)
        s2 = (1 - r) * (1 + r)
        return -mp.log(2 * mp.pi) - mp.log(s2) / 2 - (x * x - 2 * r * x * y + y * y) / (2 * s2)
    raise ValueError(name)


def line(case):
    name, args = case
    result = rounded(value(case))
    return "%s %s 0x%016X" % (name, " ".join("bits:%016X" % bits(a) for a in args), bits(result))


def cases():
    rng = random.Random(20261226)
    out = []
    probabilities = [rng.random() for _ in range(60)]
    probabilities += [10.0 ** -k for k in range(1, 308, 7)] + [5e-324, 1e-310, 2.2250738585072014e-308]
    probabilities += [0.5 - k * 2.0 ** -54 for k in (1, 2, 3, 100)] + [0.5 + k * 2.0 ** -53 for k in (1, 2, 7)]
    probabilities += [1 - 2.0 ** -53, 1 - 1e-10, 0.25, 0.75, 0.975, 0.025]
    for p in probabilities:
        out.append(("norm_ppf", (p,)))
        out.append(("norm_isf", (p,)))
    logs = [-rng.uniform(0, 50) for _ in range(30)]
    logs += [-(10.0 ** k) for k in range(-300, 301, 20)] + [-5e-324, -1e-300, -0.6931471805599453,
                                                            -0.6931471805599454, -0.69, -0.7]
    for y in logs:
        out.append(("norm_ppf_log", (y,)))
    points = [rng.uniform(-10, 10) for _ in range(30)] + [rng.uniform(-40, 40) for _ in range(10)]
    points += [10.0 ** k for k in range(-300, 155, 25)] + [1.8e154, 1.89e154, 5e-324, 0.0, 37.5, 1e5]
    for x in points:
        out.append(("norm_logpdf", (x,)))
    for _ in range(40):
        out.append(("bvn_logpdf", (rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(-0.99, 0.99))))
    for k in range(1, 16, 2):
        r = 1 - 10.0 ** -k
        x = rng.uniform(-3, 3)
        out.append(("bvn_logpdf", (x, x * (1 + rng.uniform(-1e-9, 1e-9)), r)))
        out.append(("bvn_logpdf", (x, -x, -r)))
        out.append(("bvn_logpdf", (rng.uniform(-3, 3), rng.uniform(-3, 3), -r)))
    for big in (1e3, 1e50, 1e150, 1e154):
        out.append(("bvn_logpdf", (big, -big / 3, 0.4)))
    # The ends of the paths: the least doubles, the switches at 1/4 and 1/2,
    # 1 next to p, the largest logarithms (whose quantile is -1.9e154), the
    # logarithms of the subnormal range, and log phi where x^2/2 overflows.
    for p in [1e-323, 2.225073858507201e-308, 0.25 - 2.0 ** -55, 0.25 + 2.0 ** -54, 0.3, 1 - 2.0 ** -52,
              0.75 - 2.0 ** -53, 1e-17, 0.49999, 0.4]:
        out.append(("norm_ppf", (p,)))
        out.append(("norm_isf", (p,)))
    for y in [-1.7976931348623157e308, -1e308, -1e-320, -2.0 ** -1022, -1e-16, -2.0 ** -8, -2.0 ** -8 - 2.0 ** -60,
              -1.3862943611198906, -1.3862943611198908, -745.0, -746.0, -1e10]:
        out.append(("norm_ppf_log", (y,)))
    for x in [1.8961503816218355e154, 1.896150381621835e154, 2.0 ** -1074, 2.0 ** -537, 1e-160]:
        out.append(("norm_logpdf", (x,)))
    # x^2/2 exactly half-way between two doubles, where log sqrt(2 pi) only
    # breaks the tie (beyond 2^96 a 192-bit sum cannot hold it beside x^2):
    # odd integers whose squares have 54 bits (so the last is a half), at
    # several scales, and one the fuzz target found.
    for m in (94906267, 94906269, 100000001, 134217727):
        for scale in (2, 40, 70, 100, 124):
            out.append(("norm_logpdf", (float(m) * 2.0 ** scale,)))
    out.append(("norm_logpdf", (float.fromhex("0x1.fdddd04p+123"),)))
    # Next to log phi2 = 0: a correlation where 1/(2 pi s) > 1, a point on
    # the ellipse where the density is 1.
    for r in (0.99, 0.999, 0.9999):
        s2 = (1 - r) * (1 + r)
        level = -math.log(2 * math.pi) - 0.5 * math.log(s2)
        x = math.sqrt(2 * s2 * level / (2 - 2 * r)) * 0.999999
        out.append(("bvn_logpdf", (x, x, r)))
    return out


def main():
    all_cases = cases()
    with multiprocessing.Pool() as pool:
        lines = pool.map(line, all_cases)
    print("# The quantiles and log densities, correctly rounded (utils/generate_quantile_reference.py);")
    print("# check with: quorvanta check FILE")
    for text in lines:
        print(text)


if __name__ == "__main__":
    main()
