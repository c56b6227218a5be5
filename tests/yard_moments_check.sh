#!/bin/sh
# Plays the whole sample yard as a player would, from an empty flash memory through the start menus to the
# main menu's Quit, with the scripted controller INPUT, twice at once (the second run with the C library's
# maths variants for the oldest x86-64 processors), writing the image of every frame flipped. Each run
# must exit 0; the images of the flips that GOLDEN_DIR/frames.txt lists (the named moments of the run)
# must have their goldens' pixels in both runs, a difference named with where it lies and its difference
# image left in WORK_DIR. No flip of the level that GOLDEN_DIR/level.txt spans ("FIRST LAST PERCENT") may
# be a field of one colour covering PERCENT of it or more.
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
read -r level_first level_last level_percent <<EOF
$(grep -v '^#' "$golden/level.txt")
EOF
fields=0
for run in 1 2; do
    level_images=$(seq -f "$work/frames$run/frame_%05g.png" "$level_first" "$level_last")
    # shellcheck disable=SC2086
    if ! "$compare" --field "$level_percent" $level_images >"$work/fields$run.txt"; then
        echo "run $run: frames of the level are fields of one colour (or missing):"
        head -5 "$work/fields$run.txt"
        fields=1
    fi
done
if [ "$goldens" -eq 0 ]; then
    echo "$golden/frames.txt lists no golden frame"
    exit 1
fi
if [ "$fields" -ne 0 ]; then
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    echo "re-record the goldens with tools/yard_moments_goldens.sh once the change is meant"
    exit 1
fi
echo "both runs drew the $goldens moments with their goldens' pixels, and no frame of the level is a field"
exit 0
