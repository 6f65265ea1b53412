"""The package gives the library's bits: the shared reference table and
generated cases against the built module."""
import math
import os
from pathlib import Path

import numpy as np
import pytest

import quorvanta
from conftest import ANY_NAN, LONG_SERIES, bits, generated_cases, golden_cases, read_cases, reference_rows, same_bits


def expected_value(pattern):
    return math.nan if pattern == ANY_NAN else float(np.uint64(pattern).view(np.float64))


def test_the_installed_package_is_tested():
    # The source folder holds no compiled extension; this must be an install.
    assert Path(quorvanta._ufuncs.__file__).suffix in (".so", ".pyd")


@pytest.mark.parametrize("kind,function", [("alnorm", quorvanta.alnorm), ("bivnor", quorvanta.bivnor)])
def test_reference_table_scalars_and_arrays(kind, function):
    rows = reference_rows(kind)
    expected = [expected_value(pattern) for _, pattern, _ in rows]
    scalars = [function(*arguments) for arguments, _, _ in rows]
    for (arguments, pattern, why), value in zip(rows, scalars):
        assert isinstance(value, float)
        assert same_bits(value, expected_value(pattern)), "%s%r (%s): got %016X" % (
            kind, arguments, why, int(bits(value)))
    columns = [np.array(column) for column in zip(*(arguments for arguments, _, _ in rows))]
    assert same_bits(function(*columns), expected)
    # The same rows split across threads, in one array each.
    assert same_bits(function(*(np.repeat(c, 200) for c in columns), threads=4), np.repeat(expected, 200))


def test_lower_orthant_is_bivnor_of_the_negated_limits():
    rows = reference_rows("bivnor")
    x, y, r = (np.array(column, dtype=np.float64) for column in zip(*(a for a, _, _ in rows)))
    assert same_bits(quorvanta.bivnorm_cdf(x, y, r), quorvanta.bivnor(-x, -y, r))
    assert quorvanta.bivnorm_cdf(-1, -1, 0.5) == quorvanta.bivnor(1, 1, 0.5) == 0.06251409468739538


def test_generated_cases_equal_the_module(module):
    h, k, r, upper = generated_cases(300_000, seed=13)
    h, k, r = (np.concatenate([a, b]) for a, b in zip((h, k, r), LONG_SERIES))
    upper = np.concatenate([upper, np.ones(LONG_SERIES[0].size, dtype=upper.dtype)])
    ours = quorvanta.bivnor(h, k, r)
    theirs = np.fromiter(map(module.bivnor, h.tolist(), k.tolist(), r.tolist()), np.float64, h.size)
    assert same_bits(ours, theirs)
    ours = quorvanta.alnorm(h, upper)
    theirs = np.fromiter(map(module.alnorm, h.tolist(), upper.tolist()), np.float64, h.size)
    assert same_bits(ours, theirs)


def test_every_array_layout_gives_the_module_bits(module):
    """Arrays reach the core's batch entries, which compute several cases at
    once: every layout numpy hands a loop gives each element the module's
    bits for it."""
    h, k, r, upper = generated_cases(20_011, seed=29)
    expected = np.fromiter(map(module.bivnor, h.tolist(), k.tolist(), r.tolist()), np.float64, h.size)
    tails = np.fromiter(map(module.alnorm, h.tolist(), upper.tolist()), np.float64, h.size)
    unaligned = np.frombuffer(bytearray(8 * h.size + 1), dtype=np.float64, offset=1, count=h.size)
    unaligned[:] = h
    spread = np.repeat(k, 3)[::3]
    assert same_bits(quorvanta.bivnor(unaligned, spread, r), expected)
    assert same_bits(quorvanta.bivnor(h[::-1], k[::-1], r[::-1]), expected[::-1])
    assert same_bits(quorvanta.bivnorm_cdf(-h, -k, r, threads=3), expected)
    for n in (1, 2, 3, 5, 63, 64, 65, 513):
        assert same_bits(quorvanta.bivnor(h[:n], k[:n], r[:n]), expected[:n])
    assert same_bits(quorvanta.alnorm(h, upper.astype(np.int64)), tails)
    assert same_bits(quorvanta.alnorm(unaligned, upper, threads=2), tails)


def test_the_golden_file():
    """The project's golden file: the shared table and generated cases with
    the x86-64 build's bits (a NaN as any NaN), through arrays and one
    element at a time."""
    golden = golden_cases()
    if golden is None:
        pytest.skip("QUORVANTA_GOLDEN is not set")
    (h, k, r, orthants), (x, upper, tails) = golden
    assert h.size > 100_000 and x.size > 100_000
    assert same_bits(quorvanta.bivnor(h, k, r), orthants)
    assert same_bits(quorvanta.alnorm(x, upper), tails)
    assert same_bits([quorvanta.bivnor(float(a), float(b), float(c)) for a, b, c in zip(h[:2000], k[:2000], r[:2000])],
                     orthants[:2000])


ACCURATE = {name: getattr(quorvanta, name) for name in [
    "norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "norm_logpdf", "norm_ppf", "norm_isf", "norm_ppf_log",
    "bvn_cdf", "bvn_logcdf", "bvn_pdf", "bvn_logpdf", "bvn_rect", "owens_t", "owens_t_log"]}


def test_the_accurate_golden_file():
    """The accurate family's golden file: generated arguments over every
    path with the x86-64 build's bits, through arrays and one element at a
    time.  The package offers no logarithm of its own; every other function
    of the file is checked."""
    path = os.environ.get("QUORVANTA_ACCURATE_GOLDEN")
    if not path:
        pytest.skip("QUORVANTA_ACCURATE_GOLDEN is not set")
    cases = read_cases(path)
    assert {f for f, _, _, _ in cases} == set(ACCURATE) | {"log"}
    for name, function in ACCURATE.items():
        rows = [(a, e) for f, a, e, _ in cases if f == name]
        assert len(rows) > 500, name
        arguments = [np.array(column) for column in zip(*(a for a, _ in rows))]
        expected = np.array([e for _, e in rows], dtype=np.uint64).view(np.float64)
        with np.errstate(all="ignore"):
            assert same_bits(function(*arguments), expected), name
            assert same_bits([function(*a) for a, _ in rows[:300]], expected[:300]), name
