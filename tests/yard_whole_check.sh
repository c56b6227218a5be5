#!/bin/sh
# Plays the whole yard as a player would, from an empty flash memory through the start menus, with the
# disc's scripted controller and the 2-D draw log written: the fight, both checkpoints, the tank, the
# convoy, the jeep, the helicopter flight and the main menu's Quit. The main thread and the server thread
# run in lock-step over the one physics world their two halves share, the vehicles moving on it, while the
# render thread, the GPU's and the audio frame's workers and the disc and flash completions run beside
# them. The run must end by itself (the Quit, before its frames run out) with exit code 0, having played
# the level to its end, with no report of the thread, address or undefined-behaviour checker in its
# output: the program ends by _exit, past a checker's own exit code, so only its output tells. (The level's
# changelevel("") goes back to the main menu by the disconnecting error, so that error is no fault here.)
# usage: yard_whole_check.sh WORK_DIR INPUT FRAMES PROGRAM [ARGS...]
work=$1
input=$2
frames=$3
shift 3
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work/flash" || exit 1
"$@" --flash "$work/flash" --input "$input" --frames "$frames" --draw-log "$work/draw.txt" \
    >"$work/out.txt" 2>&1
code=$?
failed=0
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    failed=1
fi
# A checker's banner (TSAN_OPTIONS=verbosity=1) is not a report.
grep -a -v -F 'Running under ThreadSanitizer' "$work/out.txt" >"$work/reports.txt"
yard_clean "the whole yard" "$work/reports.txt" "ThreadSanitizer" "AddressSanitizer" "runtime error" || failed=1
lines=$(grep -a -o 'sample_yard full: [0-9]* ms: [^|]*' "$work/out.txt")
for wanted in "tank boarded" "jeep boarded" "out of the helicopter" "second checkpoint committed" \
    "the yard done"; do
    if ! printf '%s\n' "$lines" | grep -q -F -- "$wanted"; then
        echo "the level's lines lack: $wanted"
        failed=1
    fi
done
if ! grep -a -q -F -- "quitting..." "$work/out.txt"; then
    echo "the run did not leave by the main menu's Quit"
    failed=1
fi
flipped=$(grep -a -o 'renderer and sound summary: [0-9]* frames flipped' "$work/out.txt" | tail -1 |
    sed 's/[^0-9]*\([0-9]*\) frames flipped/\1/')
if [ -z "$flipped" ] || [ "$flipped" -ge "$frames" ]; then
    echo "the run flipped ${flipped:-no} frames of $frames: it did not end by itself"
    failed=1
fi
if [ ! -s "$work/draw.txt" ]; then
    echo "the run wrote no draw log"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    grep -a -v 'TAG_EYE' "$work/out.txt" | tail -40
    exit 1
fi
printf '%s\n' "$lines" | grep -F ' shots, ' | tail -1
echo "renderer and sound summary: $flipped frames flipped"
exit 0
