"""Quorvanta's worksheet functions for LibreOffice Calc, without UNO.

This module holds what the add-in component needs apart from UNO itself:
the table of worksheet functions (their Calc names, arguments and the
library function behind each, from the library's catalogue of functions),
the loading of the bundled library for the
running platform, and the evaluation of one call over the cells Calc
passes.  The build reads the same table to write the add-in's interface
and its function descriptions, and the tests run the evaluation without an
office.

Calc passes every argument as a matrix (a tuple of rows) of cell values:
a float for a number, a string for text and an empty string for an empty
cell of a range.  A single cell or a constant is a 1x1 matrix.  The result
is a matrix of doubles, where Calc reads a NaN whose low bits hold one of
its error codes as that error.
"""
import array
import ctypes
import itertools
import json
import math
import os
import platform
import re
import struct
from collections import namedtuple

# Calc's error codes, as Calc reads them from the low bits of a NaN.
NO_VALUE = 519        # #VALUE!: a cell that is not a number
NOT_AVAILABLE = 32767  # #N/A: outside the shape of a smaller range
ILLEGAL_FP = 503      # #NUM!: a result that is not a finite number


def calc_error(code):
    """The double Calc shows as error `code`."""
    return struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000 | code))[0]


VALUE_ERROR = calc_error(NO_VALUE)
NA_ERROR = calc_error(NOT_AVAILABLE)
NUM_ERROR = calc_error(ILLEGAL_FP)

Argument = namedtuple("Argument", "name kind description")
Function = namedtuple("Function", "method calc_name library symbol arguments description negate")

# kind: "x" a double, "selector" a 32-bit integer (a value with a fraction
# is cut toward zero, as Calc does for its own integer arguments).
_X = "x"
_SELECTOR = "selector"
SELECTOR = _SELECTOR


def _catalogue_path():
    """The library's catalogue of functions: beside this file in the
    extension, in the repository's src/catalogue where the tests run this
    file from its source folder."""
    here = os.path.dirname(os.path.abspath(__file__))
    for path in (os.path.join(here, "functions.json"),
                 os.path.join(here, "..", "..", "..", "src", "catalogue", "functions.json")):
        if os.path.exists(path):
            return path
    raise OSError("Quorvanta's catalogue of functions (functions.json) is missing beside " + here)


def _from_catalogue(entries):
    """The worksheet functions: every function of the catalogue with a Calc
    name, its method (the add-in's programmatic name, which workbooks
    store) the catalogue's calc_method or else its JavaScript name."""
    functions = []
    for entry in entries:
        if entry.get("calc") is None:
            continue
        arguments = tuple(Argument(name, _SELECTOR if entry["shape"] == "alnorm" and i == 1 else _X, text)
                          for i, (name, text) in enumerate(entry["arguments"]))
        functions.append(Function(entry.get("calc_method", entry["js"]), entry["calc"], entry["family"],
                                  entry["symbol"], arguments, entry["summary"],
                                  entry["shape"] == "lower_orthant"))
    return tuple(functions)


with open(_catalogue_path(), encoding="utf-8") as _file:
    FUNCTIONS = _from_catalogue(json.load(_file)["functions"])

# The libraries of each platform, in the extension's lib/ folder: the
# module, the accurate family, and the add-in's loops over cells.
_LIBRARY_FILES = {
    "module": {"Linux": "libquorvanta.so.1", "Windows": "Quorvanta.dll"},
    "accurate": {"Linux": "libquorvanta_accurate.so.1", "Windows": "QuorvantaAccurate.dll"},
    "cells": {"Linux": "libquorvanta_calc_cells.so.1", "Windows": "QuorvantaCells.dll"},
}
_MACHINES = {"x86_64": "x86_64", "amd64": "x86_64", "aarch64": "aarch64", "arm64": "aarch64"}


def platform_folder():
    """The lib/ subfolder for the running system, as linux-x86_64."""
    system = platform.system()
    machine = _MACHINES.get(platform.machine().lower(), platform.machine().lower())
    return "%s-%s" % (system.lower(), machine)


def library_path(root, library):
    system = platform.system()
    name = _LIBRARY_FILES[library].get(system)
    if name is None:
        raise OSError("Quorvanta has no library for %s" % system)
    path = os.path.join(root, "lib", platform_folder(), name)
    if not os.path.exists(path):
        raise OSError("Quorvanta's extension has no library for this platform (%s): %s is missing"
                      % (platform_folder(), path))
    return path


class Library:
    """The bundled libraries, loaded on first use, with their functions'
    C signatures."""

    def __init__(self, root):
        self._root = root
        self._loaded = {}
        self._functions = {}

    def _library(self, name):
        library = self._loaded.get(name)
        if library is None:
            library = ctypes.CDLL(library_path(self._root, name))
            self._loaded[name] = library
        return library

    def function(self, sheet_function):
        """The library function of a worksheet function, as a Bound."""
        key = (sheet_function.library, sheet_function.symbol)
        found = self._functions.get(key)
        if found is None:
            scalar = getattr(self._library(sheet_function.library), sheet_function.symbol)
            scalar.restype = ctypes.c_double
            scalar.argtypes = [ctypes.c_int32 if a.kind == _SELECTOR else ctypes.c_double
                               for a in sheet_function.arguments]
            kinds = tuple(a.kind for a in sheet_function.arguments)
            loop = getattr(self._library("cells"), _LOOPS[kinds])
            loop.restype = None
            loop.argtypes = ([ctypes.c_void_p] + [ctypes.c_void_p, ctypes.c_ssize_t] * len(kinds)
                             + [ctypes.c_void_p, ctypes.c_ssize_t])
            found = Bound(scalar, loop)
            self._functions[key] = found
        return found


# The loop of cells.c for each list of argument kinds.
_LOOPS = {
    (_X,): "quorvanta_cells_1",
    (_X, _SELECTOR): "quorvanta_cells_selector",
    (_X, _X): "quorvanta_cells_2",
    (_X, _X, _X): "quorvanta_cells_3",
    (_X, _X, _X, _X, _X): "quorvanta_cells_5",
}


class Bound:
    """One library function, called on one cell (`scalar`) or by its loop
    over arrays of cells (`over`)."""

    def __init__(self, scalar, loop):
        self.scalar = scalar
        self._loop = loop
        self._address = ctypes.cast(scalar, ctypes.c_void_p).value

    def over(self, arrays, n):
        """The results for n cells; each argument an array of n values, or
        of one value that stands for all."""
        out = array.array("d", bytes(8 * n))
        arguments = [self._address]
        for a in arrays:
            arguments += [a.buffer_info()[0], 0 if len(a) == 1 else 1]
        self._loop(*arguments, out.buffer_info()[0], n)
        return out


_INT32_MIN = -2147483648
_INT32_MAX = 2147483647


# Text that Calc's default conversion ("only unambiguous") reads as a
# number: a decimal with a point and an optional exponent, between spaces.
_UNAMBIGUOUS_NUMBER = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\Z")


def _cell_number(value):
    """A cell of a range as Calc's statistical functions read it there: a
    number (booleans and dates are numbers to Calc) as it is, an empty cell
    as 0, text that is an unambiguous number ('0.5) as that number; None
    for other text (#VALUE!)."""
    if type(value) is float:
        return value
    if value is None or value == "":
        # (Calc passes an empty cell of a range as the empty string, as it
        # passes a formula's "", which its own functions refuse: through
        # this interface the two cannot be told apart, and the empty cell
        # is the common one.)
        return 0.0
    if type(value) is str and _UNAMBIGUOUS_NUMBER.match(value.strip(" ")):
        return float(value)
    if type(value) is bool or type(value) is int:
        return float(value)
    return None


def _selector(value):
    """A cell's value as the 32-bit selector, or None."""
    value = _cell_number(value)
    if value is None or not math.isfinite(value):
        return None
    cut = math.trunc(value)
    if cut < _INT32_MIN or cut > _INT32_MAX:
        return None
    return cut


def _shape(matrix):
    rows = len(matrix)
    return rows, (len(matrix[0]) if rows else 0)


def _spread(matrix, kind, rows, cols):
    """The argument's values for every cell of the result, row by row; None
    where the cell is not usable.  A 1x1 argument stands for every cell, a
    single row for every row and a single column for every column; cells
    outside a smaller argument are missing (NA)."""
    if kind == _SELECTOR:
        clean = [[_selector(v) for v in row] for row in matrix]
    else:
        clean = [[_cell_number(v) for v in row] for row in matrix]
    m_rows, m_cols = _shape(clean)
    flat = []
    for i in range(rows):
        if m_rows == 1:
            source = clean[0]
        elif i < m_rows:
            source = clean[i]
        else:
            flat.extend([NA] * cols)
            continue
        if m_cols == 1:
            flat.extend([source[0]] * cols)
        elif m_cols == cols:
            flat.extend(source)
        else:
            flat.extend(source[:cols])
            flat.extend([NA] * (cols - len(source[:cols])))
    return flat


class _Missing:
    """A cell outside a smaller argument's range."""


NA = _Missing()


def evaluate(function, sheet_function, matrices):
    """The result matrix of one worksheet call: `function` (the library's,
    a Bound) on every cell, given the argument matrices Calc passed.  A
    selector comes as a single value, a matrix, or nothing (None) where the
    formula leaves it out: then the upper tail."""
    matrices = [m if type(m) is tuple else ((1.0 if m is None else m,),) for m in matrices]
    shapes = [_shape(m) for m in matrices]
    if any(r == 0 or c == 0 for r, c in shapes):
        return ((VALUE_ERROR,),)
    rows = max(r for r, _ in shapes)
    cols = max(c for _, c in shapes)
    if sheet_function.negate:
        # The lower orthant from the upper one at the negated limits.
        # Negating a double is exact: only its sign changes.
        matrices = [_negated(m) for m in matrices[:2]] + list(matrices[2:])
    values = _every_cell_usable(function, sheet_function, matrices, shapes, rows, cols)
    if values is None:
        columns = [_spread(m, a.kind, rows, cols) for m, a in zip(matrices, sheet_function.arguments)]
        values = [_one(function.scalar, cells) for cells in zip(*columns)]
    # A sum of finite values that is finite shows that each is (one that
    # overflows only sends the values to the check).
    if not math.isfinite(sum(values)):
        values = [v if math.isfinite(v) else (v if math.isnan(v) and _is_error(v) else NUM_ERROR)
                  for v in values]
    if cols == 1:
        return tuple(zip(values))
    return tuple(tuple(values[i * cols:(i + 1) * cols]) for i in range(rows))


def _every_cell_usable(function, sheet_function, matrices, shapes, rows, cols):
    """The common case in one call of the loop: every argument a single
    cell or a range of the result's shape, every cell a number or read as
    one (an empty cell, a number stored as text).  None where that is not
    so."""
    arrays = []
    try:
        for matrix, shape, argument in zip(matrices, shapes, sheet_function.arguments):
            if shape != (1, 1) and shape != (rows, cols):
                return None
            try:
                values = array.array("d", itertools.chain.from_iterable(matrix))
            except TypeError:
                # empty cells and numbers stored as text, read as Calc reads them
                converted = [_cell_number(v) for v in itertools.chain.from_iterable(matrix)]
                if None in converted:
                    return None
                values = array.array("d", converted)
            if argument.kind == _SELECTOR:
                cut = [_selector(v) for v in values]
                if None in cut:
                    return None
                values = array.array("i", cut)
            arrays.append(values)
    except TypeError:
        return None
    return function.over(arrays, rows * cols)


def _negated(matrix):
    """The limits negated, each cell first read as a number (text that is
    not one stays, for its #VALUE!)."""
    def negated(v):
        number = _cell_number(v)
        return v if number is None else -number
    return tuple(tuple(negated(v) for v in row) for row in matrix)


def _one(function, cells):
    for cell in cells:
        if cell is NA:
            return NA_ERROR
    for cell in cells:
        if cell is None:
            return VALUE_ERROR
    return function(*cells)


def _is_error(value):
    """Whether a NaN is one of the error values made here (and not a NaN
    result, which is shown as #NUM!)."""
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    return bits in (0x7FF8000000000000 | NO_VALUE, 0x7FF8000000000000 | NOT_AVAILABLE)
