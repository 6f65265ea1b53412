#!/bin/sh
# The module file as a packager checks it, for any processor (readelf reads
# every ELF file): exactly three exported symbols, the SONAME, no run-time
# dependency beyond libc and libm, no text relocations, and, when given,
# the machine it is built for.
# usage: check_module_symbols.sh MODULE [MACHINE]   (MACHINE as readelf names it, e.g. AArch64)
set -eu
module=$1
expected_machine=${2:-}
fail=0
machine=$(readelf -h "$module" | sed -n 's/^ *Machine: *//p')
if [ -n "$expected_machine" ] && [ "$machine" != "$expected_machine" ]; then
    echo "machine '$machine', expected $expected_machine"; fail=1
fi
# The name is the last field (POWER's readelf adds a local-entry column).
exports=$(readelf --dyn-syms -W "$module" | awk 'NR > 3 && $5 != "LOCAL" && $0 !~ / UND / && NF >= 8 {print $NF}' \
    | sort | tr '\n' ' ')
if [ "$exports" != "alnorm bivnor fastbivnor " ]; then
    echo "dynamic symbols: '$exports', expected 'alnorm bivnor fastbivnor '"; fail=1
fi
soname=$(readelf -d "$module" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libquorvanta.so.1" ] || { echo "SONAME '$soname'"; fail=1; }
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
    case $lib in
        libc.so.*|libm.so.*) ;;
        *) echo "unexpected run-time dependency: $lib"; fail=1 ;;
    esac
done
if readelf -d "$module" | grep -q TEXTREL; then echo "text relocations"; fail=1; fi
imports=$(readelf --dyn-syms -W "$module" | awk '/ UND / && $NF != "UND" {print $NF}' | sort | tr '\n' ' ')
echo "machine $machine; exports: $exports; SONAME $soname; needs: ${needed:-nothing}; imports: ${imports:-nothing}"
exit $fail
