#!/bin/sh
# Plays the yard level twice with the sample disc's scripted controller, writing the image of every frame
# flipped as PNG, the second time with the C library's maths variants for the oldest x86-64 processors.
# Each run must exit 0 with as many images as its summary counts frames flipped, numbered from 1; the two
# runs' images must be the same files, and the last one shows the HUD: it is not the first frame's black
# image. The images of the flips that GOLDEN_DIR/frames.txt lists must have their goldens' pixels
# (decoded: the files' deflate streams may differ between zlib builds); a difference is named with where
# it lies, and its difference image is left in WORK_DIR.
# usage: yard_frames_check.sh WORK_DIR FLASH_PROFILE_TOOL PNG_COMPARE_TOOL GOLDEN_DIR INPUT FRAMES PROGRAM
#        [ARGS...]
work=$1
tool=$2
compare=$3
golden=$4
input=$5
frames=$6
shift 6
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
for run in 1 2; do
    flash=$work/flash$run
    yard_flash "$tool" "$flash" || exit 1
    yard_variants "$run"
    "$@" --flash "$flash" --input "$input" --frames "$frames" --frames-png "$work/frames$run" \
        -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out$run.txt" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$work/out$run.txt"
        exit 1
    fi
    flipped=$(sed -n 's/^renderer and sound summary: \([0-9]*\) frames flipped,.*/\1/p' "$work/out$run.txt")
    images=$(find "$work/frames$run" -name 'frame_*.png' | wc -l)
    if [ -z "$flipped" ] || [ "$images" -ne "$flipped" ]; then
        echo "run $run: $images images for ${flipped:-no summary of} frames flipped"
        exit 1
    fi
    if [ "$run" -eq 1 ]; then
        last=$(printf 'frame_%05d.png' "$flipped")
    fi
done
if [ ! -f "$work/frames1/$last" ]; then
    echo "the images are not numbered 1 to $images: $last is missing"
    exit 1
fi
for image in $(cd "$work/frames1" && ls); do
    if ! cmp -s "$work/frames1/$image" "$work/frames2/$image"; then
        echo "the runs' $image differ"
        exit 1
    fi
done
if cmp -s "$work/frames1/frame_00001.png" "$work/frames1/$last"; then
    echo "$last is the first frame's black image, not the HUD"
    exit 1
fi
failed=0
yard_goldens "$golden/frames.txt" "$work/frames1" "$golden" "$compare" "$work/diff_" || failed=1
goldens=$goldens_count
if [ "$goldens" -eq 0 ]; then
    echo "$golden/frames.txt lists no golden frame"
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    echo "re-record the goldens with tools/yard_goldens.sh once the change is meant"
    exit 1
fi
echo "the two runs wrote the same $images images, one for each frame flipped, the last one the HUD's," \
    "and $goldens of them their goldens' pixels"
exit 0
