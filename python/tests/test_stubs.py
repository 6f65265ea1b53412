"""The type stubs, as a type checker reads them: a scalar call is a float,
an array call a float64 array, and a misspelled keyword or an array put
where a float is wanted is an error."""
import textwrap

import pytest

GOOD = """
import numpy as np
import numpy.typing as npt
import quorvanta

p: float = quorvanta.bivnor(1.0, 1.0, 0.5)
a: npt.NDArray[np.float64] = quorvanta.bvn_cdf(np.zeros(3), 1.0, 0.5, threads=2)
b: npt.NDArray[np.float64] = quorvanta.alnorm([1.0, 2.0], [1, 0], out=np.empty(2), where=True)
q: float = quorvanta.alnorm(1.0)
r: float = quorvanta.bvn_rect(0, 1, 0, 1, 0.5)
"""

BAD = """
import numpy as np
import quorvanta

p: float = quorvanta.bivnor(np.zeros(3), 1.0, 0.5)
quorvanta.bivnor(1.0, 1.0, 0.5, thread=2)
quorvanta.norm_cdf(1.0, casting="sometimes")
"""


def check(tmp_path, text):
    api = pytest.importorskip("mypy.api", reason="the stub check needs mypy (apt-get install python3-mypy)")
    path = tmp_path / "uses.py"
    path.write_text(textwrap.dedent(text))
    out, err, status = api.run(["--no-incremental", "--cache-dir", str(tmp_path / "cache"), str(path)])
    return out + err, status


def test_the_stubs_type_scalars_arrays_and_the_keywords(tmp_path):
    out, status = check(tmp_path, GOOD)
    assert status == 0, out


def test_the_stubs_catch_a_misspelled_keyword_and_an_array_as_a_float(tmp_path):
    out, status = check(tmp_path, BAD)
    assert status == 1, out
    lines = [line for line in out.splitlines() if ": error:" in line]
    assert [line.split(":")[1] for line in lines] == ["5", "6", "7"], out
