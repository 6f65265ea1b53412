"""The tail selector of alnorm as every front end reads it: a whole number
of any numeric type within 32 signed bits."""
import decimal
import numbers

import numpy as np

_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1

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
