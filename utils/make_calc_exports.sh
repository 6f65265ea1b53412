#!/bin/sh
# Makes the evaluator's spreadsheet fixtures (tests/evaluator/calc/) as real
# exports of LibreOffice Calc: one sheet with a two-line header cell, a used
# cell right of the data, an empty row, 17-digit inputs and a cell of text,
# saved as CSV with commas, with semicolons and decimal commas (a German
# locale), with tabs, and as UTF-16 "Unicode text".
# usage: utils/make_calc_exports.sh   (needs libreoffice-calc-nogui)
set -eu
cd "$(dirname "$0")/.."
out=tests/evaluator/calc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
calc() { timeout 300 soffice -env:UserInstallation="file://$work/profile-$1" --headless "$@" >/dev/null 2>&1; }

printf '%s\n' '"Upper limit h' '(first variate)",Upper limit k,Correlation,,,note' \
    '1,1,0.5,,,' '-1.25,0.75,-0.3,,,' ',,,,,' '0.7071067811865476,-2,0.7071067811865476,,,' \
    '1e-5,3,0.999,,,' '-4,-4,-0.99,,,' '2.5,n/a,0.25,,,' >"$work/sheet.csv"
# The same sheet as a German user types it.
sed -e 's/,/;/g' -e 's/\([0-9]\)\.\([0-9]\)/\1,\2/g' "$work/sheet.csv" >"$work/blatt.csv"

cd "$work"
calc en --convert-to ods --infilter="CSV:44,34,76,1" sheet.csv
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 calc de --convert-to ods --infilter="CSV:59,34,76,1,,1031" blatt.csv
calc en --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir comma sheet.ods
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 calc de --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1' --outdir semicolon blatt.ods
calc en --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir tab sheet.ods
calc en --convert-to 'csv:Text - txt - csv (StarCalc):9,34,65535,1' --outdir utf16 sheet.ods
cd - >/dev/null
cp "$work/comma/sheet.csv" "$out/comma.csv"
cp "$work/semicolon/blatt.csv" "$out/semicolon_decimal_comma.csv"
cp "$work/tab/sheet.csv" "$out/tab.txt"
cp "$work/utf16/sheet.csv" "$out/utf16.txt"
echo "made $(ls "$out" | wc -l) files in $out"
