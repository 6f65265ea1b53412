#!/bin/sh
# The same generated cases through the Linux build and through the DLL
# under wine, from wine's main thread and from a thread the host creates:
# all three outputs must be identical.
# usage: compare_with_linux.sh LINUX_CASE_DUMP WINE_RUN HOST_EXE DLL COUNT
set -eu
linux_dump=$1; wine_run=$2; host=$3; dll=$4; count=$5
if [ ! -x "$linux_dump" ]; then
    # A build product of the default preset: say what to build, not fail.
    echo "SKIPPED: $linux_dump is missing; run cmake --workflow --preset default first"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$linux_dump" "$count" >"$work/linux"
"$wine_run" "$host" "$dll" dump "$count" | tr -d '\r' >"$work/wine"
"$wine_run" "$host" "$dll" dump "$count" thread | tr -d '\r' >"$work/wine-thread"
fail=0
for other in wine wine-thread; do
    if ! cmp -s "$work/linux" "$work/$other"; then
        echo "FAIL: $other differs from Linux in $(diff "$work/linux" "$work/$other" | grep -c '^<') of $count cases; first:"
        diff "$work/linux" "$work/$other" | head -4
        fail=1
    fi
done
lines=$(wc -l <"$work/linux")
[ "$lines" -eq "$count" ] || { echo "FAIL: $lines lines from Linux, expected $count"; fail=1; }
[ $fail -eq 0 ] && echo "Linux, wine and a wine thread agree on all $count cases"
exit $fail
