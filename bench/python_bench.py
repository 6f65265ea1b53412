"""Benchmark of the Python package against the module's own call.

Every ratio compares two sides measured in alternating rounds in this one
process, so that load that changes while the benchmark runs moves both
sides alike; each side's figure is the median of its rounds.

  package vs module     quorvanta.bivnor on 2^18 typical cases (h, k uniform
                        in [-4, 4], r in [-0.99, 0.99]), one thread, against
                        the module's bivnor called in a C loop over the same
                        arrays (bench/host_loop.c, libquorvanta_host_loop.so)
  scalar call           quorvanta.bivnor on Python floats, one call at a
                        time, against the raw ufunc's call on the same
  ctypes vs package     the ctypes example (one foreign call per element)
  scipy vs package      Debian scipy's multivariate_normal.cdf, per point
  all cores vs one      2^22 typical cases, threads=0 against threads=1, and
                        beside it the module's call split over as many POSIX
                        threads in C (what the machine gives any host)

usage: python3 bench/python_bench.py [--build build/default] [--rounds 7]
with the package importable (installed, see the README) and the default
preset built.
"""
import argparse
import ctypes
import os
import statistics
import sys
import time
from pathlib import Path

import numpy as np

import quorvanta

ROOT = Path(__file__).resolve().parent.parent


def typical_cases(count, seed=20261222):
    generator = np.random.default_rng(seed)
    return (generator.uniform(-4, 4, count), generator.uniform(-4, 4, count),
            generator.uniform(-0.99, 0.99, count))


def per_element(function, count):
    start = time.perf_counter()
    function()
    return (time.perf_counter() - start) / count


def alternate(sides, count, rounds):
    """Median time per element of each side, the sides run in turn."""
    times = {name: [] for name in sides}
    for _ in range(rounds):
        for name, function in sides.items():
            times[name].append(per_element(function, count))
    return {name: statistics.median(values) for name, values in times.items()}


def report(label, ours, reference, note=""):
    print("%-48s %9.1f ns / %9.1f ns = %6.3f %s" % (label, ours * 1e9, reference * 1e9,
                                                  ours / reference, note))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "default"))
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()
    build = Path(options.build)
    cores = len(os.sched_getaffinity(0))
    print("quorvanta %s from %s; %d cores" % (quorvanta.__version__, Path(quorvanta.__file__).parent, cores))

    host = ctypes.CDLL(str(build / "bench" / "libquorvanta_host_loop.so"))
    pointer = ctypes.POINTER(ctypes.c_double)
    host.host_bivnor_loop.argtypes = [pointer, pointer, pointer, pointer, ctypes.c_long]
    host.host_bivnor_loop.restype = None
    host.host_bivnor_threads.argtypes = [pointer, pointer, pointer, pointer, ctypes.c_long, ctypes.c_int]
    host.host_bivnor_threads.restype = ctypes.c_int

    count = 1 << 18
    h, k, r = typical_cases(count)
    out_package = np.empty(count)
    out_module = np.empty(count)
    addresses = [a.ctypes.data_as(pointer) for a in (h, k, r, out_module)]
    times = alternate({
        "package": lambda: quorvanta.bivnor(h, k, r, out=out_package),
        "module": lambda: host.host_bivnor_loop(*addresses, count),
    }, count, options.rounds)
    if not np.array_equal(out_package.view(np.uint64), out_module.view(np.uint64)):
        sys.exit("the package and the module differ")
    print("\nRatios (time per element of the first over the second; below 1 is faster):")
    report("bivnor, one thread, vs the module's call", times["package"], times["module"])

    # One call with Python floats, against the raw ufunc's call on the same.
    calls = 20_000
    cases = list(zip(h[:calls].tolist(), k[:calls].tolist(), r[:calls].tolist()))
    raw = quorvanta._ufuncs.bivnor

    def scalar_calls(function):
        for a, b, c in cases:
            function(a, b, c)

    times = alternate({
        "package": lambda: scalar_calls(quorvanta.bivnor),
        "ufunc": lambda: scalar_calls(raw),
    }, calls, options.rounds)
    report("bivnor, one scalar call, vs the raw ufunc's", times["package"], times["ufunc"],
           "(%.2f us a call)" % (times["package"] * 1e6))

    os.environ.setdefault("QUORVANTA_LIBRARY", str(build / "libquorvanta.so.1"))
    sys.path.insert(0, str(ROOT / "examples" / "python"))
    try:
        import quorvanta_ctypes
    except OSError as error:
        print("ctypes example: cannot load the module (%s)" % error)
    else:
        few = 1 << 15
        times = alternate({
            "ctypes": lambda: quorvanta_ctypes.bivnor(h[:few], k[:few], r[:few]),
            "package": lambda: quorvanta.bivnor(h[:few], k[:few], r[:few]),
        }, few, options.rounds)
        report("ctypes example vs the package", times["ctypes"], times["package"])

    try:
        from scipy.stats import multivariate_normal
    except ImportError:
        print("scipy: not installed (apt-get install python3-scipy)")
    else:
        points = 200

        def scipy_cdf():
            for i in range(points):
                multivariate_normal.cdf([-h[i], -k[i]], cov=[[1.0, r[i]], [r[i], 1.0]])

        times = alternate({
            "scipy": scipy_cdf,
            "package": lambda: quorvanta.bivnorm_cdf(-h[:points], -k[:points], r[:points]),
        }, points, 3)
        report("scipy multivariate_normal.cdf vs the package", times["scipy"], times["package"])

    count = 1 << 22
    h, k, r = typical_cases(count, seed=7)
    out = np.empty(count)
    out_c = np.empty(count)
    addresses = [a.ctypes.data_as(pointer) for a in (h, k, r, out_c)]
    times = alternate({
        "all": lambda: quorvanta.bivnor(h, k, r, out=out, threads=0),
        "one": lambda: quorvanta.bivnor(h, k, r, out=out, threads=1),
        "c_all": lambda: host.host_bivnor_threads(*addresses, count, cores),
        "c_one": lambda: host.host_bivnor_threads(*addresses, count, 1),
    }, count, options.rounds)
    speedup = times["one"] / times["all"]
    c_speedup = times["c_one"] / times["c_all"]
    print("%-48s %6.2f times one thread on %d cores (%.2f of the core count)"
          % ("bivnor throughput, threads=0", speedup, cores, speedup / cores))
    print("%-48s %6.2f times one thread on %d cores (%.2f of the core count)"
          % ("the module's call on as many C threads", c_speedup, cores, c_speedup / cores))


if __name__ == "__main__":
    main()
