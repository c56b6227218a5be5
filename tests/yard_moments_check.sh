#!/bin/sh
# Plays the whole sample yard as a player would, from an empty flash memory through the start menus to the
# main menu's Quit, with the scripted controller INPUT, twice at once (the second run with the C library's
# maths variants for the oldest x86-64 processors), writing the image of every frame flipped. Each run
# must exit 0; the images of the flips that GOLDEN_DIR/frames.txt lists (the named moments of the run)
# must have their goldens' pixels in both runs, a difference named with where it lies and its difference
# image left in WORK_DIR.
# usage: yard_moments_check.sh WORK_DIR PNG_COMPARE_TOOL GOLDEN_DIR INPUT PROGRAM [ARGS...]
work=$1
compare=$2
golden=$3
input=$4
shift 4
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
for run in 1 2; do
    mkdir -p "$work/flash$run" || exit 1
done
for run in 1 2; do
    (
        yard_variants "$run"
        "$@" --flash "$work/flash$run" --input "$input" --frames 12000 --frames-png "$work/frames$run" \
            >"$work/out$run.txt" 2>&1
        echo $? >"$work/code$run"
    ) &
done
wait
for run in 1 2; do
    code=$(cat "$work/code$run")
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$work/out$run.txt"
        exit 1
    fi
done
failed=0
for run in 1 2; do
    yard_goldens "$golden/frames.txt" "$work/frames$run" "$golden" "$compare" "$work/diff${run}_" "run $run: " ||
        failed=1
done
goldens=$goldens_count
if [ "$goldens" -eq 0 ]; then
    echo "$golden/frames.txt lists no golden frame"
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    echo "re-record the goldens with tools/yard_moments_goldens.sh once the change is meant"
    exit 1
fi
echo "both runs drew the $goldens moments with their goldens' pixels"
exit 0
