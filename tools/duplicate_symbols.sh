#!/bin/bash
# Prints the global functions and data that more than one object of the engine's static libraries
# defines, and fails when there are any. A static link takes whichever object it reaches first, so a
# stand-in left beside its real definition would link silently in place of it.
dir=${1:-build/ci}
found=$(find "$dir/src" -name '*.a' | sort | while read -r lib; do
    nm -A --defined-only -g -C "$lib" 2>/dev/null | awk '$(NF-1) ~ /^[TDBR]$/' |
        sed -E 's/^[^:]*:([^:]*):[0-9a-f]+ [TDBR] /\1\t/'
done | sort -u | sort -t$'\t' -k2 | awk -F'\t' '$2 == prev { print prevline; print } { prev = $2; prevline = $0 }' |
    sort -u)
if [ -n "$found" ]; then
    echo "symbols defined by more than one object:"
    echo "$found"
    exit 1
fi
