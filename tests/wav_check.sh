#!/bin/sh
# Runs the program with --sound-wav and checks that the WAV file it leaves is complete: its RIFF and data
# lengths say how many bytes the file holds, and it holds some frames.
# usage: wav_check.sh WAV PROGRAM [ARGS...]
wav=$1
shift
rm -f "$wav"
"$@" --sound-wav "$wav" >/dev/null 2>&1 || { echo "the run failed"; exit 1; }
size=$(wc -c < "$wav")
riff=$(od -An -t u4 -j 4 -N 4 "$wav" | tr -d ' ')
data=$(od -An -t u4 -j 40 -N 4 "$wav" | tr -d ' ')
if [ "$riff" -ne $((size - 8)) ] || [ "$data" -ne $((size - 44)) ] || [ "$data" -eq 0 ]; then
    echo "file of $size bytes, RIFF length $riff, data length $data"
    exit 1
fi
exit 0
