#!/bin/sh
# Plays the yard level with the sample disc's scripted controller, writing the run's sound as a WAV file
# and the voice engine's record of voice starts beside it, and proves from the two that the level's
# sounds are heard where the record puts them: within WITHIN audio frames (5 ms each) of every start of
# the carbine's shots, the door and the grenade's explosion the sound is not silent (its loudest sample at
# least MIN_PEAK) and rises above what played in as many frames before it; the music's two stream voices
# start once, it is heard over its fade-in, and at each of its loops (the stream's wrap back to its start, at least two) it is not
# silent; and the level script's room is marked at the frame it is first heard, with sound over its fade
# (the room's dry level scales everything that plays).
# usage: yard_sound_starts_check.sh WORK_DIR FLASH_PROFILE_TOOL STARTS_TOOL INPUT FRAMES WITHIN MIN_PEAK
#        PROGRAM [ARGS...]
work=$1
tool=$2
starts_tool=$3
input=$4
frames=$5
within=$6
min_peak=$7
shift 7
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
yard_flash "$tool" "$work/flash" || exit 1
"$@" --flash "$work/flash" --input "$input" --frames "$frames" --sound-wav "$work/sound.wav" \
    --sound-starts "$work/starts.txt" -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
music=sample_yard_music
if ! "$starts_tool" "$work/sound.wav" "$work/starts.txt" "$within" "$music" >"$work/levels.txt"; then
    echo "the sound file or the record of its starts cannot be read"
    exit 1
fi
# The room's fade is the level script's 2 seconds: 400 audio frames.
if ! "$starts_tool" "$work/sound.wav" "$work/starts.txt" 400 >"$work/fades.txt"; then
    echo "the sound file or the record of its starts cannot be read"
    exit 1
fi
fail=0
# start FRAME voice V name NAME kind K peak P before B
for name in weap_carbine_fire_plr weap_carbine_fire_npc door_open grenade_explode; do
    count=$(grep -c "^start .* name $name kind " "$work/levels.txt")
    if [ "$count" -lt 1 ]; then
        echo "no voice of $name started"
        fail=1
        continue
    fi
    quiet=$(awk -v n="$name" -v min="$min_peak" '$1 == "start" && $6 == n && ($10 < min || $10 <= $12)' \
        "$work/levels.txt")
    if [ -n "$quiet" ]; then
        echo "$name is not heard within $within audio frames of its start (peak at least $min_peak and" \
            "above the frames before):"
        echo "$quiet" | head -5
        fail=1
    fi
    echo "$name: $count starts heard"
done
voices=$(grep -c "^start .* name $music kind stream " "$work/levels.txt")
if [ "$voices" -ne 2 ]; then
    echo "the music's stream voices started $voices times, expected its two voices once"
    fail=1
fi
# The music is heard from its start, over as long as the room's fade-in.
quiet=$(awk -v n="$music" -v min="$min_peak" '$1 == "start" && $6 == n && $10 < min' "$work/fades.txt")
if [ -n "$quiet" ]; then
    echo "the music is not heard over its fade from its start:"
    echo "$quiet"
    fail=1
fi
loops=$(grep -c "^loop .* name $music " "$work/levels.txt")
if [ "$loops" -lt 4 ]; then
    echo "the music loops $((loops / 2)) times in the run, expected at least two"
    fail=1
fi
quiet=$(awk -v min="$min_peak" '$1 == "loop" && $8 < min' "$work/levels.txt")
if [ -n "$quiet" ]; then
    echo "the music is not heard at its loop:"
    echo "$quiet" | head -5
    fail=1
fi
echo "$music: $((loops / 2)) loops heard"
# mark FRAME what room name NAME peak P before B
room=$(grep "^mark .* what room name sample_yard " "$work/fades.txt" | head -1)
if [ -z "$room" ]; then
    echo "the level's room sample_yard is never heard"
    fail=1
elif [ "$(echo "$room" | awk '{print $8}')" -lt "$min_peak" ]; then
    echo "the sound is silent over the room's fade: $room"
    fail=1
else
    echo "room sample_yard heard from audio frame $(echo "$room" | awk '{print $2}')"
fi
exit $fail
