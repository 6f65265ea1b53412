"""The accurate family: the C library's bits through every array path, the
values a scipy user checks, and the ufunc conventions."""
import math

import numpy as np
import pytest

import quorvanta
from conftest import bits, same_bits

FUNCTIONS = ["norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "norm_logpdf"]
QUANTILES = ["norm_ppf", "norm_isf", "norm_ppf_log"]


def arguments(count, seed):
    """Typical values, the tails, the underflow ends, tiny and huge
    magnitudes, both signs, and the special values."""
    generator = np.random.default_rng(seed)
    parts = [
        generator.uniform(-8, 8, count),
        generator.uniform(-40, 40, count),
        generator.uniform(37.5, 38.8, count) * generator.choice([-1, 1], count),
        np.ldexp(generator.uniform(1, 2, count), generator.integers(-1074, 1024, count))
        * generator.choice([-1, 1], count),
        np.array([0.0, -0.0, np.inf, -np.inf, np.nan, 5.0, -5.0, 8.3, 38.5, -38.5, -1e5, 1e-310]),
    ]
    return np.concatenate(parts)


@pytest.mark.parametrize("name", FUNCTIONS)
def test_arrays_threads_and_strides_give_the_librarys_bits(name, accurate_library):
    x = arguments(20_000, seed=sum(map(ord, name)))
    reference = getattr(accurate_library, "quorvanta_" + name)
    expected = np.fromiter(map(reference, x.tolist()), np.float64, x.size)
    function = getattr(quorvanta, name)
    assert same_bits(function(x), expected)
    assert same_bits(function(x, threads=4), expected)
    # A strided view and a reversed one, on threads, into a given out.
    out = np.empty(x.size // 2)
    assert function(x[::2], out=out, threads=3) is out
    assert same_bits(out, expected[::2])
    assert same_bits(function(x[::-1]), expected[::-1])
    # Scalars give Python floats, with the same bits.
    assert isinstance(function(float(x[7])), float)
    assert bits(function(float(x[7]))) == bits(expected[7])


@pytest.mark.parametrize("name", QUANTILES)
def test_quantiles_give_the_librarys_bits(name, accurate_library):
    generator = np.random.default_rng(sum(map(ord, name)))
    p = np.concatenate([generator.uniform(0, 1, 3000), 10.0 ** -generator.uniform(0, 320, 3000),
                        [0.0, 0.5, 1.0, np.nan, -0.5, 1.5, 5e-324]])
    x = -p * 100 if name == "norm_ppf_log" else p
    reference = getattr(accurate_library, "quorvanta_" + name)
    expected = np.fromiter(map(reference, x.tolist()), np.float64, x.size)
    with np.errstate(all="ignore"):
        assert same_bits(getattr(quorvanta, name)(x), expected)
        assert same_bits(getattr(quorvanta, name)(x, threads=4), expected)


@pytest.mark.parametrize("value,name,pattern", [
    (1.0, "norm_cdf", 0x3FEAEC4BD120D37D),      # 0.8413447460685429
    (10.0, "norm_sf", 0x3B226C75E84FB10D),      # 7.619853024160525e-24, no cancellation
    (-1e5, "norm_logcdf", 0xC1F2A05F20C6E8EA),  # finite where Phi underflows
    (0.0, "norm_pdf", 0x3FD9884533D43651),      # 1/sqrt(2 pi)
    (38.5, "norm_pdf", 0x000000000000000B),     # a subnormal result
    (40.0, "norm_logpdf", 0xC0890759FC721930),  # -800.9189385332047, where phi underflows
    (0.975, "norm_ppf", 0x3FFF5C0331EEFF83),    # 1.9599639845400538
    (1e-300, "norm_isf", 0x404286074064C26E),   # 37.0470962993612, no 1 - q
    (-1e5, "norm_ppf_log", 0xC07BF32A928FD59B), # -447.1978936785251, where e^y underflows
])
def test_values_a_scipy_user_checks(value, name, pattern):
    assert bits(getattr(quorvanta, name)(value)) == pattern


def test_aliases_and_the_complement():
    assert quorvanta.ndtr is quorvanta.norm_cdf
    assert quorvanta.log_ndtr is quorvanta.norm_logcdf
    assert quorvanta.ndtri is quorvanta.norm_ppf
    assert quorvanta.ndtri_exp is quorvanta.norm_ppf_log
    p = np.linspace(0.001, 0.999, 999)
    p = p[p != 0.5]  # where the two are +0 and -0
    assert same_bits(quorvanta.norm_ppf(p), -quorvanta.norm_isf(p))
    x = np.linspace(-30, 30, 1001)
    assert same_bits(quorvanta.norm_sf(x), quorvanta.norm_cdf(-x))
    # Where 1 - Phi has no digits left, Q still has all of them.
    assert quorvanta.norm_sf(9.0) != 0.0 and 1.0 - quorvanta.norm_cdf(9.0) == 0.0


def test_nan_and_infinities():
    assert math.isnan(quorvanta.norm_cdf(math.nan))
    assert quorvanta.norm_cdf(math.inf) == 1.0 and quorvanta.norm_cdf(-math.inf) == 0.0
    assert quorvanta.norm_logcdf(-math.inf) == -math.inf
    assert quorvanta.norm_pdf(math.inf) == 0.0


def test_bad_arguments_raise_as_numpy_does():
    with pytest.raises(TypeError):
        quorvanta.norm_cdf("1.0")
    with pytest.raises(ValueError):
        quorvanta.norm_cdf([1.0, 2.0], out=np.empty(3))
