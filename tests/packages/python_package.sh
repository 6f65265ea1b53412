#!/bin/sh
# Installs the Python package into a fresh virtual environment (on top of
# Debian's numpy, pytest and dask) and runs its tests against the built
# module.  Usage: python_package.sh SOURCE_DIR WORK_DIR MODULE
# Exits 77 (skipped) when Debian's Python packages are missing.
set -eu
source_dir=$1
work=$2
module=$3
python=/usr/bin/python3

if ! [ -x "$python" ] || ! "$python" -c "import numpy, pytest, ensurepip, setuptools, wheel" 2>/dev/null; then
    echo "SKIPPED: the Python package tests need Debian's Python packages; install them with:"
    echo "  apt-get install python3-dev python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel python3-dask python3-distributed"
    exit 77
fi

rm -rf "$work/venv"
mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
export QUORVANTA_PYTHON_BUILD_DIR="$work/cmake"
export PYTHONDONTWRITEBYTECODE=1
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index "$source_dir/python"
# python -m build: an sdist that holds the core, and a wheel built from it
# alone (in a folder of its own, away from the repository).
rm -rf "$work/dist"
cd "$work"  # python -m build must not find a folder named build here
if "$work/venv/bin/python" -c "import build.__main__" 2>/dev/null; then
    rm -rf "$work/cmake-sdist"
    QUORVANTA_PYTHON_BUILD_DIR="$work/cmake-sdist" \
        "$work/venv/bin/python" -m build --no-isolation --outdir "$work/dist" "$source_dir/python" >"$work/build.log" 2>&1 \
        || { tail -30 "$work/build.log"; exit 1; }
    tar tzf "$work"/dist/quorvanta-*.tar.gz | grep -q '_project/src/module/owen_t.cpp' \
        || { echo "the sdist holds no core"; exit 1; }
    ls "$work"/dist/quorvanta-*.whl >/dev/null || { echo "no wheel from the sdist"; exit 1; }
    echo "python -m build: an sdist with the core, and a wheel built from it"
    # Reproducible: with SOURCE_DATE_EPOCH set, two wheels built from the
    # sdist in different folders are the same bytes.
    for copy in 1 2; do
        rm -rf "$work/again$copy" && mkdir -p "$work/again$copy" && tar xzf "$work"/dist/quorvanta-*.tar.gz -C "$work/again$copy"
        (cd "$work/again$copy" && SOURCE_DATE_EPOCH=1766400000 QUORVANTA_PYTHON_BUILD_DIR="$work/again$copy/cmake" \
            "$work/venv/bin/python" -m build --no-isolation --wheel --outdir "$work/again$copy/dist" quorvanta-* \
            >"$work/again$copy.log" 2>&1) || { tail -20 "$work/again$copy.log"; exit 1; }
    done
    cmp "$work"/again1/dist/*.whl "$work"/again2/dist/*.whl \
        || { echo "two wheels of one sdist with SOURCE_DATE_EPOCH differ"; exit 1; }
    echo "python -m build: wheels reproducible with SOURCE_DATE_EPOCH"
else
    echo "NOTE: python -m build not tried: install python3-build"
fi
cd "$work"
QUORVANTA_MODULE=$module "$work/venv/bin/python" -m pytest -q -p no:cacheprovider --durations=5 \
    "$source_dir/python/tests"
