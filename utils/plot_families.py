#!/usr/bin/python3
"""Draws docs/accuracy_families.png: the relative error of the module's
bivnor and of the accurate family's quorvanta_bvn_sf (the same upper
orthant) against utils/bivariate_reference.py (mpmath, 50 digits), side by
side over the (h, k) grid of limits -6, -5.5, ..., 6 for a few
correlations.  (tests/cases/accuracy_reference.txt is exact in absolute
terms only: its far tails are off in relative terms, e.g. 7.36296e-74 for
P(X > 4, Y > 4; -0.9) = 7.36391e-74.)  Needs python3-matplotlib,
python3-mpmath and a built module and accurate library; about three
minutes on 15 cores.

usage: utils/plot_families.py [BUILD_DIR]     (default build/default)
"""
import ctypes
import math
import multiprocessing
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
CORRELATIONS = [-0.9, 0.3, 0.9, 0.9999]
LIMITS = [0.5 * i for i in range(-12, 13)]

sys.path.insert(0, HERE)


def exact(case):
    import bivariate_reference
    h, k, r = case
    return float(bivariate_reference.cdf(-h, -k, r))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/default")
    module = ctypes.CDLL(os.path.join(build, "libquorvanta.so.1"))
    accurate = ctypes.CDLL(os.path.join(build, "libquorvanta_accurate.so.1"))
    functions = [("the module's bivnor", module.bivnor), ("the accurate family's quorvanta_bvn_sf", accurate.quorvanta_bvn_sf)]
    for _, f in functions:
        f.argtypes = [ctypes.c_double] * 3
        f.restype = ctypes.c_double
    cases = [(h, k, r) for r in CORRELATIONS for h in LIMITS for k in LIMITS]
    with multiprocessing.Pool() as pool:
        values = pool.map(exact, cases, chunksize=8)
    grids = [{r: {} for r in CORRELATIONS} for _ in functions]
    for (h, k, r), value in zip(cases, values):
        if value > 0:
            for grid, (_, f) in zip(grids, functions):
                error = abs(f(h, k, r) - value) / value
                grid[r][(h, k)] = math.log10(max(error, 1e-17))
    limits = LIMITS
    fig, axes = plt.subplots(2, len(CORRELATIONS), figsize=(4.2 * len(CORRELATIONS), 8.4), constrained_layout=True)
    for row, (grid, (name, _)) in enumerate(zip(grids, functions)):
        for axis, r in zip(axes[row], CORRELATIONS):
            image = [[grid[r].get((h, k), math.nan) for h in limits] for k in limits]
            shown = axis.imshow(image, origin="lower", extent=(limits[0] - 0.25, limits[-1] + 0.25,
                                                               limits[0] - 0.25, limits[-1] + 0.25),
                                vmin=-17, vmax=0, cmap="viridis")
            axis.set_title("%s, r = %g" % ("module" if row == 0 else "accurate", r))
            axis.set_xlabel("h")
            axis.set_ylabel("k")
    fig.colorbar(shown, ax=axes, shrink=0.6, label="log10 relative error of P(X > h, Y > k)")
    fig.suptitle("Relative error: top, %s; bottom, %s" % (functions[0][0], functions[1][0]))
    fig.savefig(os.path.join(ROOT, "docs/accuracy_families.png"), dpi=70)


if __name__ == "__main__":
    main()
