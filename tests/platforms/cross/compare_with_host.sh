#!/bin/sh
# The same generated cases through the x86-64 build and through a cross
# build under its emulator: the outputs (bit patterns) must be identical,
# except that a NaN is any NaN (x86 makes its default NaN with the sign bit
# set, ARM without).
# usage: compare_with_host.sh HOST_CASE_DUMP COUNT EMULATOR... TARGET_CASE_DUMP
set -eu
host_dump=$1; count=$2; shift 2
if [ ! -x "$host_dump" ]; then
    echo "SKIPPED: $host_dump is missing; run cmake --workflow --preset default first"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every NaN pattern (exponent all ones, fraction not zero) reads "NaN".
nan_as_nan() {
    awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[7F]FF/ && substr($i, 4) !~ /^0+$/) $i = "NaN"; print }'
}
# (A Windows program under wine ends its lines with CR LF.)
"$host_dump" "$count" | tr -d '\r' | nan_as_nan >"$work/host"
"$@" "$count" | tr -d '\r' | nan_as_nan >"$work/target"
nans=$(grep -c NaN "$work/host" || true)
lines=$(wc -l <"$work/host")
# (a dump may add lines of its own after the count, as the accurate one does)
[ "$lines" -ge "$count" ] || { echo "FAIL: $lines lines from the host build, expected $count or more"; exit 1; }
if ! cmp -s "$work/host" "$work/target"; then
    echo "FAIL: the cross build differs in $(diff "$work/host" "$work/target" | grep -c '^<') of $count cases; first:"
    diff "$work/host" "$work/target" | head -4
    exit 1
fi
echo "x86-64 and the cross build agree on all $count cases ($nans with a NaN, compared as NaN)"
