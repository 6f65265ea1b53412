#!/usr/bin/python3
"""Draws fresh bivariate cases (typical, tails to 30, rho within 1e-15 to
1e-1 of +-1, limits of 1e-300 to 1e-3, x next to y, bvn_logsf to 35, rho
next to +-1 with x -+ y next to 0) from a
seed, evaluates them through the evaluator and prints the worst error of
each function in units in the last place against the mpmath reference of
utils/bivariate_reference.py (about 90 s on 15 cores).  The test command
reads fixed references; this draws arguments they have not seen.

usage: utils/check_bivariate_fresh.py SEED [EVALUATOR]
"""
import multiprocessing
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402

import bivariate_reference as reference  # noqa: E402


def draw(seed):
    rng = random.Random(seed)

    def next_to_one():
        return rng.choice([-1, 1]) * (1 - 10.0 ** rng.uniform(-15, -1))

    def small():
        return rng.choice([-1, 1]) * 10.0 ** rng.uniform(-300, -3)

    cases = []
    for _ in range(60):
        cases.append(("bvn_sf", rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-0.99, 0.99)))
    for _ in range(40):
        cases.append(("bvn_sf", rng.uniform(3, 30), rng.uniform(3, 30), rng.uniform(-0.99, 0.99)))
    for _ in range(40):
        cases.append(("bvn_cdf", rng.uniform(-6, 3), rng.uniform(-6, 3), next_to_one()))
    for _ in range(30):
        cases.append(("bvn_cdf", small(), small(), rng.uniform(-0.99, 0.99)))
    for _ in range(30):
        x = rng.uniform(-8, 8)
        y = x * (1 + rng.choice([-1, 1]) * 10.0 ** rng.uniform(-12, -3))
        cases.append(("bvn_cdf", x, y, rng.uniform(-0.999, 0.999)))
    for _ in range(40):
        cases.append(("bvn_logsf", rng.uniform(2, 35), rng.uniform(2, 35), rng.uniform(-0.99, 0.99)))
    for _ in range(40):
        # rho next to +-1 with x -+ y next to 0: y -+ |rho| x within 6
        # deviations sqrt(1 - rho^2) of 0
        rho = rng.choice([-1, 1]) * (1 - 10.0 ** rng.uniform(-15, -3.4))
        c, s = abs(rho), ((1 - rho) * (1 + rho)) ** 0.5
        x, u = rng.uniform(-6, 6), rng.uniform(-6, 6)
        cases.append(("bvn_cdf", x, s * u - c * x if rho < 0 else c * x - s * u, rho))
    return cases


def exact(case):
    function, a, b, r = case
    value = reference.cdf(a, b, r) if function == "bvn_cdf" else reference.cdf(-a, -b, r)
    return mp.log(value) if function == "bvn_logsf" else value


def units(got, value):
    """|got - value| in units in the last place of value (2^-1074 below the normal range)."""
    if value == 0:
        return 0.0 if got == 0 else float("inf")
    unit = max(mp.mpf(2) ** (mp.floor(mp.log(abs(value), 2)) - 52), mp.mpf(2) ** -1074)
    return float(abs(mp.mpf(got) - value) / unit)


def main():
    seed = int(sys.argv[1])
    evaluator = sys.argv[2] if len(sys.argv) > 2 else "build/default/quorvanta"
    cases = draw(seed)
    text = "".join("%s %r %r %r\n" % case for case in cases)
    lines = subprocess.run([evaluator, "-"], input=text, capture_output=True, text=True, check=True).stdout.splitlines()
    with multiprocessing.Pool() as pool:
        values = pool.map(exact, cases)
    worst = {}
    for case, line, value in zip(cases, lines, values):
        error = units(float(line.split()[0]), value)
        if error >= worst.get(case[0], (-1.0,))[0]:
            worst[case[0]] = (error, case)
    for function, (error, case) in sorted(worst.items()):
        print("%-10s worst %.3f units at %r" % (function, error, case[1:]))
    return 0 if all(error <= 1.0 for error, _ in worst.values()) else 1


if __name__ == "__main__":
    mp.mp.dps = 50
    sys.exit(main())
