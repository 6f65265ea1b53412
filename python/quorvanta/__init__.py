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
``log_ndtr``) and ``norm_pdf``; and within one unit in the last place the
bivariate ``bvn_cdf``, ``bvn_sf``, ``bvn_logcdf``, ``bvn_logsf``,
``bvn_rect`` and ``bvn_pdf``.

    >>> quorvanta.norm_sf(10.0)              # relative accuracy in the tail
    7.619853024160525e-24

Cost per element, one thread, on this project's x86-64 machine: ``alnorm``
about 0.03 microseconds, ``bivnor`` about 0.2 (0.12 with the batch kernel on
long arrays; a correlation a few units from +-1/sqrt(2) with a large limit
can take 0.2 s), ``norm_cdf``, ``norm_sf`` and ``norm_logcdf`` about 0.1,
``norm_pdf`` 0.05, ``bvn_pdf`` 0.1, the bivariate accurate probabilities
about 25 and ``bvn_rect`` up to about 6 times that.

The functions are the Quorvanta library's own, compiled into this package:
every result is bit for bit the value of the shared library's exports for the
same arguments, on any array layout and any number of threads.  They broadcast
like numpy ufuncs, accept ``out=``, release the GIL while they compute, and
work on dask arrays block by block.
"""
import decimal
import inspect
import math
import numbers
import operator
import os
import threading
import time
import warnings
import signal
from concurrent.futures import ThreadPoolExecutor
from concurrent.futures import TimeoutError as _FutureTimeout

import numpy as np

from . import _ufuncs
from ._ufuncs import __version__

__all__ = ["alnorm", "bivnor", "bivnorm_cdf",
           "norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "ndtr", "log_ndtr",
           "bvn_cdf", "bvn_sf", "bvn_logcdf", "bvn_logsf", "bvn_pdf", "bvn_rect",
           "__version__"]

_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1

# Below this many elements per thread, starting a thread costs more than it
# saves (a call takes about 0.2 microseconds).
_MIN_ELEMENTS_PER_THREAD = 1 << 14
# Slices for the threads to take in turn: many, so that threads slowed by
# other work end at about the same time as the others (32 per thread gave
# about a tenth more throughput than 8 on 15 busy cores), but none below a
# few thousand elements, where taking one would cost a noticeable share.
_SLICES_PER_THREAD = 32
_MIN_ELEMENTS_PER_SLICE = 1 << 12


def _cores():
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)


def _thread_count(threads):
    """threads as a count of threads: a non-negative integer (a bool is
    refused: threads=False meant all cores), 0 for all cores, capped at the
    cores this process may run on (more threads would only wait)."""
    if isinstance(threads, (bool, np.bool_)):
        raise TypeError("threads must be an integer count, not a bool")
    try:
        count = operator.index(threads)
    except TypeError:
        raise TypeError("threads must be an integer, not %s" % type(threads).__name__) from None
    if count < 0:
        raise ValueError("threads must be 0 (all cores) or a positive count, not %d" % count)
    cores = _cores()
    return cores if count == 0 else min(count, cores)


def _is_dask(values):
    return any(type(v).__module__.split(".")[0] == "dask" for v in values)


def _is_other_array_type(values):
    # pandas, xarray and the like: let the ufunc protocol keep their labels;
    # masked arrays: numpy's own handling of ufuncs keeps their masks.
    return any((hasattr(type(v), "__array_ufunc__") and not isinstance(v, (np.ndarray, np.generic)))
               or isinstance(v, np.ma.MaskedArray) for v in values)


def _series_in(values):
    return any(type(v).__name__ == "Series" and type(v).__module__.split(".")[0] == "pandas" for v in values)


def _on_series(function, values, threads, selector=None):
    """pandas Series in any mix with scalars and arrays, aligned by label as
    np.add aligns two Series (an outer join of their indexes; a label
    missing from one gives NaN there), the result a Series on that index,
    with the Series' name when they share one.  selector is the position of
    alnorm's selector."""
    import pandas as pd

    series = [v for v in values if isinstance(v, pd.Series)]
    index = series[0].index
    for other in series[1:]:
        if not index.equals(other.index):
            index = index.join(other.index, how="outer")
    arguments = []
    missing = np.zeros(len(index), dtype=bool)
    # pandas' nullable dtypes (Float64, Int64, boolean): NA in gives NA out,
    # and the result is Float64, as numpy's ufuncs give it for such Series.
    nullable = False
    for position, value in enumerate(values):
        if not isinstance(value, pd.Series):
            arguments.append(value)
            continue
        # A label one Series lacks gives NaN there, whatever the library
        # would make of a NaN argument (alnorm(NaN, 1) is 0).
        missing |= ~index.isin(value.index)
        aligned = value.reindex(index)
        if pd.api.types.is_extension_array_dtype(aligned.dtype):
            nullable = True
            missing |= aligned.isna().to_numpy()
            # NA stands as a harmless value until the result is masked.
            aligned = aligned.to_numpy(dtype=np.float64, na_value=1.0)
            arguments.append(_selector(aligned) if position == selector else aligned)
        elif position == selector:
            # Filled with 0 where the label is missing, so that an integer
            # selector stays integer.
            arguments.append(_selector(value.reindex(index, fill_value=0).to_numpy()))
        else:
            arguments.append(aligned.to_numpy(dtype=np.float64))
    result = np.array(function(*arguments, threads=threads), dtype=np.float64, ndmin=1)
    names = {s.name for s in series}
    name = names.pop() if len(names) == 1 else None
    if nullable:
        masked = pd.array(result, dtype="Float64")
        masked[missing] = pd.NA
        return pd.Series(masked, index=index, name=name)
    result[missing] = np.nan
    return pd.Series(result, index=index, name=name)


def _on_dask(function, values, threads, out=None):
    if out is not None:
        raise TypeError("out= cannot be used with dask arrays: the result is a dask array, "
                        "computed later; write it with da.store or compute it first")
    import dask.array as da

    dask_values = [v for v in values if _is_dask((v,))]
    if any(math.isnan(size) for v in dask_values for size in v.shape):
        # Unknown chunk sizes (after a boolean selection, say) cannot be
        # broadcast: the dask arrays go blockwise as they are, chunk for
        # chunk, and anything else (scalars) to every block.
        return da.map_blocks(_BlockFunction(function, threads), *values, dtype=np.float64)
    arrays = da.broadcast_arrays(*(da.asarray(v) for v in values))
    return da.map_blocks(_BlockFunction(function, threads), *arrays, dtype=np.float64)


class _BlockFunction:
    """A package function with its threads count, picklable for dask workers."""

    def __init__(self, function, threads):
        self.function = function
        self.threads = threads

    def __call__(self, *blocks):
        return self.function(*blocks, threads=self.threads)


def _evaluate(ufunc, arrays, out, count):
    """Runs ufunc over the broadcast arrays, split into slices along the
    longest axis when more than one thread is asked for.  Every element is
    computed by the same call whatever the split, so the bits do not depend
    on it.  count comes from _thread_count."""
    shapes = [a.shape for a in arrays]
    if out is not None:
        if not isinstance(out, np.ndarray):
            raise TypeError("out must be a numpy array, not %s" % type(out).__name__)
        if out.size > 1 and 0 in out.strides:
            # Several elements in one place: which result it ends with
            # would depend on the order of the writes.
            raise ValueError("out has a zero stride: several results would be written to one element")
        shape = np.broadcast_shapes(*shapes, out.shape)
        if shape != out.shape:
            raise ValueError("out has shape %s, the arguments broadcast to %s" % (out.shape, shape))
    else:
        shape = np.broadcast_shapes(*shapes)
    size = int(np.prod(shape, dtype=np.int64))
    count = min(count, max(1, size // _MIN_ELEMENTS_PER_THREAD))
    if size <= 1:
        return ufunc(*arrays, out=out)
    if out is None:
        out = np.empty(shape, dtype=np.float64)
    # Read-only views with zero strides where an argument is broadcast:
    # nothing input-sized is copied.  An argument that overlaps out other
    # than element for element is copied first: the threads' blocks would
    # otherwise read what another thread has already written.
    views = [_apart_from(np.broadcast_to(a, shape), out) for a in arrays]
    # One-dimensional operands of the loops' own types run in the
    # extension's blocks, which also see Ctrl-C between them (numpy's own
    # loop would finish every element first).
    name = _threaded_loop(ufunc, views, out)
    if name is not None:
        _ufuncs.run_threaded(name, tuple(views), out, count,
                             threading.current_thread() is threading.main_thread())
        return out
    if count <= 1:
        # Any other layout, type or broadcast on one thread: in stretches
        # through the extension's blocks as well, so that Ctrl-C is seen
        # there too; operands its loops do not take go to numpy as they are
        # (which casts them, or raises its own error).
        if not _in_stretches(ufunc, views, out):
            ufunc(*arrays, out=out)
        return out
    axis = int(np.argmax(shape))
    # Many more slices than threads, taken in turn by whichever thread is
    # free: a thread slowed by other work on the machine takes fewer.
    pieces = min(shape[axis], count * _SLICES_PER_THREAD, max(count, size // _MIN_ELEMENTS_PER_SLICE))
    count = min(count, pieces)
    edges = np.linspace(0, shape[axis], pieces + 1).astype(np.int64)
    slices = [(slice(None),) * axis + (slice(int(a), int(b)),) for a, b in zip(edges[:-1], edges[1:])]

    taking = threading.Lock()
    remaining = iter(slices)
    cancelled = threading.Event()

    def work():
        while not cancelled.is_set():
            with taking:
                index = next(remaining, None)
            if index is None:
                return
            # The slice in pieces along the axis that start at one index and
            # double while a piece takes under 5 ms: a slow element (0.2 s
            # for a long T series) never holds up a cancelled call for long.
            start, stop = index[axis].start, index[axis].stop
            step = 1
            while start < stop and not cancelled.is_set():
                end = min(start + step, stop)
                piece = (slice(None),) * axis + (slice(start, end),)
                began = time.monotonic()
                ufunc(*(v[piece] for v in views), out=out[piece])
                if time.monotonic() - began < 0.005:
                    step *= 2
                start = end

    try:
        _run_on_pool(work, count)
    except BaseException:
        # Ctrl-C while waiting: the threads take no further slice (the ones
        # under way end), and the interrupt goes on to the caller.
        cancelled.set()
        raise
    return out


def _apart_from(view, out):
    if not np.may_share_memory(view, out):
        return view
    same = (view.__array_interface__["data"][0] == out.__array_interface__["data"][0]
            and view.strides == out.strides and view.dtype.itemsize == out.dtype.itemsize)
    return view if same else view.copy()


def _threaded_loop(ufunc, views, out):
    """The name of the ufunc whose extension loop runs these operands on
    threads, if they are one-dimensional and of the loop's own types
    (anything else goes through numpy's casting, slice by slice)."""
    if out.ndim != 1 or out.dtype != np.float64 or not out.flags.writeable:
        return None
    types = _loop_for(ufunc, [v.dtype for v in views])
    if types is None:
        return None
    return ufunc.__name__ if all(v.dtype == t for v, t in zip(views, types)) else None


# Elements per stretch of the one-thread path: numpy's iterator hands them
# over in the loops' own types (casting, byte order and strides taken care
# of in its buffers), and each stretch runs in the extension's blocks.
_STRETCH = 1 << 16


def _in_stretches(ufunc, views, out):
    """Runs ufunc over views into out through the extension's loop, in
    stretches of the broadcast shape: True, or False (nothing done) where
    the operands are not ones the ufunc's own loops take by safe casting,
    as numpy chooses a loop, or out cannot take a float64 result."""
    loop = _loop_for(ufunc, [v.dtype for v in views])
    if loop is None or not np.can_cast(np.float64, out.dtype, "same_kind") or not out.flags.writeable:
        return False
    types = loop
    main = threading.current_thread() is threading.main_thread()
    iterator = np.nditer(list(views) + [out],
                         flags=["external_loop", "buffered", "grow_inner", "zerosize_ok"],
                         op_flags=[["readonly"]] * len(views) + [["writeonly"]],
                         op_dtypes=types + [np.float64], casting="same_kind", buffersize=_STRETCH)
    with iterator:
        for stretch in iterator:
            _ufuncs.run_threaded(ufunc.__name__, tuple(stretch[:-1]), stretch[-1], 1, main)
    return True


def _loop_for(ufunc, dtypes):
    """The input types of the extension's loop that numpy would choose for
    operands of these types (the first that they cast to safely), or None."""
    if getattr(_ufuncs, ufunc.__name__, None) is not ufunc:
        return None
    for signature in ufunc.types:
        inputs = [np.dtype(c) for c in signature.split("->")[0]]
        if all(np.can_cast(d, t) for d, t in zip(dtypes, inputs)):
            return inputs
    return None


# The threads are started once and kept: starting fifteen threads for every
# call cost about a tenth of an all-cores call on 2^22 elements.  The pool
# grows to the largest count asked; a forked child starts without it, as
# the parent's threads do not exist there.
_pool_lock = threading.Lock()
_pool_executor = None
_pool_size = 0


def _run_on_pool(work, count):
    """Runs count copies of work on the kept threads, so that at most count
    run at once however many threads the pool has, and waits for them."""
    global _pool_executor, _pool_size
    with _pool_lock:
        if _pool_size < count:
            if _pool_executor is not None:
                _pool_executor.shutdown(wait=False)  # what it was given still runs
            _pool_executor = ThreadPoolExecutor(max_workers=count, thread_name_prefix="quorvanta",
                                                initializer=_leave_signals_to_the_main_thread)
            _pool_size = count
        running = [_pool_executor.submit(work) for _ in range(count)]
    for done in running:
        # In short waits: a Ctrl-C that the system gave to another thread
        # is seen here within one, not when the whole call ends.
        while True:
            try:
                done.result(timeout=0.05)
                break
            except _FutureTimeout:
                continue


def _leave_signals_to_the_main_thread():
    # A signal for the process then goes to the main thread, which wakes
    # from its wait at once and raises KeyboardInterrupt there.
    if hasattr(signal, "pthread_sigmask"):
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})


def _forget_pool():
    global _pool_executor, _pool_size, _pool_lock
    _pool_lock = threading.Lock()
    _pool_executor = None
    _pool_size = 0


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_pool)


def _finish(result, values, out):
    # Python and numpy scalars in, a Python float out, as math.erfc would.
    if out is None and all(np.ndim(v) == 0 for v in values):
        return float(result)
    return result


def _whole(value):
    """A Python object as the whole number it is: integers as they are,
    and reals (float, Fraction, Decimal and the like) whose value is whole;
    anything else, a fractional value included, raises TypeError naming
    the argument."""
    if isinstance(value, numbers.Integral):
        return int(value)
    if isinstance(value, (numbers.Real, decimal.Decimal)) and not isinstance(value, (complex, np.complexfloating)):
        try:
            whole = int(value)
        except (OverflowError, ValueError):
            whole = None  # an infinity or a NaN
        if whole is not None and whole == value:
            return whole
        raise TypeError("upper must be a whole number (1 upper tail, 0 lower tail), not %r" % (value,))
    raise TypeError("upper must be a whole number (1 upper tail, 0 lower tail), not %s" % type(value).__name__)


def _selector(upper):
    """upper as an array numpy can cast to int32 without changing a value.

    A whole number of any numeric type is taken (1.0 as 1), as R takes
    whole doubles; a fractional one, a NaN or an infinity raises TypeError,
    one that does not fit 32 signed bits OverflowError instead of wrapping."""
    selector = np.asarray(upper)
    if selector.dtype.kind == "O":
        # Python objects (Fraction, Decimal, big integers): whole values only.
        whole = [_whole(v) for v in selector.ravel().tolist()]
        try:
            selector = np.array(whole, dtype=np.int64).reshape(selector.shape)
        except OverflowError:
            raise OverflowError("upper must be a 32-bit signed integer") from None
    kind = selector.dtype.kind
    if kind == "f":
        if selector.size and not (np.all(np.isfinite(selector)) and np.all(selector == np.trunc(selector))):
            bad = selector[~(np.isfinite(selector) & (selector == np.trunc(selector)))].ravel()[0]
            raise TypeError("upper must be a whole number (1 upper tail, 0 lower tail), not %r" % (float(bad),))
        if selector.size and (selector.min() < _INT32_MIN or selector.max() > _INT32_MAX):
            raise OverflowError("upper must be a 32-bit signed integer; got a value outside "
                                "[-2147483648, 2147483647]")
        return selector.astype(np.int32)
    if kind not in "biu":
        raise TypeError("upper must be a whole number selector (1 upper tail, 0 lower tail), not %s"
                        % selector.dtype)
    if kind != "b" and selector.size and (selector.dtype.itemsize > 4 or kind == "u"):
        if int(selector.min()) < _INT32_MIN or int(selector.max()) > _INT32_MAX:
            raise OverflowError("upper must be a 32-bit signed integer; got a value outside "
                                "[-2147483648, 2147483647]")
        if kind == "u":
            selector = selector.astype(np.int64)
    return selector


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

    Cost: about 0.2 microseconds an element (0.12 on long arrays, with the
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

    Cost: about 0.1 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_cdf, (x,), out, threads, keywords)
    return _unary(norm_cdf, _ufuncs.norm_cdf, x, out, threads)


def norm_sf(x, out=None, *, threads=1, **keywords):
    """Q(x) = P(X > x) = Phi(-x), correctly rounded (``scipy.stats.norm.sf``).

    Unlike 1 - norm_cdf(x) it keeps its relative accuracy in the upper tail:
    norm_sf(10) = 7.619853024160525e-24.  Arguments as for norm_cdf.

    Cost: about 0.1 microseconds an element.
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

    Cost: about 0.1 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_logcdf, (x,), out, threads, keywords)
    return _unary(norm_logcdf, _ufuncs.norm_logcdf, x, out, threads)


def norm_pdf(x, out=None, *, threads=1, **keywords):
    """The standard normal density exp(-x^2/2) / sqrt(2 pi), correctly
    rounded (``scipy.stats.norm.pdf``).  Arguments as for norm_cdf.

    Cost: about 0.05 microseconds an element.
    """
    if keywords or type(out) is tuple:
        return _with_keywords(_ufuncs.norm_pdf, (x,), out, threads, keywords)
    return _unary(norm_pdf, _ufuncs.norm_pdf, x, out, threads)


ndtr = norm_cdf
log_ndtr = norm_logcdf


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

    Cost: about 25 microseconds an element (about 70 times Genz's method, which
    has no relative accuracy in the tails).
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


def bvn_rect(a1, b1, a2, b2, rho, out=None, *, threads=1, **keywords):
    """P(a1 < X <= b1, a2 < Y <= b2; rho), the probability of a rectangle
    (the cells of ordinal models).  A small rectangle keeps its relative
    accuracy: it is integrated directly rather than taken as the difference
    of four nearly equal orthants.  An empty rectangle gives 0.

    Cost: up to about six times bvn_cdf's (four orthants, or the
    integral where they would cancel).
    """
    return _accurate_bivariate(bvn_rect, _ufuncs.bvn_rect, (a1, b1, a2, b2, rho), out, threads, keywords)
