#!/usr/bin/python3
"""Draws docs/accuracy.png: the absolute error of bivnor against the exact
values of tests/cases/accuracy_reference.txt over the (h, k) plane, for a
few correlations.  Needs python3-matplotlib and a built module.

usage: utils/plot_accuracy.py [MODULE]     (default build/default/libquorvanta.so.1)
"""
import ctypes
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
CORRELATIONS = [-0.9, 0.3, 0.9, 0.9999]


def main():
    module = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/default/libquorvanta.so.1")
    library = ctypes.CDLL(module)
    library.bivnor.argtypes = [ctypes.c_double] * 3
    library.bivnor.restype = ctypes.c_double
    grids = {r: {} for r in CORRELATIONS}
    for line in open(os.path.join(ROOT, "tests/cases/accuracy_reference.txt")):
        words = line.split()
        if words and words[0] == "orthant":
            h, k, r, exact = map(float, words[1:])
            if r in grids:
                error = abs(library.bivnor(h, k, r) - exact)
                grids[r][(h, k)] = math.log10(max(error, 1e-17))
    limits = sorted({h for h, _ in grids[CORRELATIONS[0]]})
    fig, axes = plt.subplots(1, len(CORRELATIONS), figsize=(4.2 * len(CORRELATIONS), 4.2), constrained_layout=True)
    for axis, r in zip(axes, CORRELATIONS):
        image = [[grids[r][(h, k)] for h in limits] for k in limits]
        shown = axis.imshow(image, origin="lower", extent=(limits[0] - 0.25, limits[-1] + 0.25,
                                                           limits[0] - 0.25, limits[-1] + 0.25),
                            vmin=-17, vmax=-6, cmap="viridis")
        axis.set_title("r = %g" % r)
        axis.set_xlabel("h")
        axis.set_ylabel("k")
        for edge in (-5, 5):
            axis.axvline(edge, color="white", lw=0.6, ls=":")
            axis.axhline(edge, color="white", lw=0.6, ls=":")
    fig.colorbar(shown, ax=axes, shrink=0.8, label="log10 |bivnor - exact|")
    fig.suptitle("Absolute error of bivnor(h, k, r) (dotted: the normal tail cut-off at |x| = 5)")
    fig.savefig(os.path.join(ROOT, "docs/accuracy.png"), dpi=90)


if __name__ == "__main__":
    main()
