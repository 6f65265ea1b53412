#!/usr/bin/python3
"""Checks the quantiles and log densities on arguments no test has seen:
2,400 cases from SEED (probabilities of every size and next to 1/2 and 1,
logarithms from -1e300 to 0, points of every size, correlations next to
+-1 and points on the diagonals), correctly rounded by mpmath at 300 bits
(utils/generate_quantile_reference.py), through the evaluator's check.

usage: utils/check_quantiles_fresh.py SEED [EVALUATOR]
"""
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate_quantile_reference as reference  # noqa: E402


def cases(seed):
    rng = random.Random(seed)
    out = []
    for _ in range(600):
        kind = rng.random()
        if kind < 0.3:
            p = rng.random()
        elif kind < 0.6:
            p = 10 ** -rng.uniform(0, 320)
        elif kind < 0.8:
            p = 0.5 + rng.uniform(-1e-6, 1e-6)
        else:
            p = 1 - 10 ** -rng.uniform(1, 16)
        if 0 < p < 1:
            out.append(("norm_ppf", (p,)))
            out.append(("norm_isf", (p,)))
    for _ in range(400):
        y = -10 ** rng.uniform(-300, 300) if rng.random() < 0.5 else -rng.uniform(0, 3)
        out.append(("norm_ppf_log", (y,)))
    for _ in range(300):
        out.append(("norm_logpdf", (rng.choice([-1, 1]) * 10 ** rng.uniform(-200, 154),)))
    for _ in range(500):
        r = rng.choice([rng.uniform(-1, 1), rng.choice([-1, 1]) * (1 - 10 ** -rng.uniform(1, 15))])
        x = rng.uniform(-8, 8)
        y = rng.uniform(-8, 8) if rng.random() < 0.5 else x * (1 + rng.uniform(-1e-6, 1e-6)) * (1 if r > 0 else -1)
        out.append(("bvn_logpdf", (x, y, r)))
    return out


def main():
    seed = int(sys.argv[1])
    evaluator = sys.argv[2] if len(sys.argv) > 2 else "build/default/quorvanta"
    with multiprocessing.Pool() as pool:
        lines = pool.map(reference.line, cases(seed))
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        path = f.name
    try:
        return subprocess.run([evaluator, "check", path]).returncode
    finally:
        os.unlink(path)


if __name__ == "__main__":
    sys.exit(main())
