#!/bin/sh
# Changes between the two sample levels LOADS times in one process (a "map" typed at the console every
# hundred flips, on the virtual clock of an idle controller script) and checks that the loads keep no
# memory: the program prints its memory counts (--memory) after the second load and after every tenth;
# the hunk, the zone pages, both banks, the script memory, the console variables and the heap must be
# the same in each, and the resident set may not grow by more than RESIDENT_SLACK_KB (default 2048) from
# the tenth load to any later one: a level's pages are touched again by the next load of it, never new
# ones.
# usage: map_change_memory_check.sh WORK_DIR FLASH_PROFILE_TOOL LOADS PROGRAM [ARGS...]
work=$1
tool=$2
loads=$3
shift 3
slack=${RESIDENT_SLACK_KB:-2048}
rm -rf "$work"
mkdir -p "$work" || exit 1
if ! "$tool" "$work/flash" 1 player >/dev/null; then
    echo "the flash memory could not be made"
    exit 1
fi
echo "0 0 hold 0" >"$work/idle.txt"

# The level loads alternate, the yard first, so every even load is of sample_level, as is the second.
set -- "$@" --flash "$work/flash" --input "$work/idle.txt" --frames $((60 + 100 * loads))
i=0
while [ "$i" -lt "$loads" ]; do
    if [ $((i % 2)) -eq 0 ]; then level=sample_yard; else level=sample_level; fi
    set -- "$@" --console "$((50 + 100 * i)):map $level"
    i=$((i + 1))
done
# Load k is typed at flip 50 + 100 (k - 1); its counts are taken a hundred flips later, just before the
# next load is typed.
set -- "$@" --memory 250
k=10
while [ "$k" -le "$loads" ]; do
    set -- "$@" --memory $((50 + 100 * k))
    k=$((k + 10))
done
# With the address checker its quarantine keeps freed blocks from reuse, so that every block freed and
# taken again costs new pages: it is turned off, so that the resident set is the program's own.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0 \
    "$@" >"$work/out.txt" 2>&1
code=$?

failed=0
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    failed=1
fi
seen=$(grep -a -c '^\[server\] Server: ' "$work/out.txt")
if [ "$seen" -ne "$loads" ]; then
    echo "$seen level loads, expected $loads"
    failed=1
fi
for unwanted in "Com_ERROR" "runtime error" "ERROR: AddressSanitizer" "ERROR: LeakSanitizer"; do
    if grep -a -q -F -- "$unwanted" "$work/out.txt"; then
        echo "output holds: $unwanted"
        failed=1
    fi
done
grep -a -o 'memory at flip .*' "$work/out.txt" >"$work/memory.txt"
expected=$((1 + loads / 10))
if [ "$(wc -l <"$work/memory.txt")" -ne "$expected" ]; then
    echo "$(wc -l <"$work/memory.txt") memory counts, expected $expected"
    failed=1
fi
# The counts without the flip and the resident set.
counts() {
    sed -n "$1p" "$work/memory.txt" | sed 's/^memory at flip [0-9]*: //; s/, resident .*//'
}
resident() {
    sed -n "$1p" "$work/memory.txt" | sed 's/.*, resident \([0-9]*\) KB$/\1/'
}
second=$(counts 1)
line=2
while [ "$line" -le "$expected" ]; do
    if [ "$(counts "$line")" != "$second" ]; then
        echo "after load $((10 * (line - 1))): $(counts "$line")"
        echo "after load 2:  $second"
        failed=1
    fi
    line=$((line + 1))
done
if [ "$expected" -ge 3 ]; then
    tenth=$(resident 2)
    line=3
    while [ "$line" -le "$expected" ]; do
        later=$(resident "$line")
        if [ -z "$tenth" ] || [ -z "$later" ] || [ $((later - tenth)) -gt "$slack" ]; then
            echo "the resident set grew from ${tenth} KB after load 10 to ${later} KB after load $((10 * (line - 1)))"
            failed=1
        fi
        line=$((line + 1))
    done
fi
if [ "$failed" -ne 0 ]; then
    cat "$work/memory.txt"
    grep -a -v 'TAG_EYE' "$work/out.txt" | grep -a -v '^memory at' | tail -30
    exit 1
fi
cat "$work/memory.txt"
exit 0
