#!/bin/sh
# Runs the program and checks its exit code and that its output holds a text.
# usage: boot_check.sh EXPECTED_EXIT PATTERN PROGRAM [ARGS...]
expected=$1
pattern=$2
shift 2
out=$("$@" 2>&1)
code=$?
if [ "$code" -ne "$expected" ]; then
    printf '%s\n' "$out"
    echo "exit code $code, expected $expected"
    exit 1
fi
if ! printf '%s\n' "$out" | grep -q -- "$pattern"; then
    printf '%s\n' "$out"
    echo "output lacks: $pattern"
    exit 1
fi
exit 0
