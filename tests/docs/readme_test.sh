#!/bin/sh
# Runs the command blocks of the README and docs/*.md that are marked for
# it, as written, from
# a folder laid out like the source tree with the build at build/default.
#   <!-- readme-test -->             the next block must exit 0
#   <!-- readme-test: status N -->   the next block must exit N
#   <!-- readme-test: file NAME -->  the next block is saved as NAME
# usage: readme_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/build" "$work/blocks"
for entry in include examples tests src; do
    ln -s "$source_dir/$entry" "$work/tree/$entry"
done
ln -s "$build_dir" "$work/tree/build/default"

# Each marked block becomes blocks/N.sh, or blocks/N.file with its name in
# blocks/N.name; blocks/N.status holds the expected status.
awk -v dir="$work/blocks" '
    /^<!-- readme-test(: (status [0-9]+|file [^ ]+))? -->$/ {
        n++; mode = "run"; status = 0; name = ""
        if ($3 == "status") status = $4
        if ($3 == "file") { mode = "file"; name = $4 }
        armed = 1; next
    }
    armed && /^```/ { armed = 0; inside = 1
        out = dir "/" n (mode == "file" ? ".file" : ".sh")
        if (mode == "file") print name > (dir "/" n ".name")
        print status > (dir "/" n ".status"); next }
    inside && /^```/ { inside = 0; close(out); next }
    inside { print > out }
' "$source_dir/README.md" "$source_dir"/docs/*.md

failures=0
count=0
for block in $(ls "$work/blocks" | sed -n 's/\.status$//p' | sort -n); do
    count=$((count + 1))
    if [ -f "$work/blocks/$block.file" ]; then
        cp "$work/blocks/$block.file" "$work/tree/$(cat "$work/blocks/$block.name")"
        continue
    fi
    expected=$(cat "$work/blocks/$block.status")
    (cd "$work/tree" && sh -e "$work/blocks/$block.sh") >"$work/out" 2>&1
    status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: marked block $block (README.md, then docs/*.md) exited $status, expected $expected:"
        sed 's/^/    /' "$work/blocks/$block.sh"
        sed 's/^/  > /' "$work/out"
        failures=$((failures + 1))
    fi
done
[ "$count" -ge 4 ] || { echo "FAIL: only $count marked blocks found"; exit 1; }
[ $failures -eq 0 ] && echo "README and docs: $count marked blocks ran as written"
exit $failures
