#!/bin/sh
# Plays the yard level twice with the sample disc's scripted controller, writing the run's sound as a WAV
# file, the second time with the C library's maths variants for the oldest x86-64 processors. Each run
# must exit 0; the two files must be the same and hash to the stored hash, and the sound must hold at
# least the given number of onsets (the shots heard) on both sides.
# usage: yard_sound_check.sh WORK_DIR FLASH_PROFILE_TOOL ONSETS_TOOL INPUT FRAMES MIN_ONSETS SHA256
#        PROGRAM [ARGS...]
work=$1
tool=$2
onsets_tool=$3
input=$4
frames=$5
min_onsets=$6
expected=$7
shift 7
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
for run in 1 2; do
    flash=$work/flash$run
    yard_flash "$tool" "$flash" || exit 1
    yard_variants "$run"
    "$@" --flash "$flash" --input "$input" --frames "$frames" --sound-wav "$work/sound$run.wav" \
        -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out$run.txt" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$work/out$run.txt"
        exit 1
    fi
done
if ! cmp -s "$work/sound1.wav" "$work/sound2.wav"; then
    echo "the runs' sound differs"
    exit 1
fi
if ! "$onsets_tool" "$work/sound1.wav" >"$work/onsets.txt"; then
    echo "the sound file is not a WAV file"
    exit 1
fi
heard=$(grep -c '^onset .* side both$' "$work/onsets.txt")
if [ "$heard" -lt "$min_onsets" ]; then
    echo "$heard sounds heard on both sides, expected at least $min_onsets"
    cat "$work/onsets.txt"
    exit 1
fi
hash=$(sha256sum "$work/sound1.wav" | cut -d' ' -f1)
if [ "$hash" != "$expected" ]; then
    echo "the sound hashes to $hash, expected $expected"
    exit 1
fi
echo "the two runs wrote the same sound, hash $hash, with $heard sounds heard"
exit 0
