#!/bin/sh
# Runs a test program whole, every test in one process, five times, each in the order one of the shuffle
# seeds 1 to 5 gives: a test that passes alone but fails after another finds state an earlier test left.
# Each seed's failures are told with the seed, and the output of a run that failed is kept beside the work
# directory's name.
# usage: shuffle_check.sh WORK_DIR PROGRAM [ARGS...]
work=$1
shift
mkdir -p "$work" || exit 1
failed=0
for seed in 1 2 3 4 5; do
    out=$work/seed$seed.txt
    "$@" --gtest_shuffle --gtest_random_seed="$seed" >"$out" 2>&1
    code=$?
    if [ "$code" -ne 0 ]; then
        echo "seed $seed: exit code $code"
        grep -a '^\[  FAILED  \] .* ms)$' "$out" | sed "s/^/seed $seed: /"
        tail -n 5 "$out" | sed "s/^/seed $seed: | /"
        failed=1
    fi
done
if [ "$failed" -eq 0 ]; then
    echo "passes whole in the orders of shuffle seeds 1 to 5"
fi
exit $failed
