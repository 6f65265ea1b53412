#!/bin/sh
# Objects with code compiled for AVX2 (the batch entries' four-lane kernel,
# the accurate family's nodes) hold no fused multiply-add: every product is
# rounded on its own.
# usage: check_no_fma.sh OBJDUMP NAME OBJECT...
set -eu
objdump=$1; shift
name=$1; shift
# (CTest passes the object list as one argument, separated by semicolons.)
objects=$(printf '%s\n' "$@" | tr ';' ' ')
# shellcheck disable=SC2086
set -- $objects
found=$("$objdump" -d "$@" | grep -ciE '\bv?f(n)?m(add|sub)[0-9]*[a-z]*\b' || true)
if [ "$found" -ne 0 ]; then
    echo "FAIL: $found fused multiply-add instructions in the $name objects"
    "$objdump" -d "$@" | grep -iE '\bv?f(n)?m(add|sub)[0-9]*[a-z]*\b' | head -5
    exit 1
fi
ymm=$("$objdump" -d "$@" | grep -c ymm || true)
echo "no fused multiply-add in the $name objects ($ymm instructions on AVX registers)"
