#!/bin/sh
# Installs the build into a fresh prefix and checks the module there as a
# packager would: exactly three exported symbols, a versioned SONAME, no
# run-time dependency beyond libc and libm, and the evaluator working
# against the installed copy.
# usage: check_installed_module.sh BUILD_DIR WORK_DIR
set -eu
build_dir=$1
prefix=$2/prefix
rm -rf "$prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

module=$prefix/lib/libquorvanta.so.1
[ -f "$module" ] || { echo "not installed: $module"; exit 1; }
[ -L "$prefix/lib/libquorvanta.so" ] || { echo "missing development link libquorvanta.so"; exit 1; }
[ -f "$prefix/include/quorvanta.h" ] || { echo "missing include/quorvanta.h"; exit 1; }
fail=0

sh "$(dirname "$0")/check_module_symbols.sh" "$module" || fail=1

# With the library's own exp and atan the module needs no library at all,
# which ldd reports as "statically linked".
ldd "$module" | while read -r name rest; do
    case $name in
        linux-vdso.so.*|libc.so.*|libm.so.*|/lib*/ld-linux*|statically) ;;
        *) echo "ldd lists $name"; exit 1 ;;
    esac
done || fail=1

# The accurate family's library beside it: its functions only.
accurate=$prefix/lib/libquorvanta_accurate.so.1
[ -f "$accurate" ] && [ -f "$prefix/include/quorvanta_accurate.h" ] || { echo "accurate family not installed"; fail=1; }
symbols=$(nm -D --defined-only "$accurate" | awk '{print $3}' | sort | tr '\n' ' ')
# exactly the accurate functions of the catalogue (the symbol table the
# build writes from it).
expected=$(sed -n 's/^ *\(quorvanta_[a-z0-9_]*\);$/\1/p' "$1/catalogue/accurate_exports.map" | sort | tr '\n' ' ')
[ -n "$expected" ] && [ "$symbols" = "$expected" ] \
    || { echo "libquorvanta_accurate.so.1 exports: $symbols"; fail=1; }
out=$("$prefix/bin/quorvanta" norm_sf 10)
[ "$out" = "7.619853024160525e-24 0x3B226C75E84FB10D" ] || { echo "installed evaluator, norm_sf: '$out'"; fail=1; }

out=$("$prefix/bin/quorvanta" bivnor 1 1 0.5)
[ "$out" = "0.06251409468739538 0x3FB000EC7838AE5C" ] || { echo "installed evaluator: '$out'"; fail=1; }

[ $fail -eq 0 ] && echo "installed module: exports, SONAME and dependencies as expected"
exit $fail
