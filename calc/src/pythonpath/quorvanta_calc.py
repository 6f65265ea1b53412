"""Quorvanta's worksheet functions for LibreOffice Calc, without UNO.

This module holds what the Python add-in component needs apart from UNO
itself: the table of worksheet functions (their Calc names, arguments and
the library function behind each, from the library's catalogue of
functions), the loading of the bundled library for the running platform,
and one cell's call.  The build reads the same table to write the add-in's
interface, its function descriptions and the compiled component's methods,
and the tests run the calls without an office.

Calc passes every argument but the selector as one number, as it passes
them to its own functions: it takes a range's cell in the formula's own
row or column outside an array formula, calls once for each cell inside
one, and converts empty cells and text as its own functions do.  The
selector, which a formula may leave out, comes as a cell's value (a
float, a string, or None for an empty or missing one) or as a range (a
tuple of rows).  The result is a double, where Calc reads a NaN whose low
bits hold one of its error codes as that error.
"""
import ctypes
import json
import math
import os
import platform
import re
import struct
from collections import namedtuple

# Calc's error codes, as Calc reads them from the low bits of a NaN.
NO_VALUE = 519        # #VALUE!: a cell that is not a number
ILLEGAL_FP = 503      # #NUM!: a result that is not a finite number


def calc_error(code):
    """The double Calc shows as error `code`."""
    return struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000 | code))[0]


VALUE_ERROR = calc_error(NO_VALUE)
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
# module and the accurate family.
_LIBRARY_FILES = {
    "module": {"Linux": "libquorvanta.so.1", "Windows": "Quorvanta.dll"},
    "accurate": {"Linux": "libquorvanta_accurate.so.1", "Windows": "QuorvantaAccurate.dll"},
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
        """One cell's call of a worksheet function: its arguments as Calc
        passes them, its result as Calc reads it."""
        key = sheet_function.method
        found = self._functions.get(key)
        if found is None:
            scalar = getattr(self._library(sheet_function.library), sheet_function.symbol)
            scalar.restype = ctypes.c_double
            scalar.argtypes = [ctypes.c_int32 if a.kind == _SELECTOR else ctypes.c_double
                               for a in sheet_function.arguments]
            found = cell_function(scalar, sheet_function)
            self._functions[key] = found
        return found


_INT32_MIN = -2147483648
_INT32_MAX = 2147483647


# Text that Calc's default conversion ("only unambiguous") reads as a
# number: a decimal with a point and an optional exponent, between spaces.
_UNAMBIGUOUS_NUMBER = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\Z")


def selector(value):
    """The 32-bit selector of a cell's value as Calc passes it, or None for
    #VALUE!: left out or empty (None), the upper tail, 1; a number (a
    boolean or a date is one to Calc) cut toward zero, as Calc cuts its
    own integer arguments, within 32 bits; text that is an unambiguous
    number ('1) as that number; a range of one cell as that cell.  A range
    of more cells has no one selector (Calc passes the whole range, inside
    an array formula too), so it is #VALUE!."""
    if value is None:
        return 1
    if type(value) is tuple:
        if len(value) == 1 and len(value[0]) == 1:
            return selector(value[0][0])
        return None
    if type(value) is str:
        if value == "":
            return 1
        if not _UNAMBIGUOUS_NUMBER.match(value.strip(" ")):
            return None
        value = float(value)
    if type(value) is bool or type(value) is int:
        value = float(value)
    if type(value) is not float or not math.isfinite(value):
        return None
    cut = math.trunc(value)
    if cut < _INT32_MIN or cut > _INT32_MAX:
        return None
    return cut


def cell_function(scalar, sheet_function):
    """One cell of a worksheet function over `scalar`, the library's
    function: the lower orthant from the upper one at the negated limits
    (negating a double is exact: only its sign changes), the selector read
    by selector(), a result that is not a finite number #NUM!."""
    kinds = tuple(a.kind for a in sheet_function.arguments)

    def finish(value):
        return value if math.isfinite(value) else NUM_ERROR

    if kinds == (_X, _SELECTOR):
        def call(x, upper):
            cut = selector(upper)
            return VALUE_ERROR if cut is None else finish(scalar(x, cut))
    elif sheet_function.negate:
        def call(x, y, *rest):
            return finish(scalar(-x, -y, *rest))
    else:
        def call(*arguments):
            return finish(scalar(*arguments))
    call.__name__ = sheet_function.method
    return call
