#!/bin/sh
# Plays the yard level twice with its client and the sample disc's scripted controller, the second time
# with the C library's maths variants for the oldest x86-64 processors, each on a new flash memory holding
# a chosen player profile, each writing its draw log to a file, and each having the console write the
# last committed save to the flash memory at a given flip, past the checkpoint. Each run must exit 0 and
# sum up the client's side, with the checkpoint's save written to the flash memory; the two draw logs
# must agree frame by frame (the frame markers with the host clock's readings, the scene's view, the
# predicted player state, the 2-D drawing), and the flash memories byte for byte: the save's client and
# server bodies in /tmp, and the profile's save file but for its header's wall-clock time (36 bytes from
# 1068).
# Built with the tsan preset, a report of the thread checker fails the run too (the program ends by _exit,
# past the checker's exit code).
# usage: yard_replay_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES SAVE_FLIP PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
saveflip=$5
shift 5
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
for run in 1 2; do
    flash=$work/flash$run
    yard_flash "$tool" "$flash" || exit 1
    yard_variants "$run"
    "$@" --flash "$flash" --input "$input" --frames "$frames" --draw-log "$work/draw$run.txt" \
        --console "$saveflip:savegame_lastcommit" -- +devmap sample_yard >"$work/out$run.txt" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    failed=0
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        failed=1
    fi
    summary=$(grep -a -o 'client summary: .*' "$work/out$run.txt")
    case $summary in
    *" 1 saves"*) ;;
    *)
        echo "run $run: no client summary with the checkpoint's save: $summary"
        failed=1
        ;;
    esac
    for unwanted in "Com_ERROR" "runtime error" "NAND Error" "WARNING: ThreadSanitizer"; do
        if grep -a -q -F -- "$unwanted" "$work/out$run.txt"; then
            echo "run $run: output holds: $unwanted"
            failed=1
        fi
    done
    for body in sv_save.svg cl_save.svg; do
        if [ -z "$(find "$flash/tmp" -name "$body" -size +0)" ]; then
            echo "run $run: the save's body $body is not in the flash memory's /tmp"
            failed=1
        fi
    done
    if ! grep -a -q 'sample_yard' "$flash/1/savegame.svg"; then
        echo "run $run: the checkpoint did not reach the profile's save file"
        failed=1
    fi
    if ! grep -q '^predicted ' "$work/draw$run.txt"; then
        echo "run $run: the draw log holds no predicted player state"
        failed=1
    fi
    # The flips count the two with which the video start-up shows its first display buffer.
    markers=$(grep -c '^frame ' "$work/draw$run.txt")
    if [ "$markers" -ne $((frames - 2)) ]; then
        echo "run $run: the draw log holds $markers frames, expected $((frames - 2))"
        failed=1
    fi
    if [ "$failed" -ne 0 ]; then
        grep -a -v 'TAG_EYE' "$work/out$run.txt" | tail -40
        exit 1
    fi
    echo "run $run: $summary"
done

# The first line at which the draw logs part, and the frame it belongs to.
if ! cmp -s "$work/draw1.txt" "$work/draw2.txt"; then
    line=$(cmp "$work/draw1.txt" "$work/draw2.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    if [ -z "$line" ]; then
        echo "the draw logs differ in length: $(cmp "$work/draw1.txt" "$work/draw2.txt" 2>&1)"
        exit 1
    fi
    frame=$(head -n "$line" "$work/draw1.txt" | grep '^frame ' | tail -n 1)
    echo "the draw logs part in $frame at line $line:"
    sed -n "${line}p" "$work/draw1.txt"
    sed -n "${line}p" "$work/draw2.txt"
    exit 1
fi
# Every file of the two flash memories, the save bodies among them.
for file in $(cd "$work/flash1" && find . -type f | sort); do
    if [ ! -f "$work/flash2/$file" ]; then
        echo "run 2 did not write $file"
        exit 1
    fi
    # cmp -l counts bytes from 1: a save file's header time is bytes 1069 to 1104.
    case $file in
    *savegame.svg) differing=$(cmp -l "$work/flash1/$file" "$work/flash2/$file" 2>&1 |
        awk '$1 !~ /^[0-9]+$/ || $1 < 1069 || $1 > 1104' | head -n 3) ;;
    *) differing=$(cmp "$work/flash1/$file" "$work/flash2/$file" 2>&1) ;;
    esac
    if [ -n "$differing" ]; then
        echo "the flash memories' $file differ: $differing"
        exit 1
    fi
done
echo "the two runs agree over $frames frames: $(grep -c '^scene ' "$work/draw1.txt") scene views, $(grep -c '^predicted ' "$work/draw1.txt") predicted player states, $(wc -l <"$work/draw1.txt") lines of the draw log, and the flash memories"
exit 0
