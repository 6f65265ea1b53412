#!/usr/bin/python3
"""Checks Owen's T and its logarithm on arguments no test has seen: the
reference generator's regions drawn from SEED (utils/generate_owens_t_reference.py,
mpmath at 100 digits on the angle form), through the evaluator, each
within one unit in the last place (of 2^-1074 where T is subnormal).

usage: utils/check_owens_t_fresh.py SEED [EVALUATOR]
"""
import math
import multiprocessing
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate_owens_t_reference as reference  # noqa: E402


def units(got, hi, lo):
    if math.isinf(hi):
        return 0.0 if got == hi else math.inf
    unit = 2.0 ** -1074 if abs(hi) < 2.0 ** -1022 else 2.0 ** (math.frexp(hi)[1] - 53)
    return abs((got - hi) - lo) / unit


def main():
    seed = int(sys.argv[1])
    evaluator = sys.argv[2] if len(sys.argv) > 2 else "build/default/quorvanta"
    with multiprocessing.Pool() as pool:
        rows = [r for r in pool.map(reference.reference, reference.cases(seed)) if r is not None]
    calls = "".join("owens_t %r %r\nowens_t_log %r %r\n" % (h, a, h, a) for h, a, *_ in rows)
    printed = subprocess.run([evaluator, "-"], input=calls, capture_output=True, text=True, check=True).stdout.split("\n")
    worst = [0.0, 0.0]
    failures = 0
    for i, (h, a, *values) in enumerate(rows):
        for j in range(2):
            got = float(printed[2 * i + j].split()[0])
            error = units(got, values[2 * j], values[2 * j + 1])
            worst[j] = max(worst[j], error)
            if error > 1.0:
                failures += 1
                print("%s(%r, %r) = %r, reference %r: %.2f units" % (("owens_t", "owens_t_log")[j], h, a, got,
                                                                    values[2 * j], error))
    print("%d cases from seed %d: worst %.3f units (T), %.3f (log |T|); %d beyond a unit"
          % (len(rows), seed, worst[0], worst[1], failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
