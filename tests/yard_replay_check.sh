#!/bin/sh
# Plays the yard level twice with its client and the sample disc's scripted controller, the second time
# with the C library's maths variants for the oldest x86-64 processors, each on a new flash memory holding
# a chosen player profile, each writing its draw log, its FIFO log, the image of every frame flipped and
# its sound to files, and each having the console write the last committed save to the flash memory at a given flip,
# past the checkpoint. Each run must exit 0 and sum up the client's side, with the checkpoint's save
# written to the flash memory; its FIFO log must give every flip with no fault of the GPU's decoder, the
# flips at rising retraces, and the flips the render thread made by itself while the level loaded among
# them. The two runs must agree: the draw logs frame by frame (the frame markers with the host clock's
# readings, the scene's view, the predicted player state, the 2-D drawing), the FIFO logs flip by flip
# (each frame's FIFO hash and the retrace of each flip, the loading ones included), the images and the
# sound byte for byte, and the flash memories byte for byte: the save's client and server bodies in /tmp,
# and the profile's save file but for its header's wall-clock time (36 bytes from 1068). The FIFO log and
# the sound's PCM must also hash to their stored SHA-256 hashes, re-recorded only when a change means to
# alter what the yard draws or sounds like.
# Built with the tsan preset, a report of the thread checker fails the run too (the program ends by _exit,
# past the checker's exit code).
# usage: yard_replay_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES SAVE_FLIP FIFO_SHA256 PCM_SHA256
#        PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
saveflip=$5
fifo_expected=$6
pcm_expected=$7
shift 7
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
# The two runs share nothing but the program: they play at once, as the pipe's drawing of every frame
# makes each long.
for run in 1 2; do
    yard_flash "$tool" "$work/flash$run" || exit 1
done
for run in 1 2; do
    (
        flash=$work/flash$run
        yard_variants "$run"
        "$@" --flash "$flash" --input "$input" --frames "$frames" --draw-log "$work/draw$run.txt" \
            --fifo-log "$work/fifo$run.txt" --frames-png "$work/frames$run" --sound-wav "$work/sound$run.wav" \
            --console "$saveflip:savegame_lastcommit" -- +set ui_autoContinue 1 +devmap sample_yard \
            >"$work/out$run.txt" 2>&1
        echo $? >"$work/code$run"
    ) &
done
wait
for run in 1 2; do
    flash=$work/flash$run
    code=$(cat "$work/code$run")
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
    for unwanted in "Com_ERROR" "runtime error" "NAND Error" "WARNING: ThreadSanitizer" "GX: " \
        "FIFO Timeout"; do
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
    fifo=$work/fifo$run.txt
    if ! tail -n 1 "$fifo" | grep -q '^faults 0$'; then
        echo "run $run: the GPU's decoder met faults: $(grep -m 3 '^fault' "$fifo")"
        failed=1
    fi
    if grep -q '^fifo [0-9]* lost$' "$fifo"; then
        echo "run $run: the FIFO log lost frames' hashes: $(grep -m 1 ' lost$' "$fifo")"
        failed=1
    fi
    flips=$(grep -c '^flip ' "$fifo")
    if [ "$flips" -ne "$frames" ]; then
        echo "run $run: the FIFO log holds $flips flips, expected $frames"
        failed=1
    fi
    # A hash for every frame the pipe finished: one a flip, but for the two flips of the video start-up,
    # which copy nothing, and the last frame, whose copy waits for the retrace of the flip after its own.
    hashes=$(grep -c '^fifo [0-9]* [0-9a-f]*$' "$fifo")
    if [ "$hashes" -ne $((frames - 3)) ]; then
        echo "run $run: the FIFO log holds $hashes frames' hashes, expected $((frames - 3))"
        failed=1
    fi
    loading=$(grep -c '^flip .* loading$' "$fifo")
    if [ "$loading" -eq 0 ]; then
        echo "run $run: no flip was made by the render thread while the level loaded"
        failed=1
    fi
    # The retrace paces the flips, the loading ones too: never two flips at one retrace.
    paced=$(awk '$1 == "flip" { if (seen && $4 <= last) { print $2; exit } last = $4; seen = 1 }' "$fifo")
    if [ -n "$paced" ]; then
        echo "run $run: flip $paced came at no later retrace than the flip before it"
        failed=1
    fi
    # One image for each frame flipped.
    flipped=$(sed -n 's/^renderer and sound summary: \([0-9]*\) frames flipped,.*/\1/p' "$work/out$run.txt")
    images=$(find "$work/frames$run" -name 'frame_*.png' | wc -l)
    if [ -z "$flipped" ] || [ "$images" -ne "$flipped" ]; then
        echo "run $run: $images images for ${flipped:-no summary of} frames flipped"
        failed=1
    fi
    if [ "$failed" -ne 0 ]; then
        grep -a -v 'TAG_EYE' "$work/out$run.txt" | tail -40
        exit 1
    fi
    echo "run $run: $summary; $loading of $flips flips while loading"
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
# The first flip at which the FIFO logs part, with its line in each.
if ! cmp -s "$work/fifo1.txt" "$work/fifo2.txt"; then
    line=$(cmp "$work/fifo1.txt" "$work/fifo2.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    if [ -z "$line" ]; then
        echo "the FIFO logs differ in length: $(cmp "$work/fifo1.txt" "$work/fifo2.txt" 2>&1)"
        exit 1
    fi
    flip=$(head -n "$line" "$work/fifo1.txt" | grep '^flip ' | tail -n 1)
    echo "the FIFO logs part after $flip at line $line:"
    sed -n "${line}p" "$work/fifo1.txt"
    sed -n "${line}p" "$work/fifo2.txt"
    exit 1
fi
for image in $(cd "$work/frames1" && ls); do
    if ! cmp -s "$work/frames1/$image" "$work/frames2/$image"; then
        echo "the runs' $image differ"
        exit 1
    fi
done
if ! cmp -s "$work/sound1.wav" "$work/sound2.wav"; then
    echo "the runs' sound differs: $(cmp "$work/sound1.wav" "$work/sound2.wav" 2>&1)"
    exit 1
fi
# Every file of the two flash memories, the save bodies among them.
yard_flash_alike "$work/flash1" "$work/flash2" || exit 1
# The sound's PCM follows the WAV file's 44-byte header.
fifo_hash=$(sha256sum "$work/fifo1.txt" | cut -d' ' -f1)
pcm_hash=$(tail -c +45 "$work/sound1.wav" | sha256sum | cut -d' ' -f1)
# Both are told before failing, so that a deliberate change is re-recorded from one run.
mismatch=0
if [ "$fifo_hash" != "$fifo_expected" ]; then
    echo "the FIFO log hashes to $fifo_hash, expected $fifo_expected"
    mismatch=1
fi
if [ "$pcm_hash" != "$pcm_expected" ]; then
    echo "the sound's PCM hashes to $pcm_hash, expected $pcm_expected"
    mismatch=1
fi
if [ "$mismatch" -ne 0 ]; then
    exit 1
fi
echo "the two runs agree over $frames frames: $(grep -c '^scene ' "$work/draw1.txt") scene views, $(grep -c '^predicted ' "$work/draw1.txt") predicted player states, $(wc -l <"$work/draw1.txt") lines of the draw log, $hashes FIFO hashes (log $fifo_hash), $images images, the sound (PCM $pcm_hash) and the flash memories"
exit 0
