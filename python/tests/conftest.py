"""Shared fixtures: the library's table of reference values, the built
module for bit-for-bit comparisons, and case generators."""
import ctypes
import math
import os
import re
import struct
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
TABLE = ROOT / "tests" / "cases" / "reference_values.txt"
ANY_NAN = 0x7FF8000000000000


def read_cases(path):
    """Every case of a case file (the shared table, a golden file): lines of
    the evaluator's check format with the arguments as bit patterns
    (bits:HEX; alnorm's selector as an integer), as (function, arguments,
    expected bits, label) with the label the comment line before it."""
    cases, label = [], ""
    with open(path, encoding="ascii") as lines:
        for number, line in enumerate(lines, 1):
            if line.startswith("#"):
                label = line[1:].strip()
                continue
            words = line.split()
            if not words:
                continue
            if len(words) < 2 or not re.fullmatch(r"0x[0-9A-Fa-f]{16}", words[-1]):
                raise ValueError(f"{path}:{number}: not a case: {line!r}")
            arguments = tuple(struct.unpack("<d", int(w[5:], 16).to_bytes(8, "little"))[0]
                              if w.startswith("bits:") else int(w) for w in words[1:-1])
            cases.append((words[0], arguments, int(words[-1], 16), label))
    return cases


def reference_rows(function):
    """(arguments, expected bits, why) for every case of one function
    ("alnorm" or "bivnor") in the shared table."""
    rows = [(a, e, why) for f, a, e, why in read_cases(TABLE) if f == function.lower()]
    assert rows, "no %s cases in %s" % (function, TABLE)
    return rows


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64)


def same_bits(actual, expected):
    """Equal bit patterns, any NaN matching any NaN."""
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    nan = np.isnan(expected)
    return (np.array_equal(np.isnan(actual), nan)
            and np.array_equal(bits(actual[~nan]), bits(expected[~nan])))


def golden_cases():
    """The golden file of the module's functions (QUORVANTA_GOLDEN): the
    project's shared table and generated cases with the x86-64 build's bits,
    as ("bivnor", h, k, r, expected) and ("alnorm", x, upper, expected)
    arrays; None when the file is not given."""
    path = os.environ.get("QUORVANTA_GOLDEN")
    if not path:
        return None
    cases = read_cases(path)
    assert {f for f, _, _, _ in cases} == {"bivnor", "alnorm"}, path

    def columns(function):
        rows = [a + (e,) for f, a, e, _ in cases if f == function]
        *arguments, expected = zip(*rows)
        return arguments, np.array(expected, dtype=np.uint64).view(np.float64)

    (h, k, r), orthants = columns("bivnor")
    (x, upper), tails = columns("alnorm")
    return ((np.array(h), np.array(k), np.array(r), orthants),
            (np.array(x), np.array(upper, dtype=np.int32), tails))


@pytest.fixture(scope="session")
def module():
    """The built shared module (QUORVANTA_MODULE), as a host loads it."""
    path = os.environ.get("QUORVANTA_MODULE")
    if not path:
        pytest.skip("QUORVANTA_MODULE (the path of libquorvanta.so.1) is not set")
    library = ctypes.CDLL(path)
    library.alnorm.argtypes = [ctypes.c_double, ctypes.c_int32]
    library.alnorm.restype = ctypes.c_double
    library.bivnor.argtypes = [ctypes.c_double] * 3
    library.bivnor.restype = ctypes.c_double
    return library


@pytest.fixture(scope="session")
def accurate_library():
    """The accurate family's shared library, beside the module."""
    path = os.environ.get("QUORVANTA_MODULE")
    if not path:
        pytest.skip("QUORVANTA_MODULE (the path of libquorvanta.so.1) is not set")
    library = ctypes.CDLL(str(Path(path).parent / "libquorvanta_accurate.so.1"))
    for name in ("norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "norm_logpdf", "norm_ppf", "norm_isf",
                 "norm_ppf_log", "log"):
        function = getattr(library, "quorvanta_" + name)
        function.argtypes = [ctypes.c_double]
        function.restype = ctypes.c_double
    return library


LONG_SERIES = (np.array([1e100, -2.9, 0.0, 1e-170]), np.array([0.3, -5.5e150, 37.0, -3e124]),
               np.full(4, 0.7071067811865476))


def generated_cases(count, seed):
    """h, k, r, upper reaching every regime: typical limits and correlations,
    zeros, beyond the cut-offs, huge, subnormal and non-finite values,
    r = 0, +-1, just inside and outside [-1, 1], and arbitrary bit patterns.

    r near 1/sqrt(2) (slope 1 after rounding) with a huge limit runs a
    T series of about 10^8 terms, 0.17 s a call; LONG_SERIES holds a few of
    those, and the generator keeps to 0.7."""
    generator = np.random.default_rng(seed)
    special = np.array([0.0, -0.0, 5e-324, -5e-324, 1e-310, 1e-170, 5.0, -5.0, 12.5, -12.5,
                        37.0, 1.3407807929942597e154, 1e300, np.inf, -np.inf, np.nan])

    def limits():
        choice = generator.integers(0, 10, count)
        values = generator.uniform(-4.0, 4.0, count)
        wide = generator.uniform(-14.0, 14.0, count)
        values[choice == 0] = wide[choice == 0]
        picks = special[generator.integers(0, special.size, count)]
        values[choice == 1] = picks[choice == 1]
        raw = generator.integers(0, 2**64, count, dtype=np.uint64, endpoint=False).view(np.float64)
        values[choice == 2] = raw[choice == 2]
        return values

    r = generator.uniform(-0.99, 0.99, count)
    choice = generator.integers(0, 12, count)
    unit = np.array([0.0, -0.0, 1.0, -1.0, 0.9999999999999999, -0.9999999999999999,
                     1.0000000000000002, 2.0, np.inf, np.nan, 1e-12, 0.7])
    r[choice == 0] = unit[generator.integers(0, unit.size, count)][choice == 0]
    raw = generator.integers(0, 2**64, count, dtype=np.uint64, endpoint=False).view(np.float64)
    r[choice == 1] = raw[choice == 1]
    wide = generator.uniform(-0.999999, 0.999999, count)
    r[choice == 2] = wide[choice == 2]
    h = limits()
    k = limits()
    upper = generator.choice(np.array([0, 1, 2, -1, 2**31 - 1, -(2**31)], dtype=np.int32), count,
                             p=[0.4, 0.4, 0.05, 0.05, 0.05, 0.05])
    return h, k, r, upper
