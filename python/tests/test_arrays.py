"""numpy's conventions: broadcasting, out=, strides, conversion, scalars,
threads, the GIL and memory."""
import os
import threading
import time
import tracemalloc
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import quorvanta
from conftest import generated_cases, same_bits


@pytest.fixture(scope="module")
def cases():
    h, k, r, upper = generated_cases(30_000, seed=5)
    return h, k, r, upper, quorvanta.bivnor(h, k, r), quorvanta.alnorm(h, upper)


def test_broadcasting_follows_numpy():
    h = np.linspace(-3, 3, 7).reshape(7, 1)
    k = np.array([-1.0, 0.0, 2.0])
    result = quorvanta.bivnor(h, k, 0.3)
    assert result.shape == (7, 3) and result.dtype == np.float64
    expected = [[quorvanta.bivnor(float(a), float(b), 0.3) for b in k] for a in h.ravel()]
    assert same_bits(result, expected)
    assert quorvanta.alnorm(np.zeros((2, 0))).shape == (2, 0)
    with pytest.raises(ValueError):
        quorvanta.bivnor([1.0, 2.0], [1.0, 2.0, 3.0], 0.5)


def test_strided_and_non_contiguous_inputs(cases):
    h, k, r, upper, expected, expected_tails = cases
    grid = np.stack([h, k, r])                          # rows of a C array
    fortran = np.asfortranarray(np.stack([h, k, r], axis=1))
    assert same_bits(quorvanta.bivnor(grid[0], grid[1], grid[2]), expected)
    assert same_bits(quorvanta.bivnor(fortran[:, 0], fortran[:, 1], fortran[:, 2]), expected)
    assert same_bits(quorvanta.bivnor(h[::-3], k[::-3], r[::-3]), expected[::-3])
    assert same_bits(quorvanta.alnorm(h[1::2], upper[1::2]), expected_tails[1::2])
    square = h[:22500].reshape(150, 150)
    assert same_bits(quorvanta.alnorm(square.T, 0), quorvanta.alnorm(np.ascontiguousarray(square.T), 0))


def test_out_is_written_and_returned(cases):
    h, k, r, _, expected, _ = cases
    for threads in (1, 3):
        out = np.full(h.size, -7.0)
        assert quorvanta.bivnor(h, k, r, out=out, threads=threads) is out
        assert same_bits(out, expected)
    strided = np.zeros(2 * h.size)[::2]
    quorvanta.bivnor(h, k, r, out=strided, threads=2)
    assert same_bits(strided, expected)
    narrow = np.zeros(h.size, dtype=np.float32)
    quorvanta.bivnor(h, k, r, out=narrow)                # numpy's same_kind casting
    assert np.array_equal(narrow, expected.astype(np.float32), equal_nan=True)
    with pytest.raises(ValueError):
        quorvanta.bivnor(h, k, r, out=np.zeros(3))
    with pytest.raises(TypeError):
        quorvanta.bivnor(h, k, r, out=[0.0] * h.size)


def test_conversions_and_scalars():
    assert type(quorvanta.bivnor(1, 1, 0.5)) is float
    assert type(quorvanta.bivnor(np.float64(1), np.int32(1), np.float32(0.5))) is float
    assert type(quorvanta.alnorm(1.0)) is float and quorvanta.alnorm(1.0) == quorvanta.alnorm(1.0, 1)
    assert same_bits(quorvanta.bivnor([1, -1], [-1, 1], 0.5), quorvanta.bivnor(np.array([1.0, -1.0]),
                                                                               np.array([-1.0, 1.0]), 0.5))
    assert same_bits(quorvanta.alnorm(np.arange(-3, 4), 0), quorvanta.alnorm(np.arange(-3.0, 4.0), 0))
    assert same_bits(quorvanta.alnorm(np.float32(1.5)), quorvanta.alnorm(1.5))
    # Selectors: booleans and every integer type, as the library reads them.
    x = np.array([1.0, 1.0, 7.0, -2.0])
    for dtype in (np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint32, np.uint64):
        assert same_bits(quorvanta.alnorm(x, np.array([1, 0, 2, 1], dtype=dtype)),
                         [quorvanta.alnorm(1.0, 1), quorvanta.alnorm(1.0, 0), quorvanta.alnorm(7.0, 2),
                          quorvanta.alnorm(-2.0, 1)])
    assert quorvanta.alnorm(1.0, True) == quorvanta.alnorm(1.0, 1)
    assert quorvanta.alnorm(-5.0, -(2**31)) == quorvanta.alnorm(5.0, 1)


@pytest.mark.parametrize("call", [
    lambda: quorvanta.bivnor("1", 1, 0.5),
    lambda: quorvanta.bivnor(np.array(["1.0", "2.0"]), 1, 0.5),
    lambda: quorvanta.bivnor(1, 1 + 0j, 0.5),
    lambda: quorvanta.bivnorm_cdf(np.ones(3, dtype=complex), 1, 0.5),
    lambda: quorvanta.alnorm("1"),
    lambda: quorvanta.alnorm(1.0, "upper"),
    lambda: quorvanta.alnorm(1.0, np.array([0.5])),
    lambda: quorvanta.bivnor(1, 1, 0.5, threads=1.5),
    # threads=False once meant all cores; a bool is no count.
    lambda: quorvanta.bivnor(1, 1, 0.5, threads=False),
    lambda: quorvanta.norm_cdf(1.0, threads=True),
    # Integral selectors only: these were truncated to 0 and 1.
    lambda: quorvanta.alnorm(1.0, Fraction(1, 2)),
    lambda: quorvanta.alnorm(1.0, Decimal("1.5")),
    lambda: quorvanta.alnorm([1.0, 2.0], np.array([1, Fraction(3, 2)], dtype=object)),
])
def test_type_errors(call):
    with pytest.raises(TypeError):
        call()


# Arguments that are not real numbers: the error names the argument.
@pytest.mark.parametrize("call,name", [
    (lambda: quorvanta.bivnor("1", 1, 0.5), "bivnor: h"),
    (lambda: quorvanta.bvn_sf(1, None, 0.5), "bvn_sf: k"),
    (lambda: quorvanta.bvn_cdf(1, 1, 0.5j), "bvn_cdf: rho"),
    (lambda: quorvanta.norm_logcdf(Fraction(1, 2)), "norm_logcdf: x"),
    (lambda: quorvanta.bvn_rect(0, Decimal("1"), 0, 1, 0.5), "bvn_rect: b1"),
    (lambda: quorvanta.alnorm(np.array(["0.5"]), 1), "alnorm: x")])
def test_arguments_that_are_not_real_numbers_are_named(call, name):
    with pytest.raises(TypeError, match=name):
        call()


# The selector as every front end reads it: a whole number in any numeric
# type, a fractional one refused with an error that names it.
@pytest.mark.parametrize("upper,tail", [
    (1.0, 1), (np.float32(0.0), 0), (Fraction(1), 1), (Decimal("0"), 0), (True, 1), (np.int8(1), 1),
    (np.array([1.0, 0.0]), [1, 0]), (np.array([1, Decimal(0)], dtype=object), [1, 0]), (-7.0, -7)])
def test_whole_selectors_of_any_type(upper, tail):
    x = np.array([0.5, -1.5]) if np.ndim(tail) else 0.5
    assert same_bits(quorvanta.alnorm(x, upper), quorvanta.alnorm(x, np.asarray(tail, dtype=np.int32)))


@pytest.mark.parametrize("upper", [0.5, np.array([1.0, 1.5]), float("nan"), float("inf"), Decimal("1.5"), 1 + 0j])
def test_fractional_selectors_name_the_argument(upper):
    with pytest.raises(TypeError, match="upper"):
        quorvanta.alnorm(1.0, upper)


@pytest.mark.parametrize("upper", [2**31, -(2**31) - 1, 2**32 + 1, 2**70, [1, 2**40],
                                   np.array([0, 2**31], dtype=np.int64),
                                   np.array([2**32], dtype=np.uint64)])
def test_selectors_outside_32_bits_raise_instead_of_wrapping(upper):
    with pytest.raises(OverflowError):
        quorvanta.alnorm(1.0, upper)


def test_thread_counts_beyond_the_cores_are_capped():
    h = np.linspace(-3, 3, 1 << 17)
    before = threading.active_count()
    expected = quorvanta.bivnor(h, 0.5, 0.3)
    assert same_bits(quorvanta.bivnor(h, 0.5, 0.3, threads=10**9), expected)
    assert threading.active_count() <= before + len(os.sched_getaffinity(0))


def test_negative_thread_count_raises():
    for function, arguments in ((quorvanta.bivnor, (1, 1, 0.5)), (quorvanta.alnorm, (1,)),
                                (quorvanta.bivnorm_cdf, (1, 1, 0.5))):
        with pytest.raises(ValueError):
            function(*arguments, threads=-1)


def test_bits_do_not_depend_on_the_thread_count(cases):
    h, k, r, upper, expected, expected_tails = cases
    big_h, big_k, big_r = np.tile(h, 8), np.tile(k, 8), np.tile(r, 8)
    reference = np.tile(expected, 8)
    lower = quorvanta.bivnorm_cdf(big_h, big_k, big_r)
    tails = np.tile(expected_tails, 8)
    for threads in (2, 3, 7, 0):
        assert same_bits(quorvanta.bivnor(big_h, big_k, big_r, threads=threads), reference)
        assert same_bits(quorvanta.bivnorm_cdf(big_h, big_k, big_r, threads=threads), lower)
        # Selectors of either loop's type, and one numpy has to cast.
        for selector in (np.tile(upper, 8), np.tile(upper, 8).astype(np.int64)):
            assert same_bits(quorvanta.alnorm(big_h, selector, threads=threads), tails)
        assert same_bits(quorvanta.alnorm(big_h, np.tile(upper, 8) == 1, threads=threads),
                         quorvanta.alnorm(big_h, np.tile(upper, 8) == 1))
        out = np.empty(big_h.size, dtype=np.float32)
        quorvanta.bivnor(big_h, big_k, big_r, out=out, threads=threads)
        assert same_bits(out, reference.astype(np.float32))
    # Strided, reversed and broadcast operands and float32 arguments, on
    # typical cases (new pairings of the cases above would include slopes
    # next to 1 with huge limits, whose series run for seconds).
    generator = np.random.default_rng(11)
    h, k = generator.uniform(-4, 4, (2, 200_000))
    r = generator.uniform(-0.99, 0.99, 200_000)
    narrow = h.astype(np.float32)
    for threads in (3, 0):
        assert same_bits(quorvanta.bivnor(h[::-2], k[::2], 0.25, threads=threads),
                         quorvanta.bivnor(h[::-2], k[::2], 0.25))
        assert same_bits(quorvanta.bivnor(narrow, k, r, threads=threads), quorvanta.bivnor(narrow, k, r))
        # Byte-swapped arrays, in and out, go through numpy's casting.
        swapped = h.astype(">f8")
        out = np.empty(h.size, dtype=">f8")
        quorvanta.bivnor(swapped, k, r, out=out, threads=threads)
        assert same_bits(out.astype(np.float64), quorvanta.bivnor(h, k, r))
    # Split along whichever axis is longest, broadcast arguments included.
    column = h[:600].reshape(600, 1)
    row = k[:400].reshape(1, 400)
    single = quorvanta.bivnor(column, row, 0.5)
    assert same_bits(quorvanta.bivnor(column, row, 0.5, threads=5), single)
    assert same_bits(quorvanta.bivnor(row.T, column.T, 0.5, threads=5), quorvanta.bivnor(row.T, column.T, 0.5))


@pytest.mark.parametrize("shift", [1, -1, 5000])
def test_out_overlapping_an_argument_gets_the_values_of_the_arguments_before_the_call(shift):
    generator = np.random.default_rng(12)
    h, k = generator.uniform(-4, 4, (2, 120_000))
    r = generator.uniform(-0.99, 0.99, 120_000)
    n = h.size - abs(shift)
    for threads in (1, 4):
        memory = h.copy()
        source = memory[max(shift, 0):][:n]
        target = memory[max(-shift, 0):][:n]
        expected = quorvanta.bivnor(source.copy(), k[:n], r[:n])
        quorvanta.bivnor(source, k[:n], r[:n], out=target, threads=threads)
        assert same_bits(target, expected)
        # The same elements in and out is the usual in-place call.
        same = h.copy()
        quorvanta.bivnor(same, k, r, out=same, threads=threads)
        assert same_bits(same, quorvanta.bivnor(h, k, r))


def test_threads_work_in_a_forked_child_after_the_parent_used_them(cases):
    # The package keeps its threads; a child made by fork has none of them
    # and must start its own instead of waiting for threads that are gone.
    h, k, r = (np.tile(a, 4).reshape(-1, 2) for a in cases[:3])
    expected = quorvanta.bivnor(h, k, r)
    assert same_bits(quorvanta.bivnor(h, k, r, threads=4), expected)
    import multiprocessing

    with multiprocessing.get_context("fork").Pool(1) as pool:
        waiting = pool.apply_async(quorvanta.bivnor, (h, k, r), {"threads": 4})
        assert same_bits(waiting.get(timeout=60), expected)


def test_the_gil_is_released_during_a_call():
    # The main thread must run while a worker is inside a long call: its
    # progress marks fall in the middle of the call's span.
    h = np.full(1_500_000, 1.0)
    span = []

    def worker():
        span.append(time.perf_counter())
        quorvanta.bivnor(h, -0.5, 0.6)
        span.append(time.perf_counter())

    thread = threading.Thread(target=worker)
    marks = []
    thread.start()
    while thread.is_alive():
        marks.append(time.perf_counter())
    thread.join()
    start, end = span
    middle = [m for m in marks if start + 0.25 * (end - start) < m < end - 0.25 * (end - start)]
    assert middle, "the main thread did not run during the call"


@pytest.mark.parametrize("threads", [1, 4])
def test_memory_is_the_result_and_small_buffers(threads):
    count = 1_000_000
    generator = np.random.default_rng(3)
    h, k = generator.uniform(-4, 4, (2, count))
    r = generator.uniform(-0.99, 0.99, count)
    tracemalloc.start()
    try:
        base = tracemalloc.get_traced_memory()[0]
        result = quorvanta.bivnor(h, k, r, threads=threads)
        peak = tracemalloc.get_traced_memory()[1] - base
    finally:
        tracemalloc.stop()
    assert result.nbytes == 8 * count
    assert peak < result.nbytes + 256 * 1024, "peak %d bytes for a %d-byte result" % (peak, result.nbytes)


def test_documented_nan_and_extreme_results_raise_no_floating_point_warning(module):
    # NaN arguments, |r| > 1 and results far in a tail are the library's
    # documented values; numpy must not report the flags raised on the way.
    h = np.array([np.nan, 1.0, 40.0, -np.inf, 1e300, 5e-324])
    with np.errstate(all="raise"):
        result = quorvanta.bivnor(h, np.array([0.5, 1.0, 40.0, 0.3, 1.3e154, -2.0]),
                                  np.array([0.5, 2.0, 0.5, 0.9, 0.9, 0.5]))
        tails = quorvanta.alnorm(np.array([np.nan, 40.0, -40.0, np.inf]), [1, 1, 0, 0])
    assert result[1] == -1.0
    assert same_bits(result, [module.bivnor(*a) for a in zip(h.tolist(), [0.5, 1.0, 40.0, 0.3, 1.3e154, -2.0],
                                                            [0.5, 2.0, 0.5, 0.9, 0.9, 0.5])])
    assert same_bits(tails, [module.alnorm(*a) for a in zip([np.nan, 40.0, -40.0, np.inf], [1, 1, 0, 0])])


SLOW_CALL = r"""
import sys, time
import numpy as np
import quorvanta
n, threads, layout = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
r = 0.7071067811865476
# Every element of bivnor a T series of 1.6e8 iterations, about 0.2 s;
# of bvn_sf, with x + y next to 0 and rho next to -1, about 10 us (10 s
# for the 10^6 elements; a typical element takes under 1 us, and 10^6 of
# them would be done before the signal).
calls = {
    "1d": lambda: quorvanta.bivnor(np.zeros(n), 13.5, r, threads=threads),
    "2d": lambda: quorvanta.bivnor(np.zeros((2, n // 2)), 13.5, r, threads=threads),
    "square": lambda: quorvanta.bivnor(np.zeros((20, n // 20)), 13.5, r, threads=threads),
    "column": lambda: quorvanta.bivnor(np.zeros((n, 1)), 13.5, r, threads=threads),
    "float32": lambda: quorvanta.bivnor(np.zeros(n, dtype=np.float32), 13.5, r, threads=threads),
    "out transposed": lambda: quorvanta.bivnor(0.0, 13.5, r, out=np.empty((20, n // 20)).T, threads=threads),
    "accurate 2d": lambda: quorvanta.bvn_sf(np.full((n // 1000, 1000), -2.0), 2.0000001, -0.999999, threads=threads),
}
print("ready", flush=True)
try:
    calls[layout]()
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    start = time.process_time()
    time.sleep(0.5)
    print("busy %.3f" % (time.process_time() - start), flush=True)
"""


@pytest.mark.parametrize("n,threads,layout", [
    (400, 1, "1d"), (40_000, 4, "1d"), (40_000, 4, "2d"),
    # On one thread (few elements make one thread however many are asked),
    # every layout, type and broadcast goes through the extension's blocks.
    (400, 4, "square"), (400, 1, "column"), (400, 1, "float32"), (400, 1, "out transposed"),
    (10**6, 1, "accurate 2d")])
def test_ctrl_c_stops_a_slow_call_within_a_second(n, threads, layout):
    import signal
    import subprocess
    import sys
    child = subprocess.Popen([sys.executable, "-c", SLOW_CALL, str(n), str(threads), layout],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(1.0)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        assert child.stdout.readline().strip() == "interrupted"
        took = time.monotonic() - sent
        busy = float(child.stdout.readline().split()[1])
        # The sliced path's threads end their pieces (two elements here)
        # and take no more, so the interpreter can exit.
        child.wait(timeout=3)
    finally:
        child.kill()
    assert took < 1.0, "%s elements on %d threads (%s): %.2f s after SIGINT" % (n, threads, layout, took)
    if layout != "2d":
        # No thread of the call goes on computing afterwards.
        assert busy < 0.1, "%.3f s of CPU in the half second after the interrupt" % busy


def test_a_short_slow_call_lets_other_threads_run():
    # Three slow elements (about 0.6 s) in a shape that numpy's own loop
    # takes, below its size for releasing the GIL: while they run, this
    # thread still gets to run Python.
    ended = []

    def call():
        quorvanta.bivnor(np.zeros((1, 3)), 13.5, 0.7071067811865476)
        ended.append(time.monotonic())

    worker = threading.Thread(target=call)
    worker.start()
    time.sleep(0.05)
    ran = sum(range(1000)) and time.monotonic()
    worker.join()
    assert ran < ended[0], "this thread ran only after the call had ended"


def test_masked_arrays_keep_their_mask():
    h = np.ma.array([1.0, 2.0, -1.0, 0.5], mask=[False, True, False, True])
    k = np.ma.array([0.5, 0.5, 0.5, 0.5], mask=[False, False, True, False])
    both = np.ma.getmaskarray(h) | np.ma.getmaskarray(k)
    cases = ((quorvanta.bivnor(h, k, 0.3), quorvanta.bivnor(h.data, k.data, 0.3), both),
             (quorvanta.norm_sf(h), quorvanta.norm_sf(h.data), np.ma.getmaskarray(h)),
             (quorvanta.alnorm(h, 0), quorvanta.alnorm(h.data, 0), np.ma.getmaskarray(h)))
    for result, expected, mask in cases:
        assert isinstance(result, np.ma.MaskedArray)
        assert np.ma.getmaskarray(result).tolist() == mask.tolist()
        assert same_bits(result.data[~mask], expected[~mask])


def test_a_zero_stride_out_is_refused():
    memory = np.zeros(1)
    out = np.lib.stride_tricks.as_strided(memory, shape=(5,), strides=(0,))
    assert out.flags.writeable
    with pytest.raises(ValueError, match="zero stride"):
        quorvanta.bivnor(np.linspace(0, 1, 5), 0.5, 0.3, out=out)


def test_pandas_series_are_aligned_by_label_as_np_add_aligns_them():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"h": [1.0, 2.0, -0.5], "k": [1.0, 0.5, 0.25]}, index=[10, 20, 30])
    result = quorvanta.bivnor(frame.h, frame.k, 0.5)
    assert isinstance(result, pd.Series) and result.index.tolist() == [10, 20, 30]
    assert same_bits(result.to_numpy(), quorvanta.bivnor(frame.h.to_numpy(), frame.k.to_numpy(), 0.5))
    # The selector by label, not by position.
    x = pd.Series([1.0, -1.0], index=["a", "b"], name="x")
    upper = pd.Series([0, 1], index=["b", "a"])
    tails = quorvanta.alnorm(x, upper)
    assert tails["a"] == quorvanta.alnorm(1.0, 1) and tails["b"] == quorvanta.alnorm(-1.0, 0)
    assert tails.name is None  # the Series' names differ
    # Labels one side lacks: the outer join, NaN there, as np.add gives.
    other = pd.Series([0.5], index=["c"], name="x")
    joined = quorvanta.bivnor(x, other, 0.0)
    assert joined.index.tolist() == np.add(x, other).index.tolist()
    assert joined.isna().all() and joined.name == "x"
    assert np.isnan(quorvanta.alnorm(x, pd.Series([1], index=["c"]))["c"])
    # With an array of the same length, by position.
    assert same_bits(quorvanta.bivnor(x, np.array([0.5, 0.5]), 0.3).to_numpy(),
                     quorvanta.bivnor(x.to_numpy(), 0.5, 0.3))
    with pytest.raises(TypeError):
        quorvanta.alnorm(x, pd.Series([0.5, 1.0], index=["a", "b"]))
    with pytest.raises(TypeError):
        quorvanta.bivnor(x, x, 0.3, threads=True)


@pytest.mark.parametrize("function,arguments", [
    (quorvanta.bivnor, (0.5, 0.3)), (quorvanta.bvn_cdf, (0.5, 0.3)), (quorvanta.bvn_logsf, (0.5, 0.3)),
    (quorvanta.bvn_rect, (2.0, 0.0, 1.0, 0.3)), (quorvanta.alnorm, (1,)), (quorvanta.norm_sf, ())])
def test_pandas_nullable_dtypes_give_na_where_na_goes_in(function, arguments):
    pd = pytest.importorskip("pandas")
    x = pd.Series([1.0, None, -0.5], dtype="Float64", index=["a", "b", "c"])
    result = function(x, *arguments)
    assert str(result.dtype) == "Float64" and result.isna().tolist() == [False, True, False]
    plain = function(np.array([1.0, -0.5]), *arguments)
    assert same_bits(result.dropna().to_numpy(dtype=np.float64), plain)
    # A nullable selector too.
    if function is quorvanta.alnorm:
        tails = quorvanta.alnorm(0.5, pd.Series([1, None, 0], dtype="Int64"))
        assert tails.isna().tolist() == [False, True, False]
        assert tails[2] == quorvanta.alnorm(0.5, 0)


def test_every_ufunc_keyword_works_as_on_a_ufunc():
    h = np.array([[0.5, -1.0, 2.0], [1.5, 0.0, -0.5]])
    k = np.array([0.25, 1.0, -2.0])
    mask = np.array([[True, False, True], [False, True, True]])
    full = quorvanta.bivnor(h, k, 0.3)
    # where=: masked-out elements keep what out held.
    out = np.full(h.shape, 7.0)
    assert quorvanta.bivnor(h, k, 0.3, out=out, where=mask) is out
    assert np.array_equal(out, np.where(mask, full, 7.0))
    # out= as a tuple, order=, subok=, casting= and dtype=, as the ufunc
    # itself takes them, with the same bits.
    pair = (np.empty(h.shape),)
    assert quorvanta.bivnor(h, k, 0.3, out=pair) is pair[0]
    assert same_bits(pair[0], full)
    fortran = quorvanta.norm_cdf(h, order="F")
    assert fortran.flags.f_contiguous and same_bits(fortran, quorvanta.norm_cdf(h))
    assert same_bits(quorvanta.alnorm(h, 0, casting="same_kind"), quorvanta.alnorm(h, 0))
    assert same_bits(quorvanta.bvn_cdf(h, k, 0.3, dtype=np.float64), quorvanta.bvn_cdf(h, k, 0.3))
    class Tagged(np.ndarray):
        pass

    tagged = h.view(Tagged)
    assert type(quorvanta.norm_sf(tagged, subok=False)) is np.ndarray
    assert type(quorvanta.norm_sf(tagged, subok=True)) is Tagged
    with pytest.raises(TypeError, match="No loop|casting|cast"):
        quorvanta.norm_cdf(h, dtype=np.int64)
    with pytest.raises(TypeError, match="unexpected keyword argument 'axis'"):
        quorvanta.bivnor(h, k, 0.3, axis=0)
    with pytest.raises(TypeError):
        quorvanta.bivnor(h, k, 0.3, where=mask, threads=True)
