#!/bin/sh
# Packs the npm package as npm publishes it, installs the tarball into a
# scratch project, and runs the package's tests there with node --test:
# values against the shared table and the native module, the array
# functions, errors, and the demo page in headless Chromium.
# Usage: run.sh JS_SOURCE_DIR PACKAGE_DIR WORK_DIR TABLE NATIVE_BUILD_DIR
set -eu
source_dir=$1
package_dir=$2
work=$3
table=$4
native=$5

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "SKIPPED: the JavaScript package tests need Node 18 or later and npm (apt-get install nodejs npm)"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/scratch/test"
npm pack --silent --pack-destination "$work" "$package_dir" >/dev/null
tarball=$(ls "$work"/quorvanta-*.tgz)
# The module is data: packed without an execute bit.
tar tvzf "$tarball" | grep ' package/quorvanta.wasm$' | grep -q '^-rw-r--r--' \
    || { echo "quorvanta.wasm is packed with the mode $(tar tvzf "$tarball" | grep quorvanta.wasm)"; exit 1; }
cd "$work/scratch"
printf '{ "name": "scratch", "private": true, "type": "module" }\n' > package.json
npm install --silent --offline --no-audit --no-fund --ignore-scripts "$tarball"
cp "$source_dir"/test/*.test.mjs "$source_dir"/test/support.mjs "$source_dir"/test/browser.mjs test/

# The bundlers and TypeScript, pinned (with their checksums) by the lock
# file, installed without running their install scripts.
mkdir -p "$work/tools"
cp "$source_dir/test/tools/package.json" "$source_dir/test/tools/package-lock.json" "$work/tools/"
if (cd "$work/tools" && npm ci --silent --ignore-scripts --no-audit --no-fund); then
    export QUORVANTA_TOOLS="$work/tools/node_modules/.bin"
else
    echo "SKIPPED: the bundler and TypeScript tests need esbuild, Vite and TypeScript from the npm registry"
    echo "         (npm ci in js/test/tools failed)"
fi

export QUORVANTA_TABLE="$table"
export QUORVANTA_ARTIFACTS="$work"
if [ -f "$native/golden/module.txt" ] && [ -f "$native/golden/accurate.txt" ]; then
    export QUORVANTA_GOLDEN="$native/golden/module.txt"
    export QUORVANTA_ACCURATE_GOLDEN="$native/golden/accurate.txt"
fi
if [ -x "$native/quorvanta" ] && [ -e "$native/libquorvanta.so.1" ]; then
    export QUORVANTA_EVALUATOR="$native/quorvanta"
    export QUORVANTA_MODULE="$native/libquorvanta.so.1"
else
    echo "SKIPPED: the comparison with the native module needs the default build;"
    echo "         run cmake --workflow --preset default first (looked in $native)"
fi
node --test test/*.test.mjs
