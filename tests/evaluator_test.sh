#!/bin/sh
# The evaluator's own behaviour: number syntaxes, output format, batch mode
# and every kind of bad input.
# usage: evaluator_test.sh PATH_TO_QUORVANTA
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_output EXPECTED_STDOUT ARGS...: exit status 0 and exactly that line.
expect_output() {
    expected=$1; shift
    actual=$("$tool" "$@" 2>"$work/err"); status=$?
    [ $status -eq 0 ] || fail "'$*' exited $status: $(cat "$work/err")"
    [ "$actual" = "$expected" ] || fail "'$*' printed '$actual', expected '$expected'"
}

# expect_error PATTERN ARGS...: exit status 2, nothing on stdout, one line
# on stderr matching PATTERN.
expect_error() {
    pattern=$1; shift
    actual=$("$tool" "$@" 2>"$work/err"); status=$?
    [ $status -eq 2 ] || fail "'$*' exited $status, expected 2"
    [ -z "$actual" ] || fail "'$*' printed '$actual' on stdout"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$*' wrote $(wc -l <"$work/err") lines on stderr"
    grep -q -- "$pattern" "$work/err" || fail "'$*' said '$(cat "$work/err")', expected '$pattern'"
}

# Number syntaxes, all naming the same doubles.
expect_output "0.06251409468739538 0x3FB000EC7838AE5C" bivnor 1 1 0.5
expect_output "0.06251409468739538 0x3FB000EC7838AE5C" bivnor 0x1p+0 1.0e0 0x1.0p-1
expect_output "0.06251409468739538 0x3FB000EC7838AE5C" bivnor bits:3FF0000000000000 1 bits:3fe0000000000000
expect_output "0.06251409468739538 0x3FB000EC7838AE5C" fastbivnor 1 1 0.5
expect_output "0.15865525392828372 0x3FC44ED0BB7AF370" alnorm 1 1
expect_output "2.8665157186739765e-07 0x3E933CA2F20FD1C8" alnorm -5 -2147483648
expect_output "1 0x3FF0000000000000" alnorm -inf 1
expect_output "1 0x3FF0000000000000" alnorm nan 0
expect_output "-1 0xBFF0000000000000" bivnor 0 0 inf
expect_output "0.5 0x3FE0000000000000" alnorm bits:0000000000000001 +1

# Bad input on the command line.
expect_error "unknown function 'bivnorm'" bivnorm 1 1 0.5
expect_error "'bivnor' takes 3 arguments, got 2" bivnor 1 1
expect_error "not a number: '1.5x'" bivnor 1 1.5x 0.5
expect_error "not a number: 'bits:12345678901234567'" alnorm bits:12345678901234567 1
expect_error "not a 32-bit signed integer: '2147483648'" alnorm 1 2147483648
expect_error "not a 32-bit signed integer: '1.0'" alnorm 1 1.0
expect_error "cannot load module '$work/missing.so'" --module "$work/missing.so" alnorm 1 1
expect_error "lacks the export 'alnorm'" --module libm.so.6 alnorm 1 1

# Batch mode: good lines are evaluated around the bad ones, each bad line is
# reported with its number, and the exit status says something was wrong.
cat >"$work/input" <<'LINES'
# a comment, then a blank line

bivnor 1 1 0.5
alnorm 1
alnorm 1.28 1
frobnicate 1 2
bivnor 1 1 nan
alnorm 1 99999999999
fastbivnor 0 13.5e0 -0.5
LINES
"$tool" <"$work/input" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "batch exited $status, expected 2"
printf '%s\n' \
    "0.06251409468739538 0x3FB000EC7838AE5C" \
    "0.10027256795184669 0x3FB9AB76880A03B8" >"$work/expected"
"$tool" bivnor 1 1 nan >>"$work/expected"
"$tool" fastbivnor 0 13.5 -0.5 >>"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "batch output: $(cat "$work/out")"
grep -q "^quorvanta: line 4: 'alnorm' takes 2 arguments, got 1$" "$work/err" || fail "line 4 not reported"
grep -q "^quorvanta: line 6: unknown function 'frobnicate'" "$work/err" || fail "line 6 not reported"
grep -q "^quorvanta: line 8: not a 32-bit signed integer: '99999999999'" "$work/err" || fail "line 8 not reported"
[ "$(wc -l <"$work/err")" -eq 3 ] || fail "batch wrote $(wc -l <"$work/err") error lines, expected 3"

# check: a file made with --with-input passes; a wrong bit and a bad line
# are reported with their line numbers.
printf 'bivnor 1 1 0.5\nalnorm 2 0\nfastbivnor 1 -0.2 0.6\n' | "$tool" --with-input >"$work/golden"
head -1 "$work/golden" | grep -qx "bivnor 1 1 0.5 0.06251409468739538 0x3FB000EC7838AE5C" || fail "--with-input: $(head -1 "$work/golden")"
"$tool" check "$work/golden" >"$work/out" 2>"$work/err" || fail "check of its own output failed: $(cat "$work/out" "$work/err")"
grep -qx "checked 3 cases: 0 differ" "$work/out" || fail "check summary: $(cat "$work/out")"
cat >"$work/cases" <<'LINES'
bivnor 1 1 0.5 0x3FB000EC7838AE5C
bivnor -1 1 0.5 0x3FC3D2E07B888A0C
alnorm 1 1 bits:3FC44ED0BB7AF370
bivnor 1 1
LINES
"$tool" check "$work/cases" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "check with a bad line exited $status, expected 2"
grep -qx "line 2: bivnor -1 1 0.5: expected 0x3FC3D2E07B888A0C, got 0.1548729518118111 0x3FC3D2E07B888A0A" "$work/out" \
    || fail "check difference report: $(cat "$work/out")"
grep -q "^quorvanta: line 4: no expected bit pattern" "$work/err" || fail "check bad line: $(cat "$work/err")"
sed -i '$d' "$work/cases"
"$tool" check "$work/cases" >"$work/out" 2>&1; status=$?
[ $status -eq 1 ] || fail "check with a difference exited $status, expected 1"
grep -qx "checked 3 cases: 1 differ" "$work/out" || fail "check summary: $(cat "$work/out")"

# Input that is not text: a NUL byte or another control character anywhere
# in a line (inside a number too) makes that line an error; the others are
# evaluated.  A final carriage return is not a control character here.
fixtures=$(dirname "$0")/evaluator
"$tool" <"$fixtures/nul_line.txt" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "NUL lines exited $status, expected 2"
[ "$(cat "$work/out")" = "0.15865525392828372 0x3FC44ED0BB7AF370" ] || fail "NUL lines printed: $(cat "$work/out")"
grep -qx "quorvanta: line 1: not text: a NUL byte at column 15" "$work/err" || fail "NUL line 1: $(cat "$work/err")"
grep -qx "quorvanta: line 2: not text: a NUL byte at column 9" "$work/err" || fail "NUL line 2: $(cat "$work/err")"
printf 'bivnor 1 1 0.5\r\nbivnor\v1 1 0.5\n\tbivnor\t1  1 0.5\n' | "$tool" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "a vertical tab exited $status, expected 2"
[ "$(grep -c 0x3FB000EC7838AE5C "$work/out")" -eq 2 ] || fail "CRLF and tabs: $(cat "$work/out")"
grep -qx "quorvanta: line 2: not text: a control character at column 7 (0x0B)" "$work/err" || fail "control: $(cat "$work/err")"
"$tool" check "$fixtures/nul_line.txt" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "check of NUL lines exited $status, expected 2"
grep -qx "checked 0 cases: 0 differ, 3 bad lines" "$work/out" || fail "check of NUL lines: $(cat "$work/out")"

# Strictness: check refuses a directory and a file without cases; bits:
# takes exactly 16 digits; a long bad token is quoted short.
expect_error "cannot read '$work': it is a directory" check "$work"
: >"$work/empty"
"$tool" check "$work/empty" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "check of an empty file exited $status, expected 2"
grep -q "holds no case to check" "$work/err" || fail "check of an empty file said: $(cat "$work/err")"
printf '# only a comment\n' >"$work/comment"
"$tool" check "$work/comment" >/dev/null 2>&1 && fail "check of a file of comments passed"
expect_error "not a number: 'bits:3FF'" bivnor bits:3FF 1 0.5
expect_error "not a number: 'bits:03FF0000000000000'" bivnor bits:03FF0000000000000 1 0.5
printf 'alnorm 1 1 0x3FC44ED0BB7AF37\n' >"$work/short"
"$tool" check "$work/short" >/dev/null 2>"$work/err" && fail "check took 15 hex digits"
long=$(head -c 100000 /dev/zero | tr '\0' 7)x
"$tool" bivnor "$long" 1 0.5 >/dev/null 2>"$work/err" && fail "a 100,001-character bad number was accepted"
grep -q "^quorvanta: command line: not a number: '7*\.\.\.' (100001 characters)$" "$work/err" \
    && [ "$(wc -c <"$work/err")" -lt 300 ] || fail "a long token was not quoted short: $(head -c 300 "$work/err")"
expect_error "not a number: 'nan(1)'" bivnor 'nan(1)' 1 0.5
expect_error "not a number: '+-1'" bivnor +-1 1 0.5
expect_output "$("$tool" bivnor inf 1 0.5)" bivnor +Infinity 1 0.5
expect_output "$("$tool" bivnor 0 1 0.5)" bivnor 1e-400 1 0.5
# A # after a call is an extra argument, not a comment.
expect_error "'bivnor' takes 3 arguments, got 5" bivnor 1 1 0.5 '#' note

# csv: a spreadsheet's export with a byte-order mark, CRLF, quotes, spaces,
# a header, a blank line and two bad rows.
"$tool" csv bivnor "$fixtures/spreadsheet_export.csv" >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "csv with bad rows exited $status, expected 2"
cmp -s "$work/out" "$fixtures/spreadsheet_export.expected.csv" || fail "csv output: $(cat "$work/out")"
grep -qx "quorvanta: line 5: not a number: 'n/a'" "$work/err" || fail "csv bad row: $(cat "$work/err")"
grep -qx "quorvanta: line 7: not a number: '1,5'" "$work/err" || fail "csv bad row: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 2 ] || fail "csv wrote $(wc -l <"$work/err") error lines, expected 2"
# The rows' results are the direct calls'.
expect_output "$(sed -n 4p "$fixtures/spreadsheet_export.expected.csv" | cut -d, -f4 | tr -d '\n') $(sed -n 4p "$fixtures/spreadsheet_export.expected.csv" | cut -d, -f5)" \
    bivnor 0.25 -0.75 -0.3
# No header: the argument names; standard input; alnorm; a row of the wrong
# length and a NUL row keep their places.
printf '1,1\n2,0,7\n3,\000\n-1,0\n' | "$tool" csv alnorm - >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "csv alnorm exited $status"
printf '%s\n' "x,upper,p,bits" "1,1,0.15865525392828372,0x3FC44ED0BB7AF370" "2,0,7,," ",,," \
    "-1,0,$("$tool" alnorm -1 0 | tr ' ' ,)" >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "csv alnorm output: $(cat "$work/out")"
printf '1,1,0.5\n' | "$tool" csv bivnor >"$work/out" 2>&1 || fail "csv without a header failed"
[ "$(head -1 "$work/out")" = "h,k,r,p,bits" ] || fail "csv header: $(cat "$work/out")"
expect_error "unknown function 'pnorm'" csv pnorm "$fixtures/spreadsheet_export.csv"

# Output: a program talking through pipes gets each answer before it sends
# the next line; a failed write is an error.
mkfifo "$work/to" "$work/from"
"$tool" <"$work/to" >"$work/from" &
exec 3>"$work/to" 4<"$work/from"
echo "bivnor 1 1 0.5" >&3
answer=$(timeout 10 head -n 1 <&4)
[ "$answer" = "0.06251409468739538 0x3FB000EC7838AE5C" ] || fail "no answer before the next line: '$answer'"
exec 3>&- 4<&-
wait
if [ -w /dev/full ]; then
    "$tool" bivnor 1 1 0.5 >/dev/full 2>"$work/err" && fail "a failed write exited 0"
    grep -q "cannot write the output" "$work/err" || fail "a failed write said: $(cat "$work/err")"
fi

"$tool" --help | grep -q "usage: quorvanta" || fail "--help"
"$tool" --help | grep -q "csv FUNCTION \[FILE\]" || fail "--help lacks csv"

[ $failures -eq 0 ] && echo "evaluator: all checks passed"
exit $failures
