"""Writes the package's type stubs, quorvanta/__init__.pyi, from the
catalogue of functions (src/catalogue/functions.json): two overloads for
each ufunc (a scalar call gives a float, an array-like one a float64
array), with numpy's ufunc keywords spelled out so that a misspelled one is
an error, and each scipy alias after its function.  setup.py writes them
into the built package.

    python3 generate_stubs.py CATALOGUE OUT
"""
import json
import sys
from pathlib import Path

HEADER = '''\
# Type stubs of the quorvanta package, written from the library's catalogue
# of functions.  A scalar call gives a float, any array-like argument a
# float64 array (a pandas Series gives a Series at run time, which these
# stubs type as its array); the ufunc keywords are those of numpy's ufuncs,
# so that a misspelled one is an error.
from typing import Any, Literal, Optional, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Number = Union[float, int, np.floating[Any], np.integer[Any]]
_Array = npt.ArrayLike
_Result = npt.NDArray[np.float64]
_Out = Optional[Union[npt.NDArray[Any], "tuple[npt.NDArray[Any]]"]]
_Casting = Literal["no", "equiv", "safe", "same_kind", "unsafe"]
_Order = Literal["K", "A", "C", "F"]
'''

KEYWORDS = ("*, threads: int = ..., where: Union[bool, _Array] = ..., casting: _Casting = ..., "
            "order: _Order = ..., dtype: npt.DTypeLike = ..., subok: bool = ..., signature: Any = ...")


def declarations(function):
    """The stub lines of one catalogue row."""
    name = function["python"]
    names = [argument for argument, _ in function["arguments"]]
    lines = ["", "# " + function["summary"]]
    if function["shape"] == "gradient":
        arguments = ", ".join("%s: Union[_Number, _Array]" % n for n in names)
        lines.append("def %s(%s, out: Optional[_Out] = ..., *, threads: int = ...) -> _Result: ..." % (name, arguments))
    else:
        scalar = ["%s: _Number" % n for n in names]
        array = ["%s: _Array" % n for n in names]
        if function["shape"] == "alnorm":  # the selector is optional
            scalar[1] = "%s: Union[int, bool] = ..." % names[1]
            array[1] = "%s: _Array = ..." % names[1]
        for arguments, out, result in ((scalar, "None", "float"), (array, "_Out", "_Result")):
            lines.append("@overload")
            lines.append("def %s(%s, out: %s = ..., %s) -> %s: ..." % (name, ", ".join(arguments), out, KEYWORDS, result))
    lines += ["%s = %s" % (alias, name) for alias in function.get("python_aliases", [])]
    return lines


def stub_text(functions):
    lines = [HEADER.rstrip("\n")]
    for function in functions:
        if function["python"]:
            lines += declarations(function)
    return "\n".join(lines) + "\n"


def main():
    catalogue, out = sys.argv[1], Path(sys.argv[2])
    text = stub_text(json.loads(Path(catalogue).read_text(encoding="utf-8"))["functions"])
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
