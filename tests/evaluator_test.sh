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

"$tool" --help | grep -q "usage: quorvanta" || fail "--help"

[ $failures -eq 0 ] && echo "evaluator: all checks passed"
exit $failures
