"""Builds quorvanta._ufuncs with the library's own CMake project.

The extension is a target of the top-level CMakeLists.txt (python/CMakeLists.txt),
so the core inside it is compiled with the same floating-point rules as the
module, from the one place that states them.  The version is the CMake
project's.
"""
import json
import os
import re
import runpy
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
# In the repository the project is the folder above; in an sdist, which
# carries it (see SdistWithProject), the folder _project beside this file.
ROOT = HERE / "_project" if (HERE / "_project" / "CMakeLists.txt").exists() else HERE.parent

# What of the project the extension is built from: the top CMake file, the
# toolchain helpers, the public headers, the core and the bindings, the
# evaluator (the project builds it alongside), and the
# extension's own CMake file and sources.
PROJECT_PARTS = ["CMakeLists.txt", "LICENSE", "cmake", "include", "src", "tools",
                 "python/CMakeLists.txt", "python/src", "python/generate_stubs.py"]


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*Quorvanta\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("cannot find the project version in " + str(ROOT / "CMakeLists.txt"))
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # QUORVANTA_PYTHON_BUILD_DIR keeps the CMake build out of the source
        # tree (the test command puts it in its own build folder).
        build_dir = Path(os.environ.get("QUORVANTA_PYTHON_BUILD_DIR")
                         or Path(self.build_temp).resolve() / "cmake")
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_TESTING=OFF",
            "-DQUORVANTA_BUILD_BENCHMARKS=OFF",
            "-DQUORVANTA_PYTHON_EXTENSION=ON",
            "-DPython_EXECUTABLE=" + sys.executable,
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "quorvanta_python",
                        "--parallel", str(os.cpu_count() or 1)], check=True)
        built = next((build_dir / "python").glob("_ufuncs*" + (".pyd" if os.name == "nt" else ".so")))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


class BuildPyWithStubs(build_py):
    """The package's type stubs, written from the catalogue of functions
    into the built package."""

    def run(self):
        super().run()
        generator = runpy.run_path(str(ROOT / "python" / "generate_stubs.py"))
        catalogue = json.loads((ROOT / "src" / "catalogue" / "functions.json").read_text(encoding="utf-8"))
        target = Path(self.build_lib) / "quorvanta" / "__init__.pyi"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(generator["stub_text"](catalogue["functions"]), encoding="utf-8")


class SdistWithProject(sdist):
    """An sdist that holds the project's sources the extension is built
    from, under _project/, so that a wheel builds from it alone."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        target = Path(base_dir) / "_project"
        for part in PROJECT_PARTS:
            source = ROOT / part
            destination = target / part
            destination.parent.mkdir(parents=True, exist_ok=True)
            if source.is_dir():
                shutil.copytree(source, destination, ignore=shutil.ignore_patterns("__pycache__", "*.o"))
            else:
                shutil.copyfile(source, destination)


def numpy_requirement():
    """The numpy the extension needs at run time: its C API is that of the
    numpy it is built against, which an older numpy refuses to load and
    numpy 2 changed, so at least the building one's minor version and
    below 2."""
    import numpy

    major, minor = (int(part) for part in numpy.__version__.split(".")[:2])
    upper = "<%d" % (major + 1) if major < 2 else ""
    return "numpy>=%d.%d%s" % (major, minor, "," + upper if upper else "")


setup(
    version=project_version(),
    install_requires=[numpy_requirement()],
    ext_modules=[Extension("quorvanta._ufuncs", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "build_py": BuildPyWithStubs, "sdist": SdistWithProject},
)
