#!/bin/sh
# Reads the export and import tables of Quorvanta.dll and fails on any
# difference from what hosts rely on: directory name, ordinal base 1,
# exactly alnorm, bivnor and fastbivnor as ordinals 1 to 3 in sorted order,
# no forwarders, and imports from KERNEL32.dll and msvcrt.dll only (and,
# with the library's own exp and atan, no math function at all).
# usage: check_dll_tables.sh OBJDUMP DLL PORTABLE_MATH(0|1)
set -eu
objdump=$1; dll=$2; portable=$3
tables=$("$objdump" -p "$dll")
fail=0
complain() { echo "FAIL: $*"; fail=1; }

echo "$tables" | grep -Eq '^Name[[:space:]]+[0-9a-f]+ Quorvanta\.dll$' || complain "export directory name is not Quorvanta.dll"
echo "$tables" | grep -Eq '^Ordinal Base[[:space:]]+1$' || complain "ordinal base is not 1"

addresses=$(echo "$tables" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' | grep -c 'Export RVA' || true)
[ "$addresses" -eq 3 ] || complain "$addresses export addresses, expected 3"
ordinals=$(echo "$tables" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' | sed -n 's/.*+base\[ *\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
[ "$ordinals" = "1 2 3 " ] || complain "ordinals '$ordinals', expected '1 2 3 '"
if echo "$tables" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' | grep -q 'Forwarder'; then
    complain "forwarded exports"
fi
names=$(echo "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1:\2/p' | tr '\n' ' ')
[ "$names" = "0:alnorm 1:bivnor 2:fastbivnor " ] || complain "name table '$names', expected '0:alnorm 1:bivnor 2:fastbivnor '"

imports=$(echo "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || complain "imports from '$imports', expected 'KERNEL32.dll msvcrt.dll '"

if [ "$portable" = 1 ]; then
    msvcrt=$(echo "$tables" | sed -n '/DLL Name: msvcrt.dll/,/^$/p' | awk 'NF >= 3 && $1 ~ /^[0-9a-f]+$/ {print $3}')
    for name in $msvcrt; do
        case $name in
            exp|expf|expl|exp2|expm1|atan|atanf|atanl|atan2|sqrt|sqrtf|log|log1p|pow|sin|cos|tan|_controlfp*|_fpreset|fesetround|fegetround)
                complain "imports the math or floating-point function $name from msvcrt.dll" ;;
        esac
    done
fi

[ $fail -eq 0 ] && echo "Quorvanta.dll: export and import tables as expected"
exit $fail
