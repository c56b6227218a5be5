#!/usr/bin/env bash
# Runs one test program many times at once, each run the whole program repeated, to bring out faults that
# only a loaded machine shows (a thread scheduled late, two runs sharing a file). Prints the failed tests
# and their counts; exits 1 when any run failed.
#   tools/stress_tests.sh <test program> [copies (28)] [repeats (3)] [gtest filter (*)]
set -uo pipefail
program=${1:?test program}
copies=${2:-28}
repeats=${3:-3}
filter=${4:-*}
out=$(mktemp -d "${TMPDIR:-/tmp}/stress-XXXXXX")
for i in $(seq 1 "$copies"); do
    "$program" --gtest_repeat="$repeats" --gtest_filter="$filter" > "$out/run$i.log" 2>&1 &
done
wait
failed=$(grep -h "^\[  FAILED  \] [A-Za-z_0-9]*\.[A-Za-z_0-9]* (" "$out"/run*.log | sed 's/ (.*//' | sort | uniq -c)
echo "stress: $copies runs of $repeats repeats, logs in $out"
if [ -n "$failed" ]; then
    echo "$failed"
    exit 1
fi
echo "stress: no test failed"
