#!/bin/sh
# The cross-built module as a packager checks it: built for the processor,
# exactly three exported symbols, the SONAME, and no run-time dependency
# beyond libc and libm (each named).  readelf reads any ELF file.
# usage: check_module.sh MODULE PROCESSOR
set -eu
module=$1
processor=$2
fail=0
machine=$(readelf -h "$module" | sed -n 's/^ *Machine: *//p')
case $processor in
    aarch64) [ "$machine" = "AArch64" ] || { echo "machine '$machine', expected AArch64"; fail=1; } ;;
esac
exports=$(readelf --dyn-syms -W "$module" | awk '$5 != "LOCAL" && $7 != "UND" && $8 != "" && NR > 3 {print $8}' \
    | sort | tr '\n' ' ')
[ "$exports" = "alnorm bivnor fastbivnor " ] || { echo "exported symbols: '$exports'"; fail=1; }
soname=$(readelf -d "$module" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libquorvanta.so.1" ] || { echo "SONAME '$soname'"; fail=1; }
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
    case $lib in
        libc.so.*|libm.so.*) ;;
        *) echo "unexpected run-time dependency: $lib"; fail=1 ;;
    esac
done
imports=$(readelf --dyn-syms -W "$module" | awk '$7 == "UND" && $8 != "" {print $8}' | sort | tr '\n' ' ')
echo "machine $machine; exports: $exports; SONAME $soname; needs: ${needed:-nothing}; imports: ${imports:-nothing}"
exit $fail
