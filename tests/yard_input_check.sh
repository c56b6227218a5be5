#!/bin/sh
# Plays the yard level twice with the sample disc's scripted controller, each time on a new flash memory
# holding a chosen player profile (the checkpoint saves into it), the first run writing its frames as
# images and its sound as a WAV file: each run must exit 0 and print the level's summary with the door,
# the checkpoint, the grenade and a death, and, right after the client's summary, the renderer and sound
# line with no watchdog time-out, every high-water mark within its capacity, the frames flipped and at
# least one stream refill (the yard's music loops); both runs must print the same summaries, so writing
# the frames and the sound changes nothing the module does.
# usage: yard_input_check.sh FLASH_PROFILE_TOOL FLASH_DIR INPUT FRAMES PROGRAM [ARGS...]
tool=$1
flash=$2
input=$3
frames=$4
shift 4

# check_render_sound LINE: the renderer and sound line's counts, or what is wrong with them.
check_render_sound() {
    counts=$(printf '%s\n' "$1" | sed -n 's/^renderer and sound summary: \([0-9]*\) frames flipped, \([0-9]*\) watchdog time-outs, FIFO high-water \([0-9]*\) of \([0-9]*\) bytes, render work high-water \([0-9]*\) of \([0-9]*\) bytes, busy channels high-water \([0-9]*\) of \([0-9]*\), \([0-9]*\) voices stolen, \([0-9]*\) stream refills$/\1 \2 \3 \4 \5 \6 \7 \8 \9/p')
    refills=$(printf '%s\n' "$1" | sed -n 's/.*, \([0-9]*\) stream refills$/\1/p')
    if [ -z "$counts" ] || [ -z "$refills" ]; then
        echo "the line after the client's summary is not the renderer and sound line: $1"
        return 1
    fi
    # shellcheck disable=SC2086
    set -- $counts
    bad=0
    # The host also counts the video's two start-up flips, and the last frame's flip is still queued when
    # the run stops.
    if [ "$1" -gt "$frames" ] || [ $(($1 + 10)) -lt "$frames" ]; then
        echo "$1 frames flipped of the run's $frames"
        bad=1
    fi
    if [ "$2" -ne 0 ]; then
        echo "$2 watchdog time-outs"
        bad=1
    fi
    if [ "$3" -eq 0 ] || [ "$3" -gt "$4" ]; then
        echo "FIFO high-water $3 of $4 bytes"
        bad=1
    fi
    if [ "$5" -eq 0 ] || [ "$5" -gt "$6" ]; then
        echo "render work high-water $5 of $6 bytes"
        bad=1
    fi
    if [ "$7" -eq 0 ] || [ "$7" -gt "$8" ]; then
        echo "busy channels high-water $7 of $8"
        bad=1
    fi
    if [ "$refills" -lt 1 ]; then
        echo "no stream refill"
        bad=1
    fi
    return $bad
}

summaries=""
for run in 1 2; do
    rm -rf "$flash" "$flash.frames" "$flash.wav"
    if ! "$tool" "$flash" 1 player; then
        echo "the flash memory could not be made"
        exit 1
    fi
    # Images take most of a run's time: the second run writes none.
    if [ "$run" -eq 1 ]; then
        out=$("$@" --flash "$flash" --input "$input" --frames "$frames" --frames-png "$flash.frames" \
            --sound-wav "$flash.wav" -- +set ui_autoContinue 1 +devmap sample_yard 2>&1)
    else
        out=$("$@" --flash "$flash" --input "$input" --frames "$frames" -- +set ui_autoContinue 1 +devmap sample_yard 2>&1)
    fi
    code=$?
    summary=$(printf '%s\n' "$out" | grep -o 'sample_yard summary: [^[]*' | sed 's/OSReturnToMenu$//')
    renderSound=$(printf '%s\n' "$out" | grep -A1 '^client summary: ' | sed -n 2p)
    failed=0
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        failed=1
    fi
    for wanted in "door open" "checkpoint committed" "grenade thrown" "deaths" "lift moved down"; do
        case $summary in
        *"$wanted"*) ;;
        *)
            echo "run $run: the summary lacks: $wanted"
            failed=1
            ;;
        esac
    done
    for unwanted in "Com_ERROR" "runtime error"; do
        if printf '%s\n' "$out" | grep -q -F -- "$unwanted"; then
            echo "run $run: output holds: $unwanted"
            failed=1
        fi
    done
    if ! check_render_sound "$renderSound"; then
        echo "run $run: $renderSound"
        failed=1
    fi
    if [ "$run" -eq 1 ] && { [ ! -s "$flash.wav" ] || [ ! -s "$flash.frames/frame_00001.png" ]; }; then
        echo "run $run: its frames or its sound were not written"
        failed=1
    fi
    # The images and the sound are other checks' matter; only their writing belongs to this run.
    rm -rf "$flash.frames" "$flash.wav"
    if [ "$failed" -ne 0 ]; then
        printf '%s\n' "$out" | grep -v 'TAG_EYE' | tail -40
        exit 1
    fi
    echo "run $run: $summary"
    echo "run $run: $renderSound"
    summary="$summary
$renderSound"
    if [ "$run" -eq 2 ] && [ "$summary" != "$summaries" ]; then
        echo "the two runs' summaries differ"
        exit 1
    fi
    summaries=$summary
done
exit 0
