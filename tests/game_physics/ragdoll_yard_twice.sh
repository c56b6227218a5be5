#!/bin/sh
# Runs the ragdoll yard's hash test in two processes, the second with the C library's maths variants for
# the oldest x86-64 processors, and compares the hashes the two print.
# Usage: ragdoll_yard_twice.sh GAME_PHYSICS_TESTS
set -u
program=$1
filter='--gtest_filter=RagdollYardTest.TheRunHashesTheSameTwice'
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run() {
    if ! "$@" "$program" "$filter" >"$out" 2>&1; then
        cat "$out"
        echo "the run failed"
        exit 1
    fi
    sed -n 's/^ragdoll yard hash //p' "$out"
}
first=$(run env -u GLIBC_TUNABLES) || { echo "$first"; exit 1; }
second=$(run env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F) || { echo "$second"; exit 1; }
echo "first process:  ${first:-none}"
echo "second process: ${second:-none} (maths variants off)"
if [ -z "$first" ] || [ -z "$second" ]; then
    echo "a run printed no hash"
    exit 1
fi
if [ "$first" != "$second" ]; then
    echo "the two processes' ragdolls differ"
    exit 1
fi
