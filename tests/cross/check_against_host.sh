#!/bin/sh
# The cross-built module, loaded by the cross-built evaluator under the
# emulator, checks a file of results that the x86-64 evaluator and module
# made: every bit pattern must match.
# usage: check_against_host.sh HOST_EVALUATOR COUNT EMULATOR... TARGET_EVALUATOR
set -eu
host=$1; count=$2; shift 2
if [ ! -x "$host" ]; then
    echo "SKIPPED: $host is missing; run cmake --workflow --preset default first"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Typical cases, wide limits and selectors; no NaN (whose sign is the
# processor's), which the case comparison covers.
awk -v n="$count" 'BEGIN {
    srand(18)
    for (i = 0; i < n; ++i) {
        if (i % 4 == 3) printf "alnorm %.17g %d\n", rand() * 30 - 15, int(rand() * 3)
        else printf "bivnor %.17g %.17g %.17g\n", rand() * 8 - 4, rand() * 12 - 6, rand() * 1.998 - 0.999
    }
}' >"$work/calls"
"$host" --with-input <"$work/calls" >"$work/golden"
"$@" check "$work/golden"
