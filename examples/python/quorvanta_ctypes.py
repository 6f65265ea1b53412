"""Quorvanta's module loaded from Python through ctypes.

This is the way for a host that has only the module (Quorvanta.dll or
libquorvanta.so.1); with a compiler at hand, the quorvanta package in
python/ is much faster (its loops are compiled) and is used the same way.

    import quorvanta_ctypes as quorvanta
    quorvanta.bivnor(1, 1, 0.5)                  # 0.06251409468739538
    quorvanta.bivnor([0, 1], 1, [0.5, -0.5])     # numpy array, broadcast
    quorvanta.alnorm(numpy.linspace(-3, 3, 7))   # upper tail by default

The module is found through QUORVANTA_LIBRARY (a path), or else by its
name on the loader's search path (libquorvanta.so.1, Quorvanta.dll).
"""
import ctypes
import operator
import os
import sys

try:
    import numpy as _np
except ImportError:  # scalars still work without numpy
    _np = None


def _load():
    path = os.environ.get("QUORVANTA_LIBRARY")
    if not path:
        path = "Quorvanta.dll" if sys.platform == "win32" else "libquorvanta.so.1"
    library = ctypes.CDLL(path)
    library.alnorm.argtypes = [ctypes.c_double, ctypes.c_int32]
    library.alnorm.restype = ctypes.c_double
    library.bivnor.argtypes = [ctypes.c_double, ctypes.c_double, ctypes.c_double]
    library.bivnor.restype = ctypes.c_double
    pointer = ctypes.POINTER(ctypes.c_double)
    library.fastbivnor.argtypes = [pointer, pointer, pointer, pointer]
    library.fastbivnor.restype = ctypes.c_double
    return library


_library = _load()


def _is_scalar(*values):
    return all(_np is None or _np.ndim(v) == 0 for v in values)


def _selector(upper):
    """The selector as a Python int that fits the export's 32-bit argument.

    ctypes would silently keep the low 32 bits of a larger int and truncate
    a float, so both are refused here."""
    try:
        value = operator.index(upper)
    except TypeError:
        raise TypeError("upper must be an integer (1 upper tail, 0 lower tail), not %r" % (upper,)) from None
    if not -2**31 <= value < 2**31:
        raise OverflowError("upper must be a 32-bit signed integer, not %d" % value)
    return value


def alnorm(x, upper=1):
    """Upper (upper=1) or lower (upper=0) normal tail area at x."""
    if _is_scalar(x, upper):
        return _library.alnorm(float(x), _selector(upper))
    x, upper = _np.broadcast_arrays(_np.asarray(x, dtype=float), _np.asarray(upper))
    if upper.dtype.kind not in "biu":
        raise TypeError("upper must be integers (1 upper tail, 0 lower tail), not %s" % upper.dtype)
    return _np.fromiter((_library.alnorm(a, _selector(int(u))) for a, u in zip(x.ravel(), upper.ravel())),
                        dtype=float, count=x.size).reshape(x.shape)


def bivnor(h, k, r):
    """P(X > h, Y > k) for standard normals with correlation r; -1.0 when |r| > 1."""
    if _is_scalar(h, k, r):
        return _library.bivnor(float(h), float(k), float(r))
    h, k, r = _np.broadcast_arrays(*(_np.asarray(v, dtype=float) for v in (h, k, r)))
    return _np.fromiter((_library.bivnor(a, b, c) for a, b, c in zip(h.ravel(), k.ravel(), r.ravel())),
                        dtype=float, count=h.size).reshape(h.shape)


def fastbivnor(h, k, r):
    """bivnor through the by-reference export (scalars)."""
    cells = [ctypes.c_double(float(v)) for v in (h, k, r)]
    result = ctypes.c_double()
    _library.fastbivnor(*(ctypes.byref(c) for c in cells), ctypes.byref(result))
    return result.value
