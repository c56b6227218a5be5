#!/bin/sh
# Plays the yard level from the sample disc's scripted controller for FRAMES flips in one process, on a
# flash memory holding a chosen player profile, with the renderer and sound running as in every run, and
# checks that its memory stays flat once the level is under way: the program prints its memory counts
# (--memory) at flip FIRST and every STEP flips after it to the last; the hunk, the zone pages, both
# banks, the script memory and the console variables must be the same in each, the heap may not hold
# more than at FIRST, and the resident set may not grow by more than RESIDENT_SLACK_KB (default 2048)
# from FIRST. The run must exit 0 with the level's summary and no error or sanitizer report (built with
# the tsan preset, a report of the thread checker fails the run too: the program ends by _exit, past the
# checker's exit code).
# usage: yard_memory_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES FIRST STEP PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
first=$5
step=$6
shift 6
slack=${RESIDENT_SLACK_KB:-2048}
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
yard_flash "$tool" "$work/flash" || exit 1

set -- "$@" --flash "$work/flash" --input "$input" --frames "$frames"
flip=$first
samples=0
while [ "$flip" -le "$frames" ]; do
    set -- "$@" --memory "$flip"
    flip=$((flip + step))
    samples=$((samples + 1))
done
# As the level-change check runs: the C library's per-thread caches keep freed blocks counted as in use,
# and the address checker's quarantine keeps freed blocks from reuse, so that every block freed and
# taken again costs new pages: both are turned off, so that the counts are exact and the resident set is
# the program's own.
GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.tcache_count=0 \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0 \
    "$@" -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1
code=$?

failed=0
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    failed=1
fi
if ! grep -a -q 'sample_yard summary: ' "$work/out.txt"; then
    echo "the output holds no summary of the level"
    failed=1
fi
for unwanted in "Com_ERROR" "runtime error" "ERROR: AddressSanitizer" "ERROR: LeakSanitizer" \
    "WARNING: ThreadSanitizer"; do
    if grep -a -q -F -- "$unwanted" "$work/out.txt"; then
        echo "output holds: $unwanted"
        failed=1
    fi
done
grep -a -o 'memory at flip .*' "$work/out.txt" >"$work/memory.txt"
if [ "$(wc -l <"$work/memory.txt")" -ne "$samples" ]; then
    echo "$(wc -l <"$work/memory.txt") memory counts, expected $samples"
    failed=1
fi
# The counts without the flip, the heap and the resident set; the heap; the resident set.
counts() {
    sed -n "$1p" "$work/memory.txt" | sed 's/^memory at flip [0-9]*: //; s/, heap .*//'
}
heap() {
    sed -n "$1p" "$work/memory.txt" | sed 's/.*, heap \([0-9]*\), .*/\1/'
}
resident() {
    sed -n "$1p" "$work/memory.txt" | sed 's/.*, resident \([0-9]*\) KB$/\1/'
}
# A heap that reads 0 is one the program cannot count, and would hide any growth.
if [ "$failed" -eq 0 ] && [ "$(heap 1)" -eq 0 ]; then
    echo "the heap reads 0 bytes at flip $first: the program does not count it"
    failed=1
fi
if [ "$failed" -eq 0 ]; then
    line=2
    while [ "$line" -le "$samples" ]; do
        at=$((first + step * (line - 1)))
        if [ "$(counts "$line")" != "$(counts 1)" ]; then
            echo "at flip $at: $(counts "$line")"
            echo "at flip $first: $(counts 1)"
            failed=1
        fi
        if [ "$(heap "$line")" -gt "$(heap 1)" ]; then
            echo "the heap grew from $(heap 1) bytes at flip $first to $(heap "$line") at flip $at"
            failed=1
        fi
        if [ $(($(resident "$line") - $(resident 1))) -gt "$slack" ]; then
            echo "the resident set grew from $(resident 1) KB at flip $first to $(resident "$line") KB at flip $at"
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
