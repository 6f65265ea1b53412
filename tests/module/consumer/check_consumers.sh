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
accurate="3FEAEC4BD120D37D 3B226C75E84FB10D C1F2A05F20C6E8EA 3FD9884533D43651 40026BB1BBB55516"
out=$("$work/cmake-build/accurate_consumer")
[ "$out" = "$accurate" ] || { echo "FAIL: CMake consumer of the accurate family printed '$out'"; fail=1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/pkg-consumer" "$source_dir/consumer.c" $(pkg-config --cflags --libs quorvanta) -Wl,-rpath,"$prefix/lib"
out=$("$work/pkg-consumer")
[ "$out" = "$expected" ] || { echo "FAIL: pkg-config consumer printed '$out'"; fail=1; }
# shellcheck disable=SC2046
cc -o "$work/pkg-accurate" "$source_dir/accurate_consumer.c" $(pkg-config --cflags --libs quorvanta_accurate) \
    -Wl,-rpath,"$prefix/lib"
out=$("$work/pkg-accurate")
[ "$out" = "$accurate" ] || { echo "FAIL: pkg-config consumer of the accurate family printed '$out'"; fail=1; }

[ $fail -eq 0 ] && echo "CMake and pkg-config consumers of both libraries build against the installed tree and get the expected bits"
exit $fail
