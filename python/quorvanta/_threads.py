"""The threads of the package's functions: how many, and the schedule
that hands them the work, which is the extension's own (its blocks, shared
among its threads): for one-dimensional arrays of its loops' types
directly, for every other layout in stretches through numpy's iterator.
The gradients' generalized ufuncs take slices of the first axis on a kept
pool of threads."""
import operator
import os
import signal
import threading
from concurrent.futures import ThreadPoolExecutor
from concurrent.futures import TimeoutError as _FutureTimeout

import numpy as np

from . import _ufuncs

# Below this many elements per thread, starting a thread costs more than it
# saves (a call takes about 0.2 microseconds).
_MIN_ELEMENTS_PER_THREAD = 1 << 14
# The gradients' slices for the threads to take in turn: many, so that
# threads slowed by other work end at about the same time as the others
# (32 per thread gave about a tenth more throughput than 8 on 15 busy
# cores).
_SLICES_PER_THREAD = 32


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


def _evaluate(ufunc, arrays, out, count):
    """Runs ufunc over the broadcast arrays on count threads (from
    _thread_count), which share its elements in the extension's blocks.
    Every element is computed by the same call whatever the split, so the
    bits do not depend on it."""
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
    # Any other layout, type or broadcast: in stretches through numpy's
    # iterator, each run in the extension's blocks on the threads (which see
    # Ctrl-C between blocks, as above); operands its loops do not take go to
    # numpy as they are (which casts them, or raises its own error).
    if not _in_stretches(ufunc, views, out, count):
        ufunc(*arrays, out=out)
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


# Elements per stretch, per thread: numpy's iterator hands them over in
# the loops' own types (casting, byte order and strides taken care of in
# its buffers), and each stretch runs in the extension's blocks, shared
# among the threads by the extension's scheduler; up to 2^20 a stretch.
_STRETCH = 1 << 16
_LONGEST_STRETCH = 1 << 20


def _in_stretches(ufunc, views, out, count=1):
    """Runs ufunc over views into out through the extension's loop on count
    threads, in stretches of the broadcast shape: True, or False (nothing
    done) where the operands are not ones the ufunc's own loops take by
    safe casting, as numpy chooses a loop, or out cannot take a float64
    result."""
    loop = _loop_for(ufunc, [v.dtype for v in views])
    if loop is None or not np.can_cast(np.float64, out.dtype, "same_kind") or not out.flags.writeable:
        return False
    types = loop
    main = threading.current_thread() is threading.main_thread()
    iterator = np.nditer(list(views) + [out],
                         flags=["external_loop", "buffered", "grow_inner", "zerosize_ok"],
                         op_flags=[["readonly"]] * len(views) + [["writeonly"]],
                         op_dtypes=types + [np.float64], casting="same_kind",
                         buffersize=min(_STRETCH * count, _LONGEST_STRETCH))
    with iterator:
        for stretch in iterator:
            _ufuncs.run_threaded(ufunc.__name__, tuple(stretch[:-1]), stretch[-1], count, main)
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


def _evaluate_gradient(gufunc, arrays, out, count):
    """Runs the generalized ufunc (),(),()->(3) over the broadcast arrays
    into out (the broadcast shape and a last axis of three), cut into
    slices along the first axis for the threads; every element is the same
    call whatever the cut."""
    shape = np.broadcast_shapes(*(a.shape for a in arrays))
    if out is None:
        out = np.empty(shape + (3,), dtype=np.float64)
    elif not isinstance(out, np.ndarray):
        raise TypeError("out must be a numpy array, not %s" % type(out).__name__)
    elif out.shape != shape + (3,):
        raise ValueError("out has shape %s, the gradient's is %s" % (out.shape, shape + (3,)))
    size = int(np.prod(shape, dtype=np.int64))
    count = min(count, max(1, size // _MIN_ELEMENTS_PER_THREAD))
    views = [_apart_from(np.broadcast_to(a, shape), out) for a in arrays]
    if count <= 1 or len(shape) == 0:
        gufunc(*views, out=out)
        return out
    edges = np.linspace(0, shape[0], min(shape[0], count * _SLICES_PER_THREAD) + 1).astype(np.int64)
    taking = threading.Lock()
    remaining = iter(zip(edges[:-1], edges[1:]))

    def work():
        while True:
            with taking:
                piece = next(remaining, None)
            if piece is None:
                return
            part = slice(int(piece[0]), int(piece[1]))
            gufunc(*(v[part] for v in views), out=out[part])

    _run_on_pool(work, count)
    return out
