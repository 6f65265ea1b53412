#!/bin/sh
# Builds the R package's source tarball from r/, installs it, and runs
# R CMD check --as-cran --no-manual on it (offline) with the tests against
# the built module.  The check must be clean.
# Usage: r_package.sh SOURCE_DIR WORK_DIR EVALUATOR MODULE
# Exits 77 (skipped) when R or tinytest is missing.
set -eu
source_dir=$1
work=$2
evaluator=$3
module=$4

if ! command -v R >/dev/null 2>&1 || ! Rscript -e 'quit(status = !requireNamespace("tinytest", quietly = TRUE))' >/dev/null 2>&1; then
    echo "SKIPPED: the R package tests need R and tinytest; install them with:"
    echo "  apt-get install r-base-dev r-cran-tinytest"
    exit 77
fi

# The package's version is the CMake project's.
project=$(sed -n 's/^project(Quorvanta VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
package=$(sed -n 's/^Version: //p' "$source_dir/r/DESCRIPTION")
if [ "$project" != "$package" ]; then
    echo "r/DESCRIPTION has Version $package, the CMake project $project" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/library"
"$source_dir/utils/prepare_r_package" "$work/package"
cd "$work"
R CMD build "$work/package"
tarball=quorvanta_$package.tar.gz
# The tarball stands alone: no link back into the repository.
if tar tvzf "$tarball" | grep -q '^l'; then
    echo "$tarball holds symbolic links" >&2
    exit 1
fi
# As CRAN checks a submission, but offline: no CRAN index to reach and no
# PDF manual.  The one note an offline check must give is that it cannot
# ask the time ("checking for future file timestamps"); any other note, or
# a warning or error, fails.  Without checkbashisms (for configure) and
# pandoc (for NEWS.md) R also warns that it cannot run those parts; that
# warning alone is then let through.
if command -v checkbashisms >/dev/null 2>&1 && command -v pandoc >/dev/null 2>&1; then
    tools=complete
else
    tools=partial
    echo "NOTE: install devscripts and pandoc for a complete --as-cran check"
fi
QUORVANTA_EVALUATOR=$evaluator QUORVANTA_MODULE=$module _R_CHECK_CRAN_INCOMING_REMOTE_=false \
    R CMD check --as-cran --no-manual "$tarball"
log=quorvanta.Rcheck/00check.log
status=$(sed -n 's/^Status: //p' "$log")
echo "R CMD check --as-cran: $status"
notes=$(grep -c '\.\.\. NOTE$' "$log" || true)
offline_notes=$(grep -c 'checking for future file timestamps \.\.\. NOTE$' "$log" || true)
warnings=$(grep -c '\.\.\. WARNING$' "$log" || true)
tool_warnings=$(grep -c "needs the 'checkbashisms' script\|without .pandoc. being installed" "$log" || true)
case "$status" in *ERROR*) exit 1 ;; esac
[ "$notes" -eq "$offline_notes" ] || { echo "R CMD check gave notes other than the offline one"; exit 1; }
if [ "$warnings" -gt 0 ] && ! { [ "$tools" = partial ] && [ "$warnings" -eq 1 ] && [ "$tool_warnings" -gt 0 ]; }; then
    echo "R CMD check gave warnings"
    exit 1
fi
R CMD INSTALL -l "$work/library" "$tarball" >/dev/null
R_LIBS="$work/library" Rscript -e 'stopifnot(quorvanta::bivnor(1, 1, 0.5) == 0.06251409468739538)'

# A user's own flags in ~/.R/Makevars (contraction, unsafe math, the
# machine's widest instructions) come before the core's rules on every
# compile line and change no bit: the package's tests, unseen cases
# against the module included, pass on that build too.
printf '%s\n' 'CXX17FLAGS = -O2 -march=native -ffp-contract=fast -funsafe-math-optimizations' \
    'CXXFLAGS = -O2 -ffp-contract=fast -funsafe-math-optimizations' >"$work/hostile.mk"
mkdir -p "$work/hostile"
R_MAKEVARS_USER="$work/hostile.mk" R CMD INSTALL -l "$work/hostile" "$tarball" >"$work/hostile.log" 2>&1 \
    || { cat "$work/hostile.log"; exit 1; }
grep -q -- '-funsafe-math-optimizations .*-fno-unsafe-math-optimizations' "$work/hostile.log" \
    || { echo "the core's rules do not come last:"; grep -- '-c owen_t.cpp' "$work/hostile.log"; exit 1; }
QUORVANTA_EVALUATOR=$evaluator QUORVANTA_MODULE=$module R_LIBS="$work/hostile" Rscript -e '
    library(quorvanta)
    results <- tinytest::run_test_dir(system.file("tinytest", package = "quorvanta"), verbose = 0)
    print(summary(results))
    quit(status = if (all(as.logical(results))) 0 else 1)' || { echo "the build with hostile flags fails its tests"; exit 1; }
echo "R package built with hostile user flags: the same bits"

# R on Windows: no configure but configure.win, and src/Makevars.win in
# place of src/Makevars.  Run the Windows script here, install with what it
# wrote and no configure (what a Windows build gets), and pass the tests.
rm -rf "$work/windows" && cp -R "$work/package" "$work/windows"
(cd "$work/windows" && R_HOME=$(R RHOME) sh ./configure.win >/dev/null && mv src/Makevars.win src/Makevars)
grep -q -- '-ffp-contract=off' "$work/windows/src/Makevars" || { echo "configure.win wrote no floating-point rules"; exit 1; }
mkdir -p "$work/windows-library"
R CMD INSTALL --no-configure -l "$work/windows-library" "$work/windows" >"$work/windows.log" 2>&1 \
    || { cat "$work/windows.log"; exit 1; }
QUORVANTA_EVALUATOR=$evaluator QUORVANTA_MODULE=$module R_LIBS="$work/windows-library" Rscript -e '
    library(quorvanta)
    results <- tinytest::run_test_dir(system.file("tinytest", package = "quorvanta"), verbose = 0)
    quit(status = if (all(as.logical(results))) 0 else 1)' || { echo "the Windows build files fail the tests"; exit 1; }
# And MinGW-w64, R's compiler on Windows, on the core's sources with the
# Windows files' flags: no warning (a function redeclared without its
# dllimport, say).
if command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
    flags=$(sed -n 's/^PKG_CPPFLAGS = //p' "$work/windows/src/Makevars")
    rules=$(sed -n 's/.*-O3 \(-ffp-contract=off[^c]*\) -c .*/\1/p' "$work/windows/src/Makevars" | head -1)
    for source in "$work/windows/src"/*.cpp; do
        [ "$(basename "$source")" = quorvanta_r.cpp ] && continue  # needs R's headers
        (cd "$work/windows/src" && x86_64-w64-mingw32-g++ -std=gnu++17 $flags $rules -O3 -Wall -Wextra -Werror \
            -c "$source" -o /dev/null) || { echo "MinGW warns on $(basename "$source")"; exit 1; }
    done
fi
echo "R package from its Windows build files: the same bits, and no MinGW warning"

# Ctrl-C: a slow call (each element a T series of 1.6e8 iterations, about
# 0.2 s) ends within a second of SIGINT, with R's interrupt, and nothing of
# it goes on running.
cat >"$work/slow.R" <<'SLOW'
loadNamespace("quorvanta")
result <- tryCatch({
    cat("ready\n")
    quorvanta::bivnor(rep(0, 200), 13.5, 0.7071067811865476)
}, interrupt = function(e) "interrupted")
cat(if (identical(result, "interrupted")) "interrupted" else "finished", "\n")
SLOW
R_LIBS="$work/library" Rscript "$work/slow.R" >"$work/slow.out" 2>&1 &
slow=$!
# Into the call (a loaded machine may take seconds to start R), then a
# moment more.
for _ in $(seq 600); do grep -q ready "$work/slow.out" 2>/dev/null && break; sleep 0.05; done
sleep 0.5
sent=$(date +%s%N)
kill -INT "$slow"
wait "$slow" || true
elapsed_ms=$(( ($(date +%s%N) - sent) / 1000000 ))
grep -q interrupted "$work/slow.out" || { echo "a slow R call was not interrupted: $(cat "$work/slow.out")"; exit 1; }
[ "$elapsed_ms" -lt 1000 ] || { echo "a slow R call took $elapsed_ms ms to end after SIGINT"; exit 1; }
echo "R: a slow call ended $elapsed_ms ms after SIGINT"
