#!/bin/sh
# Runs the program and checks its exit code and its output: each PATTERN must be found in it, each
# !PATTERN must not. The patterns come before "--", the program and its arguments after.
# usage: boot_log_check.sh EXPECTED_EXIT PATTERN... -- PROGRAM [ARGS...]
expected=$1
shift
patterns_file=$(mktemp)
trap 'rm -f "$patterns_file"' EXIT
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    printf '%s\n' "$1" >>"$patterns_file"
    shift
done
shift
out=$("$@" 2>&1)
code=$?
failed=0
if [ "$code" -ne "$expected" ]; then
    echo "exit code $code, expected $expected"
    failed=1
fi
while IFS= read -r pattern; do
    case $pattern in
    !*)
        if printf '%s\n' "$out" | grep -q -F -- "${pattern#!}"; then
            echo "output holds: ${pattern#!}"
            failed=1
        fi
        ;;
    *)
        if ! printf '%s\n' "$out" | grep -q -F -- "$pattern"; then
            echo "output lacks: $pattern"
            failed=1
        fi
        ;;
    esac
done <"$patterns_file"
if [ "$failed" -ne 0 ]; then
    printf '%s\n' "$out" | grep -v 'TAG_EYE' | tail -60
    exit 1
fi
exit 0
