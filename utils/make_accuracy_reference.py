#!/usr/bin/python3
"""Writes tests/cases/accuracy_reference.txt: exact values, to 30 digits and
then rounded to double, of the upper normal tail on [0, 12.5] and of the
upper-orthant probability over a grid of limits in [-6, 6] and correlations
from -0.9999 to 0.9999.  The accuracy test reads this file, so it runs fast
and without mpmath installed.

The orthant probability is the one-dimensional integral
    P(X > h, Y > k) = integral from h to inf of phi(x) Q((k - r x)/sqrt(1 - r^2)) dx,
split where the inner tail turns (x = k/r), with mpmath (python3-mpmath).

usage: utils/make_accuracy_reference.py > tests/cases/accuracy_reference.txt
"""
import multiprocessing
import sys

import mpmath as mp

LIMITS = [x / 2 for x in range(-12, 13)]
CORRELATIONS = [-0.9999, -0.999, -0.99, -0.9, -0.7, -0.5, -0.3, -0.1, 0.0,
                0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999, 0.9999]


def upper_tail(x):
    return mp.erfc(x / mp.sqrt(2)) / 2


def orthant(args):
    h, k, r = args
    mp.mp.dps = 30
    h, k, r = mp.mpf(h), mp.mpf(k), mp.mpf(r)
    if r == 0:
        return float(upper_tail(h) * upper_tail(k))
    s = mp.sqrt(1 - r * r)
    points = [h]
    turn = k / r
    if turn > h:
        points.append(turn)
    points.append(mp.inf)
    value = mp.quad(lambda x: mp.npdf(x) * upper_tail((k - r * x) / s), points)
    return float(value)


def main():
    mp.mp.dps = 30
    out = sys.stdout
    out.write("# Exact values rounded to double, made by utils/make_accuracy_reference.py.\n")
    out.write("# tail X Q(X)\n# orthant H K R P(X > H, Y > K)\n")
    for i in range(0, 1001):
        x = i * 0.0125
        out.write("tail %r %r\n" % (x, float(upper_tail(mp.mpf(x)))))
    grid = [(h, k, r) for r in CORRELATIONS for h in LIMITS for k in LIMITS]
    with multiprocessing.Pool() as pool:
        values = pool.map(orthant, grid, chunksize=16)
    for (h, k, r), p in zip(grid, values):
        out.write("orthant %r %r %r %r\n" % (h, k, r, p))


if __name__ == "__main__":
    main()
