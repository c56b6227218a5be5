#!/bin/sh
# Plays the yard level with the sample disc's swimming controller, writing the run's sound as a WAV file,
# and proves from it and from the run's log that the yard's music and the swimmer's water sounds are heard.
# The disc holds the music only in its sound pack, so music heard is music streamed from the pack. Each
# sound is known by a tone of its own (see the yard's zone): the music's 220 Hz bass, from its start to
# the run's end, more than two of its 6-second loops; the entry splash's 1,175 Hz, then, more than a second
# later, the surfacing's 1,397 Hz; and after it the treading loop's 522 Hz and the swimming loop's 660 Hz.
# usage: yard_swim_check.sh WORK_DIR FLASH_PROFILE_TOOL TONES_TOOL DISC INPUT FRAMES PROGRAM [ARGS...]
work=$1
tool=$2
tones_tool=$3
disc=$4
input=$5
frames=$6
shift 6
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
if [ ! -f "$disc/sound.pak" ] || [ -e "$disc/sound/music/sample_yard_theme.wds" ]; then
    echo "the disc must hold the yard's music in sound.pak alone"
    exit 1
fi
yard_flash "$tool" "$work/flash" || exit 1
"$@" --disc "$disc" --flash "$work/flash" --input "$input" --frames "$frames" --sound-wav "$work/sound.wav" \
    -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
for bad in "Missing sound alias" "ERROR! Streamed sound" "could not open packfile" "Com_ERROR" \
    "runtime error"; do
    if grep -q "$bad" "$work/out.txt"; then
        echo "the log holds \"$bad\":"
        grep "$bad" "$work/out.txt" | head -5
        exit 1
    fi
done
if ! "$tones_tool" "$work/sound.wav" 200 220 1175 1397 522 660 >"$work/tones.txt"; then
    echo "the sound file is not a WAV file"
    exit 1
fi
cat "$work/tones.txt"
# tone HZ: its windows, first, last and span
tone() {
    grep "^tone $1 " "$work/tones.txt" | cut -d' ' -f"$2"
}
windows=$(grep '^windows ' "$work/tones.txt" | cut -d' ' -f2)
fail=0
# The music: heard in seven windows of ten from its start to the end, over 13 s, and still at the end.
music=$(tone 220 4)
music_span=$(tone 220 10)
music_last=$(tone 220 8)
end=$(((windows - 1) * 100))
if [ "$music_span" -lt 130 ] || [ $((music * 10)) -lt $((music_span * 7)) ] ||
    [ "$music_last" -lt $((end - 1000)) ]; then
    echo "the music is not heard through the run, looping: $music of $music_span windows," \
        "last at $music_last ms of $end"
    fail=1
fi
dive=$(tone 1175 6)
surface=$(tone 1397 6)
if [ "$dive" -lt 0 ]; then
    echo "the dive into the pool is not heard"
    fail=1
elif [ "$surface" -lt $((dive + 1000)) ]; then
    echo "the surfacing is not heard more than a second after the dive" \
        "(dive at $dive ms, surfacing at $surface ms)"
    fail=1
fi
for loop in 522 660; do
    if [ "$(tone $loop 4)" -lt 10 ] || [ "$(tone $loop 8)" -lt "$surface" ]; then
        echo "the loop of $loop Hz is not heard for a second in the water:" \
            "$(tone $loop 4) windows, last at $(tone $loop 8) ms"
        fail=1
    fi
done
if [ "$fail" -ne 0 ]; then
    exit 1
fi
echo "the music and the water sounds are heard"
exit 0
