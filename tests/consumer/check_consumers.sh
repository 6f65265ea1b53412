#!/bin/sh
# Installs the build into a fresh prefix and builds a consumer against it
# twice, with find_package(Quorvanta 1 CONFIG) and with pkg-config, and runs
# both.
# usage: check_consumers.sh BUILD_DIR WORK_DIR
set -eu
build_dir=$1
work=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
expected="3FC44ED0BB7AF370 3FB000EC7838AE5C 3FC2703D0519BC62"
fail=0

cmake -S "$source_dir" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$prefix/lib" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
out=$("$work/cmake-build/consumer")
[ "$out" = "$expected" ] || { echo "FAIL: CMake consumer printed '$out'"; fail=1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/pkg-consumer" "$source_dir/consumer.c" $(pkg-config --cflags --libs quorvanta) -Wl,-rpath,"$prefix/lib"
out=$("$work/pkg-consumer")
[ "$out" = "$expected" ] || { echo "FAIL: pkg-config consumer printed '$out'"; fail=1; }

[ $fail -eq 0 ] && echo "CMake and pkg-config consumers build against the installed tree and get the expected bits"
exit $fail
