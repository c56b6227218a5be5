#!/bin/bash
# Prints the global functions and data that more than one object of the engine's static libraries
# defines, and fails when there are any. A static link takes whichever object it reaches first, so a
# stand-in left beside its real definition would link silently in place of it.
dir=${1:-build/ci}
# Mangled names hold no spaces, so each line splits into "archive:object:", address, kind and name.
found=$(find "$dir/src" -name '*.a' | sort | while read -r lib; do
    nm -A --defined-only -g "$lib" 2>/dev/null |
        awk '$(NF-1) ~ /^[TDBR]$/ { n = split($1, part, ":"); print part[n-1] "\t" $NF }'
done | sort -u | sort -t$'\t' -k2 | awk -F'\t' '$2 == prev { print prevline; print } { prev = $2; prevline = $0 }' |
    sort -u | c++filt)
if [ -n "$found" ]; then
    echo "symbols defined by more than one object:"
    echo "$found"
    exit 1
fi
