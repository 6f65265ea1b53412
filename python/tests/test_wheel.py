"""The wheel installs and works where the repository is not."""
import os
import re
import subprocess
import sys
import venv
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

CHECK = """
import quorvanta, numpy
assert 'site-packages' in quorvanta.__file__, quorvanta.__file__
assert quorvanta.bivnor(1, 1, 0.5).hex() == (0.06251409468739538).hex()
assert quorvanta.alnorm(numpy.array([1.0]), 1).view(numpy.uint64)[0] == 0x3FC44ED0BB7AF370
assert quorvanta.norm_sf(10.0) == 7.619853024160525e-24
# Type checkers find the stubs: the marker and the stub file are installed.
from pathlib import Path
folder = Path(quorvanta.__file__).parent
assert (folder / "py.typed").exists() and (folder / "__init__.pyi").exists()
print(quorvanta.__version__)
"""


@pytest.mark.skipif(os.environ.get("QUORVANTA_SKIP_WHEEL") == "1", reason="QUORVANTA_SKIP_WHEEL=1")
def test_the_wheel_installs_and_runs_without_the_repository(tmp_path):
    wheels = tmp_path / "wheels"
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps",
                    "--no-index", "--quiet", "-w", str(wheels), str(ROOT / "python")], check=True)
    wheel, = wheels.glob("quorvanta-*.whl")
    # The numpy it needs: at least the one it was built against, below the
    # next major version (whose C API differs).
    import zipfile
    import numpy
    with zipfile.ZipFile(wheel) as archive:
        metadata = archive.read(next(n for n in archive.namelist() if n.endswith("METADATA"))).decode()
    major, minor = (int(v) for v in numpy.__version__.split(".")[:2])
    requirement, = re.findall(r"^Requires-Dist: numpy (.*)$", metadata, re.M)
    bounds = set(requirement.strip("()").split(","))
    assert bounds == {">=%d.%d" % (major, minor), "<%d" % (major + 1)}, requirement
    environment = tmp_path / "fresh"
    venv.create(environment, system_site_packages=True, with_pip=True)
    python = environment / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", "--quiet", str(wheel)],
                   check=True)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    shown = subprocess.run([str(python), "-c", CHECK], cwd=elsewhere, env=clean, check=True,
                           capture_output=True, text=True)
    version = re.search(r"project\(\s*Quorvanta\s+VERSION\s+([0-9.]+)",
                        (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert shown.stdout.strip() == version
