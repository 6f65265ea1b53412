"""Probabilities of the standard normal and the standard bivariate normal
distribution, to the last bit, as numpy functions.

    >>> import quorvanta
    >>> quorvanta.bivnor(1, 1, 0.5)          # P(X > 1, Y > 1), correlation 0.5
    0.06251409468739538
    >>> quorvanta.bivnorm_cdf(-1, -1, 0.5)   # P(X <= -1, Y <= -1): the same
    0.06251409468739538
    >>> quorvanta.alnorm([0.0, 1.0], 0)      # lower tails
    array([0.5       , 0.84134475])

Beside them, the accurate family gives true probabilities: correctly
rounded ``norm_cdf`` (also ``ndtr``), ``norm_sf``, ``norm_logcdf`` (also
``log_ndtr``), ``norm_pdf`` and ``norm_logpdf``, the quantiles
``norm_ppf`` (also ``ndtri``), ``norm_isf`` and ``norm_ppf_log`` (also
``ndtri_exp``); and within one unit in the last place the bivariate
``bvn_cdf``, ``bvn_sf``, ``bvn_logcdf``, ``bvn_logsf``, ``bvn_rect``,
``bvn_pdf`` and ``bvn_logpdf``, the gradients ``bvn_cdf_gradient``,
``bvn_logcdf_gradient`` and ``bvn_logsf_gradient``, and Owen's T function
``owens_t`` with ``owens_t_log``.

    >>> quorvanta.norm_sf(10.0)              # relative accuracy in the tail
    7.619853024160525e-24

Cost per element, one thread, on this project's x86-64 machine (with
AVX-512): ``alnorm`` about 0.02 microseconds, ``bivnor`` about 0.2 (0.09 with
the batch kernel on long arrays; a correlation a few units from
+-1/sqrt(2) with a large limit can take 0.2 s), ``norm_cdf`` and
``norm_sf`` 0.03, ``norm_logcdf`` 0.07, ``norm_pdf`` 0.03, ``norm_ppf``
0.2, ``bvn_pdf`` 0.1, the bivariate accurate probabilities about 1 (1.2 for
their logarithms), the gradients of the logarithms about 1.2 (that of Phi2
0.4), ``owens_t`` about 1.6, and ``bvn_rect`` about 26 on rectangles of
side 0.5.

The functions are the Quorvanta library's own, compiled into this package:
every result is bit for bit the value of the shared library's exports for the
same arguments, on any array layout and any number of threads.  They broadcast
like numpy ufuncs, accept ``out=``, release the GIL while they compute, and
work on dask arrays block by block.
"""
import inspect
import warnings

import numpy as np

from . import _ufuncs
from ._adapters import _is_dask, _is_other_array_type, _on_dask, _on_series, _series_in
from ._arguments import _INT32_MAX, _INT32_MIN, _selector
from ._threads import _evaluate, _evaluate_gradient, _thread_count
from ._ufuncs import __version__

__all__ = ["alnorm", "bivnor", "bivnorm_cdf",
           "norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "norm_logpdf", "ndtr", "log_ndtr",
           "norm_ppf", "norm_isf", "norm_ppf_log", "ndtri", "ndtri_exp",
           "bvn_cdf", "bvn_sf", "bvn_logcdf", "bvn_logsf", "bvn_pdf", "bvn_logpdf", "bvn_rect",
           "bvn_cdf_gradient", "bvn_logcdf_gradient", "bvn_logsf_gradient",
           "owens_t", "owens_t_log",
           "__version__"]



def _finish(result, values, out):
    # Python and numpy scalars in, a Python float out, as math.erfc would.
    if out is None and all(np.ndim(v) == 0 for v in values):
        return float(result)
    return result


def _real_arrays(function, values):
    """The arguments as arrays of real numbers (booleans, integers, floats);
    anything else (a string, None, complex, Fraction, Decimal) raises a
    TypeError that names the argument, where numpy's would say only that
    the ufunc does not support the input types."""
    arrays = [np.asarray(v) for v in values]
    for position, array in enumerate(arrays):
        if array.dtype.kind not in "biuf":
            name = list(inspect.signature(function).parameters)[position]
            value = values[position]
            what = ("an array of %s" % array.dtype) if isinstance(value, (np.ndarray, list, tuple)) \
                else type(value).__name__
            raise TypeError("%s: %s must be a real number or an array of them (float, int or bool), not %s"
                            % (function.__name__, name, what))
    return arrays


def _bivariate(function, ufunc, values, out, threads):
    """A package function of float arguments (limits, a correlation) over
    its ufunc."""
    count = _thread_count(threads)
    if _is_dask(values):
        return _on_dask(function, values, threads, out)
    if out is None and _series_in(values):
        return _on_series(function, values, threads)
    if out is None and _is_other_array_type(values):
        return ufunc(*values)
    arrays = _real_arrays(function, values)
    return _finish(_evaluate(ufunc, arrays, out, count), values, out)


# The keywords of a ufunc call besides out=: with any of them (or out= as a
# tuple) a function is its ufunc called with them, as numpy defines them
# (where=, casting=, dtype=, order=, subok=, signature=), on one thread.
_UFUNC_KEYWORDS = frozenset(["where", "casting", "dtype", "order", "subok", "signature"])


def _with_keywords(ufunc, values, out, threads, keywords):
    unknown = sorted(set(keywords) - _UFUNC_KEYWORDS)
    if unknown:
        raise TypeError("unexpected keyword argument %r (the ufunc keywords are %s)"
                        % (unknown[0], ", ".join(sorted(_UFUNC_KEYWORDS | {"out"}))))
    _thread_count(threads)
    if out is not None:
        keywords = dict(keywords, out=out)
    return ufunc(*values, **keywords)


# Python and numpy float scalars and Python ints: a scalar call goes straight
# to the ufunc, which gives the same bits as every other path (the same
# loop), without the array machinery's few microseconds.
_SCALAR_TYPES = (float, int, np.float64)


def _plain_scalars(*values):
    return all(type(v) in _SCALAR_TYPES for v in values)


def bivnor(h, k, r, out=None, *, threads=1, **keywords):
    """P(X > h, Y > k) for standard normal X and Y with correlation r.

    The upper-orthant probability of the standard bivariate normal
    distribution, computed by the Quorvanta library: bit for bit the value of
    its ``bivnor`` export.  Accuracy: the method's, about 1e-9 absolute (up
    to 3e-7 near its cut-off at 5), none in relative terms for small
    probabilities.  Returns -1.0 exactly where |r| > 1 (never
    clamped; every other result that is not NaN lies in [0, 1]); a NaN
    correlation gives NaN.

    h, k, r: numbers or array-likes, broadcast together as numpy does;
    integers and lists are converted to float64 as numpy would, strings and
    complex numbers raise TypeError.  Dask arrays give a dask array.
    out: an array of the broadcast shape to write into (returned).
    threads: how many threads share a large array, a non-negative integer
    (not a bool); 0 means all cores of this process, and no count goes
    beyond them.  The default is 1: the result is the same for every
    count, and hosts that already run one call per core (dask workers, a
    process pool, a web server) would only be slowed by more threads.

    Scalars in give a Python float back; otherwise a float64 array.

    Cost: about 0.2 microseconds an element (0.09 on long arrays, with the
    batch kernel); a correlation a few units from +-1/sqrt(2) with a large
    limit can take 0.2 s.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.bivnor, (h, k, r), out, threads, keywords)
    if out is None and type(threads) is int and threads >= 0 and _plain_scalars(h, k, r):
        return float(_ufuncs.bivnor(h, k, r))
    return _bivariate(bivnor, _ufuncs.bivnor, (h, k, r), out, threads)


def bivnorm_cdf(x, y, r, out=None, *, threads=1, **keywords):
    """P(X <= x, Y <= y) for standard normal X and Y with correlation r.

    The lower-orthant probability, the bivariate normal CDF that
    ``scipy.stats.multivariate_normal.cdf`` and R's ``pbivnorm`` give.  It is
    exactly ``bivnor(-x, -y, r)``, to the bit (negation only flips a sign),
    with bivnor's -1.0 for |r| > 1.  Arguments as for bivnor.

    Cost: as bivnor.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.bivnorm_cdf, (x, y, r), out, threads, keywords)
    if out is None and type(threads) is int and threads >= 0 and _plain_scalars(x, y, r):
        return float(_ufuncs.bivnorm_cdf(x, y, r))
    return _bivariate(bivnorm_cdf, _ufuncs.bivnorm_cdf, (x, y, r), out, threads)


def alnorm(x, upper=1, out=None, *, threads=1, **keywords):
    """A tail area of the standard normal distribution at x.

    upper = 1 (the default) gives the upper tail Q(x) = P(X > x), upper = 0
    the lower tail P(X < x); any other 32-bit selector gives the upper tail
    of |x| up to |x| = 5 and 0 beyond, as the library defines.  The computed
    lower tail is exactly 1 beyond x = 5 and the upper tail exactly 0 beyond
    x = 12.5.  Bit for bit the value of the library's ``alnorm`` export,
    accurate to 5e-12 absolute; for true probabilities with relative
    accuracy in the tails use norm_sf and norm_cdf.

    upper: a whole number of any numeric type (1, 1.0, True, Fraction(1),
    arrays of them); a value outside the 32-bit signed range raises
    OverflowError, a fractional one (or NaN) TypeError.  Other arguments as
    for bivnor.

    Cost: about 0.03 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.alnorm, (x, _selector(upper)), out, threads, keywords)
    if (out is None and type(threads) is int and threads >= 0 and _plain_scalars(x)
            and type(upper) is int and _INT32_MIN <= upper <= _INT32_MAX):
        return float(_ufuncs.alnorm(x, upper))
    values = (x, upper)
    count = _thread_count(threads)
    if _is_dask(values):
        return _on_dask(alnorm, values, threads, out)
    if out is None and _series_in(values):
        return _on_series(alnorm, values, threads, selector=1)
    selector = _selector(upper)
    if out is None and _is_other_array_type(values):
        return _ufuncs.alnorm(x, selector)
    arrays = [_real_arrays(alnorm, (x,))[0], selector]
    return _finish(_evaluate(_ufuncs.alnorm, arrays, out, count), values, out)


# ---------------------------------------------------------------------------
# The accurate family: true probabilities, each the exact value rounded to
# the nearest double (correctly rounded), in relative terms down to the
# smallest subnormal.  Not the module's method: use alnorm, bivnor and
# bivnorm_cdf for the values a spreadsheet or a published table defines, and
# these where the numbers are to be probabilities (likelihoods, tails).


def _unary(function, ufunc, x, out, threads):
    if out is None and type(threads) is int and threads >= 0 and type(x) in _SCALAR_TYPES:
        return float(ufunc(x))
    values = (x,)
    count = _thread_count(threads)
    if _is_dask(values):
        return _on_dask(function, values, threads, out)
    if out is None and _is_other_array_type(values):
        return ufunc(x)
    return _finish(_evaluate(ufunc, _real_arrays(function, values), out, count), values, out)


def norm_cdf(x, out=None, *, threads=1, **keywords):
    """Phi(x) = P(X <= x) for a standard normal X, correctly rounded.

    The exact value rounded to the nearest double for every x, subnormal
    results included: 1.0 from x = 8.3 on, 0.0 below about -38.62, and NaN
    for NaN.  scipy's ``scipy.special.ndtr`` and ``scipy.stats.norm.cdf``
    compute the same function to a few units in the last place; this is the
    same bits on every platform.  ``ndtr`` is another name for it.

    x: a number or an array-like (broadcast, cast to float64 as numpy does;
    dask arrays give a dask array).  out and threads as for bivnor.

    Cost: about 0.03 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_cdf, (x,), out, threads, keywords)
    return _unary(norm_cdf, _ufuncs.norm_cdf, x, out, threads)


def norm_sf(x, out=None, *, threads=1, **keywords):
    """Q(x) = P(X > x) = Phi(-x), correctly rounded (``scipy.stats.norm.sf``).

    Unlike 1 - norm_cdf(x) it keeps its relative accuracy in the upper tail:
    norm_sf(10) = 7.619853024160525e-24.  Arguments as for norm_cdf.

    Cost: about 0.03 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_sf, (x,), out, threads, keywords)
    return _unary(norm_sf, _ufuncs.norm_sf, x, out, threads)


def norm_logcdf(x, out=None, *, threads=1, **keywords):
    """log Phi(x), correctly rounded (``scipy.special.log_ndtr``).

    Finite wherever the value is a double, also where Phi(x) underflows:
    norm_logcdf(-1e5) = -5000000012.431864; -inf below about -1.9e154 and
    at -inf, -0.0 above 38.62, 0.0 at +inf.  ``log_ndtr`` is another name.
    Arguments as for norm_cdf.

    Cost: about 0.07 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_logcdf, (x,), out, threads, keywords)
    return _unary(norm_logcdf, _ufuncs.norm_logcdf, x, out, threads)


def norm_pdf(x, out=None, *, threads=1, **keywords):
    """The standard normal density exp(-x^2/2) / sqrt(2 pi), correctly
    rounded (``scipy.stats.norm.pdf``).  Arguments as for norm_cdf.

    Cost: about 0.03 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_pdf, (x,), out, threads, keywords)
    return _unary(norm_pdf, _ufuncs.norm_pdf, x, out, threads)


def norm_logpdf(x, out=None, *, threads=1, **keywords):
    """log phi(x) = -x^2/2 - log sqrt(2 pi), correctly rounded
    (``scipy.stats.norm.logpdf``): finite where the density underflows,
    -inf only beyond |x| = 1.9e154, where the value is below the doubles.
    Arguments as for norm_cdf.

    Cost: about 0.02 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_logpdf, (x,), out, threads, keywords)
    return _unary(norm_logpdf, _ufuncs.norm_logpdf, x, out, threads)


def norm_ppf(p, out=None, *, threads=1, **keywords):
    """The standard normal quantile Phi^-1(p), correctly rounded
    (``scipy.special.ndtri``, ``scipy.stats.norm.ppf``): -inf at 0, +inf at
    1, NaN outside [0, 1]; subnormal probabilities included.  ``ndtri`` is
    another name for it.  Arguments as for norm_cdf.

    Cost: about 0.2 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_ppf, (p,), out, threads, keywords)
    return _unary(norm_ppf, _ufuncs.norm_ppf, p, out, threads)


def norm_isf(q, out=None, *, threads=1, **keywords):
    """The upper-tail quantile Q^-1(q), the x with P(X > x) = q, correctly
    rounded (``scipy.stats.norm.isf``): q = 1e-300 needs no 1 - q.
    Arguments as for norm_cdf.

    Cost: about 0.2 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_isf, (q,), out, threads, keywords)
    return _unary(norm_isf, _ufuncs.norm_isf, q, out, threads)


def norm_ppf_log(y, out=None, *, threads=1, **keywords):
    """The quantile from the logarithm of the probability, Phi^-1(e^y) for
    y <= 0, correctly rounded (``scipy.special.ndtri_exp``): finite for
    every finite y, down to quantiles of -1.9e154; +inf at 0, NaN above.
    ``ndtri_exp`` is another name for it.  Arguments as for norm_cdf.

    Cost: about 0.2 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_ppf_log, (y,), out, threads, keywords)
    return _unary(norm_ppf_log, _ufuncs.norm_ppf_log, y, out, threads)


ndtr = norm_cdf
log_ndtr = norm_logcdf
ndtri = norm_ppf
ndtri_exp = norm_ppf_log


# ---- the accurate family: the bivariate normal distribution ---------------
#
# True probabilities of standard normal X and Y with correlation rho, each
# within one unit in the last place of the exact value, tails included
# (relative accuracy down to the smallest subnormal), with the same bits on
# every platform.  Not the module's method (bivnor, bivnorm_cdf): about a
# hundred times slower than it, and the right choice where the numbers are
# to be probabilities.  A correlation outside [-1, 1] gives NaN with a
# RuntimeWarning, as numpy's functions do outside their domain.


def _correlation_checked(rho):
    try:
        bad = np.any(np.abs(np.asarray(rho, dtype=np.float64)) > 1)
    except (TypeError, ValueError):
        return  # the ufunc says what is wrong with it
    if bad:
        warnings.warn("a correlation outside [-1, 1] gives NaN", RuntimeWarning, stacklevel=3)


def _accurate_bivariate(function, ufunc, values, out, threads, keywords):
    _correlation_checked(values[-1])
    if keywords or type(out) is tuple:
        return _with_keywords(ufunc, values, out, threads, keywords)
    if out is None and type(threads) is int and threads >= 0 and _plain_scalars(*values):
        return float(ufunc(*values))
    return _bivariate(function, ufunc, values, out, threads)


def bvn_cdf(x, y, rho, out=None, *, threads=1, **keywords):
    """Phi2(x, y; rho) = P(X <= x, Y <= y), within one unit in the last place.

    The lower-orthant probability (``scipy.stats.multivariate_normal.cdf``
    with unit variances, R's ``pbivnorm``), accurate in relative terms
    everywhere: bvn_cdf(-5, -5, -0.5) = 3.4325734800351083e-25.  Infinite
    limits give the univariate values exactly; rho = +-1 the degenerate
    distributions.  Arguments broadcast as for bivnor; out and threads too.

    Cost: about 1 microsecond an element: 2.6 to 3.4 times Genz's method
    (which has no relative accuracy in the tails) where the processor has
    AVX2 or AVX-512, about 5 times without (Windows' DLL, other processors).
    """
    return _accurate_bivariate(bvn_cdf, _ufuncs.bvn_cdf, (x, y, rho), out, threads, keywords)


def bvn_sf(h, k, rho, out=None, *, threads=1, **keywords):
    """P(X > h, Y > k), the upper orthant: bvn_cdf(-h, -k, rho) to the bit.

    Cost: as bvn_cdf.
    """
    return _accurate_bivariate(bvn_sf, _ufuncs.bvn_sf, (h, k, rho), out, threads, keywords)


def bvn_logcdf(x, y, rho, out=None, *, threads=1, **keywords):
    """log Phi2(x, y; rho), within one unit in the last place, finite
    wherever the probability is positive, also where it underflows:
    bvn_logcdf(-40, -40, 0.5) = -1074.9303321285277.

    Cost: as bvn_cdf.
    """
    return _accurate_bivariate(bvn_logcdf, _ufuncs.bvn_logcdf, (x, y, rho), out, threads, keywords)


def bvn_logsf(h, k, rho, out=None, *, threads=1, **keywords):
    """log P(X > h, Y > k), as bvn_logcdf(-h, -k, rho).

    Cost: as bvn_cdf.
    """
    return _accurate_bivariate(bvn_logsf, _ufuncs.bvn_logsf, (h, k, rho), out, threads, keywords)


def bvn_pdf(x, y, rho, out=None, *, threads=1, **keywords):
    """The bivariate normal density phi2(x, y; rho), within one unit in the
    last place (0, or inf on the line, at rho = +-1).

    Cost: about 0.1 microseconds an element.
    """
    return _accurate_bivariate(bvn_pdf, _ufuncs.bvn_pdf, (x, y, rho), out, threads, keywords)


def bvn_logpdf(x, y, rho, out=None, *, threads=1, **keywords):
    """log phi2(x, y; rho), within one unit in the last place: finite where
    the density underflows (+inf on the line and -inf off it at rho =
    +-1).

    Cost: about 0.4 microseconds an element.
    """
    return _accurate_bivariate(bvn_logpdf, _ufuncs.bvn_logpdf, (x, y, rho), out, threads, keywords)


# ---- the accurate family: Owen's T function -----------------------------


def _accurate_binary(function, ufunc, values, out, threads, keywords):
    if keywords or type(out) is tuple:
        return _with_keywords(ufunc, values, out, threads, keywords)
    if out is None and type(threads) is int and threads >= 0 and _plain_scalars(*values):
        return float(ufunc(*values))
    return _bivariate(function, ufunc, values, out, threads)


def owens_t(h, a, out=None, *, threads=1, **keywords):
    """Owen's T function T(h, a) = (1/2 pi) int_0^a exp(-h^2 (1 + x^2)/2) /
    (1 + x^2) dx (``scipy.special.owens_t``), within one unit in the last
    place in relative terms for every h and a, tails included:
    owens_t(30, 0.5) = 2.4533569635740936e-198.  Even in h, odd in a;
    owens_t(h, inf) = norm_sf(abs(h)) / 2.  Arguments broadcast; out and
    threads as for bivnor.

    Cost: about 1 to 2 microseconds an element.
    """
    return _accurate_binary(owens_t, _ufuncs.owens_t, (h, a), out, threads, keywords)


def owens_t_log(h, a, out=None, *, threads=1, **keywords):
    """log |T(h, a)|, finite where T underflows: owens_t_log(40, 0.5) =
    -805.3015891943137 (T is about 1e-350); the sign of T is a's.  -inf at
    a = 0 and beyond abs(h) = 1.9e154.

    Cost: as owens_t.
    """
    return _accurate_binary(owens_t_log, _ufuncs.owens_t_log, (h, a), out, threads, keywords)


def _gradient(function, gufunc, values, out, threads):
    """A gradient over its generalized ufunc: the broadcast shape with a
    last axis of three (x, y, rho); one point gives an array of three."""
    _correlation_checked(values[-1])
    count = _thread_count(threads)
    if _is_dask(values):
        raise TypeError("%s: dask arrays are not taken here (the result has an axis more); "
                        "use da.map_blocks with new_axis" % function.__name__)
    return _evaluate_gradient(gufunc, _real_arrays(function, values), out, count)


def bvn_cdf_gradient(x, y, rho, out=None, *, threads=1):
    """The gradient of Phi2(x, y; rho) in (x, y, rho): phi(x) Phi((y - rho
    x)/s), phi(y) Phi((x - rho y)/s) and phi2(x, y; rho), s = sqrt(1 -
    rho^2), each within two units in the last place.  The arguments
    broadcast; the result has their shape and a last axis of three (one
    point gives an array of three); out, of that shape, takes it.

    Cost: about 0.4 microseconds an element.
    """
    return _gradient(bvn_cdf_gradient, _ufuncs.bvn_cdf_gradient, (x, y, rho), out, threads)


def bvn_logcdf_gradient(x, y, rho, out=None, *, threads=1):
    """The gradient of log Phi2(x, y; rho) in (x, y, rho), each component
    within two units in the last place, finite where Phi2 underflows (at
    (-40, 0, 0.5), where Phi2 is 1e-350, the x-component is 40.02); NaN
    where Phi2 is 0.  Arguments and result as for bvn_cdf_gradient.

    Cost: about the cost of bvn_logcdf, 1.2 microseconds an element.
    """
    return _gradient(bvn_logcdf_gradient, _ufuncs.bvn_logcdf_gradient, (x, y, rho), out, threads)


def bvn_logsf_gradient(h, k, rho, out=None, *, threads=1):
    """The gradient of log P(X > h, Y > k; rho) in (h, k, rho), as
    bvn_logcdf_gradient (it is that of the lower orthant at (-h, -k), the
    first two components negated).
    """
    return _gradient(bvn_logsf_gradient, _ufuncs.bvn_logsf_gradient, (h, k, rho), out, threads)


def bvn_rect(a1, b1, a2, b2, rho, out=None, *, threads=1, **keywords):
    """P(a1 < X <= b1, a2 < Y <= b2; rho), the probability of a rectangle
    (the cells of ordinal models).  A small rectangle keeps its relative
    accuracy: it is integrated directly rather than taken as the difference
    of four nearly equal orthants.  An empty rectangle gives 0.

    Cost: up to about six times bvn_cdf's (four orthants, or the
    integral where they would cancel).
    """
    return _accurate_bivariate(bvn_rect, _ufuncs.bvn_rect, (a1, b1, a2, b2, rho), out, threads, keywords)
