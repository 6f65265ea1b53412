#!/bin/sh
# Runs two programs with the same arguments and fails unless their outputs
# are identical.  usage: compare_outputs.sh PROGRAM_A PROGRAM_B [ARGS...]
set -eu
a=$1; b=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$a" "$@" >"$work/a"
"$b" "$@" >"$work/b"
if ! cmp -s "$work/a" "$work/b"; then
    echo "outputs differ in $(diff "$work/a" "$work/b" | grep -c '^<') of $(wc -l <"$work/a") lines; first:"
    diff "$work/a" "$work/b" | head -6
    exit 1
fi
echo "identical: $(wc -l <"$work/a") lines"
