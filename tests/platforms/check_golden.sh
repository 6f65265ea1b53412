#!/bin/sh
# Runs a checker of the golden file, under an emulator or not; the x86-64
# build must have written the file first.  An argument "@golden@" stands
# for the file; without one, the file is the last argument.
# usage: check_golden.sh GOLDEN_FILE COMMAND...
set -eu
golden=$1; shift
if [ ! -f "$golden" ]; then
    echo "SKIPPED: $golden is missing; run cmake --workflow --preset default first"
    exit 77
fi
substituted=0
for argument do
    shift
    if [ "$argument" = "@golden@" ]; then
        set -- "$@" "$golden"
        substituted=1
    else
        set -- "$@" "$argument"
    fi
done
[ $substituted -eq 1 ] || set -- "$@" "$golden"
"$@"
