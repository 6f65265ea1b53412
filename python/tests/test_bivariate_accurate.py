"""The accurate family's bivariate functions through the package: the
reference values within a unit, the same bits as the C library on every
path (scalars, arrays, threads, out=), and NaN with a warning outside the
correlation's range."""
import ctypes
import math
import os
import warnings
from pathlib import Path

import numpy as np
import pytest

import quorvanta

ROOT = Path(__file__).resolve().parents[2]
REFERENCE = ROOT / "tests" / "cases" / "bivariate_reference.txt"


def references():
    rows = []
    for line in REFERENCE.read_text().splitlines():
        if line.startswith("cdf "):
            words = line.split()
            rows.append(tuple(float(w) for w in words[1:4]) + tuple(float.fromhex(w) for w in words[4:8]))
    assert len(rows) > 200
    return rows


def ulps(got, hi, lo):
    unit = 2.0 ** -1074 if abs(hi) < 2.0 ** -1022 else math.ulp(hi)
    return abs((got - hi) - lo) / unit


def test_reference_values_within_a_unit_as_arrays_and_scalars():
    rows = references()
    x, y, rho = (np.array([r[i] for r in rows]) for i in range(3))
    cdf = quorvanta.bvn_cdf(x, y, rho, threads=4)
    log_cdf = quorvanta.bvn_logcdf(x, y, rho)
    for i, row in enumerate(rows):
        assert ulps(cdf[i], row[3], row[4]) <= 1.0, row
        assert ulps(log_cdf[i], row[5], row[6]) <= 1.0, row
    # A scalar call and the upper orthant give the same bits.
    assert quorvanta.bvn_cdf(*rows[0][:3]) == cdf[0]
    assert np.array_equal(quorvanta.bvn_sf(-x, -y, rho).view(np.uint64), cdf.view(np.uint64))


def library():
    module = os.environ.get("QUORVANTA_MODULE")
    if not module:
        pytest.skip("QUORVANTA_MODULE not set")
    path = Path(module).with_name("libquorvanta_accurate.so.1")
    if not path.exists():
        pytest.skip("no libquorvanta_accurate.so.1 beside the module")
    lib = ctypes.CDLL(str(path))
    for name in ("quorvanta_bvn_cdf", "quorvanta_bvn_logsf", "quorvanta_bvn_pdf"):
        getattr(lib, name).restype = ctypes.c_double
        getattr(lib, name).argtypes = [ctypes.c_double] * 3
    lib.quorvanta_bvn_rect.restype = ctypes.c_double
    lib.quorvanta_bvn_rect.argtypes = [ctypes.c_double] * 5
    return lib


def test_the_same_bits_as_the_c_library_on_every_layout():
    lib = library()
    rng = np.random.default_rng(5)
    x = rng.uniform(-10, 10, (3, 40))
    y = rng.uniform(-10, 10, (3, 40))
    rho = rng.uniform(-1, 1, 40)
    expected = np.array([[lib.quorvanta_bvn_cdf(x[i, j], y[i, j], rho[j]) for j in range(40)] for i in range(3)])
    out = np.empty((40, 3)).T  # a strided out
    for got in (quorvanta.bvn_cdf(x, y, rho), quorvanta.bvn_cdf(x, y, rho, threads=3),
                quorvanta.bvn_cdf(x, y, rho, out=out)):
        assert np.array_equal(got.view(np.uint64), expected.view(np.uint64))
    assert quorvanta.bvn_logsf(1.5, -2.0, 0.3) == lib.quorvanta_bvn_logsf(1.5, -2.0, 0.3)
    assert quorvanta.bvn_pdf(0.5, 0.25, -0.8) == lib.quorvanta_bvn_pdf(0.5, 0.25, -0.8)
    a1 = rng.uniform(-3, 1, 50)
    width = 10.0 ** -rng.uniform(0, 6, 50)
    got = quorvanta.bvn_rect(a1, a1 + width, -1.0, -1.0 + width, 0.4, threads=2)
    want = [lib.quorvanta_bvn_rect(a, a + w, -1.0, -1.0 + w, 0.4) for a, w in zip(a1, width)]
    assert np.array_equal(got.view(np.uint64), np.array(want).view(np.uint64))


def test_limits_and_a_bad_correlation():
    assert quorvanta.bvn_cdf(math.inf, 0.3, 0.5) == quorvanta.norm_cdf(0.3)
    assert quorvanta.bvn_cdf(-math.inf, 0.3, 0.5) == 0.0
    assert quorvanta.bvn_logcdf(2.0, -math.inf, -0.2) == -math.inf
    with pytest.warns(RuntimeWarning, match="outside"):
        assert math.isnan(quorvanta.bvn_cdf(0.0, 0.0, 1.5))
    with pytest.warns(RuntimeWarning):
        result = quorvanta.bvn_sf([0.0, 1.0], 0.0, [0.5, -2.0])
    assert not math.isnan(result[0]) and math.isnan(result[1])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        quorvanta.bvn_cdf(0.0, 0.0, [1.0, -1.0, 0.0])  # the ends of the range are fine


def c_library_function(name, argtypes, restype):
    """The accurate library's quorvanta_<name>, beside the module the tests
    are given, as ctypes calls it."""
    path = os.environ.get("QUORVANTA_MODULE")
    if not path:
        pytest.skip("QUORVANTA_MODULE (the path of libquorvanta.so.1) is not set")
    library = ctypes.CDLL(str(Path(path).parent / "libquorvanta_accurate.so.1"))
    function = getattr(library, "quorvanta_" + name)
    function.argtypes = argtypes
    function.restype = restype
    return function


@pytest.mark.parametrize("name", ["bvn_cdf_gradient", "bvn_logcdf_gradient", "bvn_logsf_gradient"])
def test_gradients_give_the_librarys_bits_with_a_last_axis_of_three(name):
    reference = c_library_function(name, [ctypes.c_double] * 3 + [ctypes.POINTER(ctypes.c_double)], None)
    generator = np.random.default_rng(sum(map(ord, name)))
    x = np.concatenate([generator.uniform(-5, 5, 2000), generator.uniform(-40, -5, 200)])
    y = np.concatenate([generator.uniform(-5, 5, 2000), generator.uniform(-40, 5, 200)])
    rho = generator.uniform(-0.99, 0.99, x.size)
    expected = np.empty((x.size, 3))
    for i in range(x.size):
        g = (ctypes.c_double * 3)()
        reference(x[i], y[i], rho[i], g)
        expected[i] = list(g)
    function = getattr(quorvanta, name)
    assert np.array_equal(function(x, y, rho).view(np.uint64), expected.view(np.uint64))
    assert np.array_equal(function(x, y, rho, threads=4).view(np.uint64), expected.view(np.uint64))
    # One point: three components; broadcasting: the shape and an axis of three.
    assert function(x[0], y[0], rho[0]).shape == (3,)
    assert function(x[:6].reshape(2, 3), y[0], 0.5).shape == (2, 3, 3)
    out = np.empty((x.size, 3))
    assert function(x, y, rho, out=out) is out
    assert np.array_equal(out.view(np.uint64), expected.view(np.uint64))
    with pytest.raises(ValueError):
        function(x, y, rho, out=np.empty(x.size))


def test_the_log_gradient_where_phi2_underflows():
    # Phi2(-40, 0; 0.5) is about 1e-350; d/dx log Phi2 is about 40.
    g = quorvanta.bvn_logcdf_gradient(-40.0, 0.0, 0.5)
    assert g[0] == 40.02496884720726 and np.all(np.isfinite(g))
    assert np.all(np.isnan(quorvanta.bvn_logcdf_gradient(-np.inf, 0.0, 0.5)))


@pytest.mark.parametrize("name", ["owens_t", "owens_t_log"])
def test_owens_t_gives_the_librarys_bits_broadcast_threaded_and_into_out(name):
    reference = c_library_function(name, [ctypes.c_double] * 2, ctypes.c_double)
    generator = np.random.default_rng(sum(map(ord, name)))
    h = np.concatenate([generator.uniform(-6, 6, 3000), generator.uniform(30, 60, 100)])
    a = np.concatenate([np.exp2(generator.uniform(-20, 20, 3000)), generator.uniform(-3, 3, 100)])
    expected = np.array([reference(u, v) for u, v in zip(h, a)])
    function = getattr(quorvanta, name)
    assert np.array_equal(function(h, a).view(np.uint64), expected.view(np.uint64))
    assert np.array_equal(function(h, a, threads=4).view(np.uint64), expected.view(np.uint64))
    assert function(float(h[0]), float(a[0])) == expected[0]
    grid = function(h[:4, None], a[None, :5])
    assert grid.shape == (4, 5) and grid[2, 3] == reference(h[2], a[3])
    out = np.empty_like(h)
    assert function(h, a, out=out) is out
    assert np.array_equal(out.view(np.uint64), expected.view(np.uint64))
    with pytest.raises(TypeError):
        function("1", 0.5)


def test_owens_t_where_only_its_logarithm_is_a_double():
    assert quorvanta.owens_t(40.0, 0.5) == 0.0
    assert quorvanta.owens_t_log(40.0, 0.5) == -805.3015891943137
    assert quorvanta.owens_t(1.0, -np.inf) == -quorvanta.norm_sf(1.0) / 2
