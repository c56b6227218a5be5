#!/bin/sh
# Plays the yard level twice with the sample disc's scripted controller, each time on a new flash memory
# holding a chosen player profile (the checkpoint saves into it): each run must exit 0 and print the
# level's summary with the door, the checkpoint, the grenade and a death, and both must print the same
# summary.
# usage: yard_input_check.sh FLASH_PROFILE_TOOL FLASH_DIR INPUT FRAMES PROGRAM [ARGS...]
tool=$1
flash=$2
input=$3
frames=$4
shift 4
summaries=""
for run in 1 2; do
    rm -rf "$flash"
    if ! "$tool" "$flash" 1 player; then
        echo "the flash memory could not be made"
        exit 1
    fi
    out=$("$@" --flash "$flash" --input "$input" --frames "$frames" -- +devmap sample_yard 2>&1)
    code=$?
    summary=$(printf '%s\n' "$out" | grep -o 'sample_yard summary: [^[]*' | sed 's/OSReturnToMenu$//')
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
    if [ "$failed" -ne 0 ]; then
        printf '%s\n' "$out" | grep -v 'TAG_EYE' | tail -40
        exit 1
    fi
    echo "run $run: $summary"
    if [ "$run" -eq 2 ] && [ "$summary" != "$summaries" ]; then
        echo "the two runs' summaries differ"
        exit 1
    fi
    summaries=$summary
done
exit 0
