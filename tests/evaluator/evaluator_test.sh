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
fixtures=$(dirname "$0")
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
printf '%s\n' "x,upper,p,bits" "1,1,0.15865525392828372,0x3FC44ED0BB7AF370" "2,0,," ",,," \
    "-1,0,$("$tool" alnorm -1 0 | tr ' ' ,)" >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "csv alnorm output: $(cat "$work/out")"
printf '1,1,0.5\n' | "$tool" csv bivnor >"$work/out" 2>&1 || fail "csv without a header failed"
[ "$(head -1 "$work/out")" = "h,k,r,p,bits" ] || fail "csv header: $(cat "$work/out")"
expect_error "unknown function 'pnorm'" csv pnorm "$fixtures/spreadsheet_export.csv"

# Real exports of one LibreOffice Calc sheet (utils/make_calc_exports.sh):
# commas, semicolons with decimal commas, tabs, UTF-16 with its mark.  The
# sheet has a header cell over two lines, a used cell right of the data
# (every row padded with empty fields), an empty row, 15-digit inputs and a
# cell of text in its last row.  Each gives one row per record with the
# argument columns, p and bits, and the same bits.
for fixture in comma.csv semicolon_decimal_comma.csv tab.txt utf16.txt; do
    expected=$fixtures/calc/${fixture%.*}.expected.${fixture##*.}
    "$tool" csv bivnor "$fixtures/calc/$fixture" >"$work/out" 2>"$work/err"; status=$?
    [ $status -eq 2 ] || fail "csv $fixture exited $status, expected 2"
    cmp -s "$work/out" "$expected" || fail "csv $fixture: $(cat "$work/out")"
    [ "$(cat "$work/err")" = "quorvanta: line 9: not a number: 'n/a'" ] || fail "csv $fixture said: $(cat "$work/err")"
done
# The results are the direct calls' (decimal commas read as points).
tail -n +3 "$fixtures/calc/semicolon_decimal_comma.expected.csv" | tr ',;' '. ' | while read -r h k r p bits; do
    [ -n "$bits" ] || continue
    [ "$("$tool" bivnor "$h" "$k" "$r")" = "$p $bits" ] || echo "row $h $k $r: $p $bits" >>"$work/wrong"
done
[ ! -s "$work/wrong" ] || fail "csv results differ from direct calls: $(cat "$work/wrong")"
[ "$(sed -n 3p "$fixtures/calc/tab.expected.txt" | cut -f4,5)" = "$(printf '0.06251409468739538\t0x3FB000EC7838AE5C')" ] \
    || fail "tab results: $(sed -n 3p "$fixtures/calc/tab.expected.txt")"

# Records: a quoted line break is data, too many fields is an error for
# that row only, empty fields right of the data and empty rows are no
# error, a short row keeps its columns, lone CRs end lines, the separator
# and decimal mark can be set.
printf '"h\nupper",k,r\n1,1,0.5,7\n1,1,0.5,,\n,,\n1,1\n' | "$tool" csv bivnor >"$work/out" 2>"$work/err"; status=$?
printf '%s\n' '"h' 'upper",k,r,p,bits' '1,1,0.5,,' '1,1,0.5,0.06251409468739538,0x3FB000EC7838AE5C' ',,,,' '1,1,,,' >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "csv records: $(cat "$work/out")"
[ $status -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 2 ] || fail "csv records exited $status: $(cat "$work/err")"
grep -qx "quorvanta: line 3: the record has 4 fields, but 'bivnor' takes 3" "$work/err" || fail "extra field: $(cat "$work/err")"
printf 'x,upper\r1,1\r\r-1,1\r' | "$tool" csv alnorm >"$work/out" 2>&1 || fail "csv with CR line ends: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq 3 ] || fail "csv with CR line ends: $(cat "$work/out")"
printf '1;0.5;0,25\n' | "$tool" csv --decimal=. bivnor >"$work/out" || fail "csv --decimal"
[ "$(tail -1 "$work/out")" = "1;0.5;0,25;$("$tool" bivnor 1 0.5 0.25 | tr ' ' ';')" ] || fail "csv --decimal=.: $(cat "$work/out")"
printf '1,2\n' | "$tool" csv --separator=';' alnorm >"$work/out" 2>&1; status=$?
[ $status -eq 2 ] && grep -q "takes 2 arguments, got 1" "$work/out" || fail "csv --separator: $(cat "$work/out")"
printf 'x,upper\n1,1\n' | iconv -t UTF-16LE | "$tool" csv alnorm >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] && grep -q "UTF-16 text without a byte-order mark" "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] \
    || fail "UTF-16 without a mark: $status $(cat "$work/err")"

# A byte-order mark and CR line ends in batch mode and in check.
printf '\357\273\277bivnor 1 1 0.5\ralnorm 1 1\r\n' | "$tool" >"$work/out" 2>&1 || fail "batch with a BOM: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "batch with a BOM and CRs: $(cat "$work/out")"
printf '\357\273\277alnorm 1 1 0x3FC44ED0BB7AF370\n' | "$tool" check - >"$work/out" 2>&1 || fail "check with a BOM: $(cat "$work/out")"
printf 'alnorm 1 1\n' | iconv -t UTF-16 | "$tool" >"$work/out" 2>&1 || fail "batch in UTF-16: $(cat "$work/out")"
[ "$(cat "$work/out")" = "0.15865525392828372 0x3FC44ED0BB7AF370" ] || fail "batch in UTF-16: $(cat "$work/out")"

# No input is lost or misread.  A UTF-16 file of many read blocks (a real
# export repeated) gives the answers and messages of its UTF-8 form.
iconv -f UTF-16 -t UTF-8 "$fixtures/calc/utf16.txt" >"$work/once.txt"
for i in $(seq 100); do cat "$work/once.txt"; done >"$work/many.csv"
seq 3000 | sed 's/.*/bivnor 0.& -1 0.5/' >"$work/many.txt"
for mode in "csv bivnor" ""; do
    input=$work/many.txt; [ -n "$mode" ] && input=$work/many.csv
    iconv -t UTF-16 "$input" >"$work/many16"
    # shellcheck disable=SC2086
    "$tool" $mode <"$input" >"$work/out8" 2>"$work/err8"; status8=$?
    # shellcheck disable=SC2086
    "$tool" $mode <"$work/many16" >"$work/out16" 2>"$work/err16"; status=$?
    [ $status -eq $status8 ] && [ "$(wc -l <"$work/out8")" -ge 900 ] && cmp -s "$work/out8" "$work/out16" \
        && cmp -s "$work/err8" "$work/err16" \
        || fail "'$mode': a $(wc -c <"$work/many16")-byte UTF-16 file differs from its UTF-8 form (status $status)"
done
# A quote inside an unquoted field is an error for that record alone; the
# next line starts a new record.
printf '1,1,0.5\n1,1",0.5\n2,2,0.5\n3,3,0.5"\n4,4,0.5\n' | "$tool" csv bivnor >"$work/out" 2>"$work/err"; status=$?
printf '%s\n' h,k,r,p,bits "1,1,0.5,$("$tool" bivnor 1 1 0.5 | tr ' ' ,)" ,,,, "2,2,0.5,$("$tool" bivnor 2 2 0.5 | tr ' ' ,)" \
    ,,,, "4,4,0.5,$("$tool" bivnor 4 4 0.5 | tr ' ' ,)" >"$work/expected"
cmp -s "$work/out" "$work/expected" && [ $status -eq 2 ] || fail "stray quotes: $status $(cat "$work/out")"
[ "$(cut -d: -f2 "$work/err" | tr '\n' ' ')" = " line 2  line 4 " ] || fail "stray quotes said: $(cat "$work/err")"
# A quote never closed costs its own row: reading resumes at the next line,
# at the end of the input or after 64 lines.
{ echo '"1,1,0.5'; seq 200 | sed 's/.*/1,1,0.5/'; } | "$tool" csv bivnor >"$work/out" 2>"$work/err"; status=$?
[ $status -eq 2 ] && [ "$(grep -c 0x3FB000EC7838AE5C "$work/out")" -eq 200 ] && [ "$(wc -l <"$work/out")" -eq 202 ] \
    || fail "an unclosed quote over 200 lines: $status $(wc -l <"$work/out") rows"
grep -qx "quorvanta: line 1: a quote opened in this record is not closed within 64 lines or 1048576 bytes" "$work/err" \
    && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "an unclosed quote over 200 lines said: $(head -3 "$work/err")"
printf '"1,1,0.5\n2,2,0.5\n' | "$tool" csv bivnor >"$work/out" 2>"$work/err"
grep -qx "quorvanta: line 1: a quote opened in this record is never closed" "$work/err" || fail "open quote: $(cat "$work/err")"
[ "$(tail -1 "$work/out")" = "2,2,0.5,$("$tool" bivnor 2 2 0.5 | tr ' ' ,)" ] || fail "open quote lost line 2: $(cat "$work/out")"
# A UTF-16 file cut inside its last character (an odd byte, a high surrogate
# with no low one) is an error for its last line, never read as if the
# character were not there.
printf 'bivnor 1 1 0.5\nbivnor 1 1 0.55' | iconv -t UTF-16LE | head -c -1 >"$work/odd"
printf 'bivnor 1 1 0.5\nbivnor 1 1 0.5' | iconv -t UTF-16LE >"$work/surrogate"
printf '\000\330' >>"$work/surrogate"
for cut in odd surrogate; do
    { printf '\377\376'; cat "$work/$cut"; } | "$tool" >"$work/out" 2>"$work/err"; status=$?
    [ $status -eq 2 ] && [ "$(cat "$work/out")" = "$("$tool" bivnor 1 1 0.5)" ] \
        && grep -qx "quorvanta: line 2: the input ends inside a UTF-16 character.*" "$work/err" \
        || fail "UTF-16 cut inside a character ($cut): $status $(cat "$work/out" "$work/err")"
done
# A decimal comma reads at any length the point does.
digits=0.$(seq 100 | tr -d '\n')
printf '%s;1;0,5\n' "$(echo "$digits" | tr . ,)" | "$tool" csv bivnor >"$work/out" 2>&1 \
    && [ "$(tail -1 "$work/out" | cut -d';' -f5)" = "$("$tool" bivnor "$digits" 1 0.5 | cut -d' ' -f2)" ] \
    || fail "a long number with a decimal comma: $(cat "$work/out")"
# A line longer than any call is refused, named, and skipped without being
# held: memory stays bounded (a 1 GB line in under 64 MB), and the lines
# around it are answered.
if command -v python3 >/dev/null; then
    for mode in "" "csv bivnor" "check -"; do
        python3 - "$tool" $mode >"$work/out" 2>&1 <<'PYTHON' || fail "a 1 GB line in '$mode': $(head -c 600 "$work/out")"
import resource, subprocess, sys, threading
mode = sys.argv[2:]
calls = {"csv": (b"1,1,0.5", b"2,2,0.5"), "check": (b"bivnor 1 1 0.5 0x3FB000EC7838AE5C", b"bivnor 1 1 0.5 0x3FB000EC7838AE5C")}
first, last = calls.get(mode[0] if mode else "", (b"bivnor 1 1 0.5", b"bivnor 2 2 0.5"))
tool = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
read = {}
readers = [threading.Thread(target=lambda name=name: read.update({name: getattr(tool, name).read()}))
           for name in ("stdout", "stderr")]
for reader in readers:
    reader.start()
tool.stdin.write(first + b"\n")
block = b"7" * (1 << 20)
for _ in range(1024):
    tool.stdin.write(block)
tool.stdin.write(b"\n" + last + b"\n")
tool.stdin.close()
tool.wait()
for reader in readers:
    reader.join()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(tool.returncode, peak, "MB", read["stdout"].decode()[-300:], read["stderr"].decode())
assert tool.returncode == 2 and peak < 64, "status or memory"
assert read["stderr"].startswith(b"quorvanta: line 2: the line is 1073741824 bytes long"), "the message"
checked = mode and mode[0] == "check"
assert read["stdout"].count(b"0x") == (0 if checked else 2), "the answers"
assert not checked or read["stdout"].startswith(b"checked 2 cases: 0 differ, 1 bad lines"), "the cases checked"
PYTHON
    done
fi

# One sign for the selector; the printed bit pattern is not a hex float.
expect_error "not a 32-bit signed integer: '+-0'" alnorm 1 +-0
expect_error "not a 32-bit signed integer: '+-2147483648'" alnorm 1 +-2147483648
printf '1,-+1\n' | "$tool" csv alnorm >/dev/null 2>&1 && fail "csv took the selector -+1"
expect_error "write bits:3FB000EC7838AE5C for those bits" bivnor 0x3FB000EC7838AE5C 1 0.5
expect_output "$("$tool" bivnor 16 1 0.5)" bivnor 0x10 1 0.5

# check: NaN results match across the platforms' NaN signs and payloads,
# unless --exact-nan.
nan_call="bivnor 1 1 nan"
printf '%s 0x7FF8000000000000\n%s -nan 0xFFF8000000000000\n%s bits:7FF0000000000001\n' "$nan_call" "$nan_call" "$nan_call" >"$work/nan"
"$tool" check "$work/nan" >"$work/out" 2>&1 || fail "check across NaN signs: $(cat "$work/out")"
grep -qx "checked 3 cases: 0 differ" "$work/out" || fail "check across NaN signs: $(cat "$work/out")"
"$tool" check --exact-nan "$work/nan" >"$work/out" 2>&1; status=$?
[ $status -eq 1 ] && grep -qx "checked 3 cases: 2 differ" "$work/out" || fail "--exact-nan: $status $(cat "$work/out")"
printf 'bivnor 1 1 0.5 0x7FF8000000000000\n' | "$tool" check - >/dev/null 2>&1 && fail "check matched a number with NaN"

# A reader that goes away ends the program at once, quietly, as SIGPIPE
# would; a full device ends it with a message, also before the input ends.
started=$(date +%s)
yes 'bivnor 1 1 0.5' | timeout 10 "$tool" | head -1 >"$work/out"
[ "$(cat "$work/out")" = "0.06251409468739538 0x3FB000EC7838AE5C" ] || fail "yes | quorvanta | head -1: $(cat "$work/out")"
[ $(($(date +%s) - started)) -le 5 ] || fail "yes | quorvanta | head -1 took $(($(date +%s) - started)) s"
yes 'bivnor 1 1 0.5' | timeout 10 "$tool" >/dev/full 2>"$work/err"; status=$?
[ $status -eq 2 ] || fail "endless input to /dev/full exited $status, expected 2"
[ "$(cat "$work/err")" = "quorvanta: cannot write the output: No space left on device" ] || fail "/dev/full said: $(cat "$work/err")"
started=$(date +%s)
yes '1,1,0.5' | timeout 10 "$tool" csv bivnor | head -2 >/dev/null
[ $(($(date +%s) - started)) -le 5 ] || fail "csv kept computing for a reader that had gone"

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
"$tool" bivnor 1 1 0.5 >/dev/full 2>"$work/err" && fail "a failed write exited 0"
grep -q "cannot write the output" "$work/err" || fail "a failed write said: $(cat "$work/err")"

"$tool" --help | grep -q "usage: quorvanta" || fail "--help"
"$tool" --help | grep -q "csv FUNCTION \[FILE\]" || fail "--help lacks csv"

[ $failures -eq 0 ] && echo "evaluator: all checks passed"
exit $failures
