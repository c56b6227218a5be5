#!/bin/sh
# Plays the whole sample yard as a player would, from an empty flash memory through the start menus to the
# level's end and the main menu's Quit, with the scripted controller INPUT, twice at once (the second run
# with the C library's maths variants for the oldest x86-64 processors), each run writing its first
# checkpoint to the new profile's save file at flip SAVE_FLIP (savegame_lastcommit). It checks:
# - each run ends by the main menu's Quit with exit code 0, no error but the disconnect that ends the
#   level, no line on the console's error channel, and its summary lines;
# - the level's events come in the order the level plays them (its notes, "sample_yard events: ..."):
#   the door, the first checkpoint, the tank, the convoy's truck, plane and helicopter, the jeep, the
#   helicopter flown, the second checkpoint and the end; the car breaks through its stages, the jeep's
#   crush breaks both crates, soldiers fall as ragdolls, props move;
# - both checkpoints are on the flash memory, and the two runs agree: the draw log (with each frame's
#   graphics pipe hash), the WAV's bytes and every flash file byte for byte; the hashes of the first run's
#   draw log, WAV and flash files are those kept in GOLDEN (FULL_RUN_RECORD=1 writes them instead);
# - the first checkpoint, loaded in two new processes at once with FIRST_INPUT (the same presses from
#   the checkpoint on), continues the level to its end with the same events and the same "sample_yard
#   full" lines (their times and numbers aside), each process writing its second checkpoint at flip
#   LOAD_SAVE_FLIP;
#   the two loading processes agree frame for frame, in sound and in their flash files;
# - that second checkpoint, loaded in a new process with SECOND_INPUT (the Quit), sees what the saving
#   process saw after it: the vehicles where they were, the props, the same last lines and the end.
# usage: yard_full_check.sh WORK_DIR GOLDEN INPUT FIRST_INPUT SECOND_INPUT SAVE_FLIP LOAD_SAVE_FLIP PROGRAM [ARGS...]
work=$1
golden=$2
input=$3
first_input=$4
second_input=$5
saveflip=$6
loadsaveflip=$7
shift 7
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1

# Fails unless the run's output ($2, named $1) ended by the main menu's Quit, free of errors but the
# disconnect with which the level's end goes back to the menu and of lines of the error channel (each
# console line is led by its channel's name), with the run's summary.
clean_end() {
    if ! grep -a -q -F "quitting..." "$2"; then
        echo "$1: it did not end by the main menu's Quit"
        tail -20 "$2"
        return 1
    fi
    if grep -a "Com_ERROR" "$2" | grep -a -q -v -F "Com_ERROR: PLATFORM_DISCONNECTED_FROM_SERVER"; then
        echo "$1: $(grep -a "Com_ERROR" "$2" | grep -a -v -F PLATFORM_DISCONNECTED_FROM_SERVER | head -1)"
        return 1
    fi
    if grep -a -q "^\[error\]" "$2"; then
        echo "$1: the error channel printed:"
        grep -a "^\[error\]" "$2" | head -5
        return 1
    fi
    yard_clean "$1" "$2" "runtime error" "script error" "Unknown command" "ThreadSanitizer" || return 1
    for summary in "client summary:" "physics summary:" "ragdoll summary:" "props summary:" "effects summary:" \
        "vehicles summary:" "destructibles summary:" "server saves summary:"; do
        if ! grep -a -q -F "$summary" "$2"; then
            echo "$1: no \"$summary\" line"
            return 1
        fi
    done
}

# The level's lines of a kind ($2: full, events ...) in the output $1, one a line, without the bar.
lines_of() {
    grep -a -o "sample_yard $2: [^|]*|" "$1" | sed "s/^sample_yard $2: //; s/ |\$//"
}

# Runs the program on the flash memory $2 with output $1/out.txt, draw log and WAV beside it, and the
# rest of the arguments; writes the exit code to $1/code.
play() {
    play_dir=$1
    play_flash=$2
    shift 2
    "$@" --flash "$play_flash" --frames 12000 --draw-log "$play_dir/draw.txt" --sound-wav "$play_dir/run.wav" \
        >"$play_dir/out.txt" 2>&1
    echo $? >"$play_dir/code"
}

program_code() {
    code=$(cat "$1/code")
    if [ "$code" -ne 0 ]; then
        echo "$2: exit code $code, expected 0"
        tail -20 "$1/out.txt"
        return 1
    fi
}

# The two saving runs at once.
for run in 1 2; do
    mkdir -p "$work/run$run/flash" || exit 1
done
play "$work/run1" "$work/run1/flash" "$@" --input "$input" --console "$saveflip:savegame_lastcommit" &
(
    GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F
    export GLIBC_TUNABLES
    play "$work/run2" "$work/run2/flash" "$@" --input "$input" --console "$saveflip:savegame_lastcommit"
) &
wait
for run in 1 2; do
    program_code "$work/run$run" "run $run" || exit 1
    clean_end "run $run" "$work/run$run/out.txt" || exit 1
    lines_of "$work/run$run/out.txt" full >"$work/full$run.txt"
    lines_of "$work/run$run/out.txt" events >"$work/events$run.txt"
done
full=$work/full1.txt
events=$work/events1.txt
out=$work/run1/out.txt
failed=0

# The level's notes in the order it plays them, each after the one before; the convoy's while the
# player is in the tank or waits for the show's end.
at=0
for wanted in "door open" "checkpoint committed" "full: tank boarded" "the tank is over the ramp" \
    "full: out of the tank" "full: convoy over" "full: jeep boarded" "full: out of the jeep" \
    "full: out of the helicopter" "full: second checkpoint committed" "full: the yard done"; do
    line=$(grep -n -F -- "$wanted" "$events" | head -1 | cut -d: -f1)
    if [ -z "$line" ] || [ "$line" -le "$at" ]; then
        echo "the level's notes lack \"$wanted\" after the one before"
        failed=1
    else
        at=$line
    fi
done
boarded=$(grep -n -F "full: tank boarded" "$events" | head -1 | cut -d: -f1)
over=$(grep -n -F "full: convoy over" "$events" | head -1 | cut -d: -f1)
for wanted in "convoy truck: turret_on_target reached_wait_node reached_wait_node" "convoy plane: curve_end" \
    "convoy helicopter: near_goal goal goal reached_end_node"; do
    line=$(grep -n -F -- "$wanted" "$events" | head -1 | cut -d: -f1)
    if [ -z "$line" ] || [ -z "$boarded" ] || [ -z "$over" ] || [ "$line" -le "$boarded" ] ||
        [ "$line" -ge "$over" ]; then
        echo "the level's notes lack \"$wanted\" during the convoy"
        failed=1
    fi
done
for wanted in "soldier pushed out of the way by the tank" "death of "; do
    if ! grep -q -F -- "$wanted" "$events"; then
        echo "the level's notes lack \"$wanted\""
        failed=1
    fi
done
# What the shows said on the way.
for wanted in "sample_yard convoy: the truck's gunner fired 8 shots" "sample_yard convoy: the plane rolled" \
    "sample_yard convoy: the helicopter hovered 3 s" "sample_yard convoy: the helicopter reached_end_node, landed" \
    "sample_yard destructibles: " "the tank fired, its gun" "the car broken body_dented" \
    "the car broken body_burning" "sample_yard ride: " "the helicopter landed at" \
    "sample_yard full: " "the second checkpoint asked with 5 vehicles"; do
    if ! grep -a -q -F -- "$wanted" "$out"; then
        echo "the run does not say \"$wanted\""
        failed=1
    fi
done
# The jeep's crush breaks the two crates, which are the client's alone (numbered past the server's
# entities); soldiers fall as ragdolls; props move.
crates=$(grep -a -o 'destructible 10[0-9][0-9]: piece 0 broke from stage 0' "$out" | sort -u | wc -l)
if [ "$crates" -ne 2 ]; then
    echo "the jeep broke $crates crates, expected 2"
    failed=1
fi
ragdolls=$(grep -a -o 'ragdoll summary: [0-9]* started' "$out" | grep -o '[0-9][0-9]*')
if [ -z "$ragdolls" ] || [ "$ragdolls" -lt 1 ]; then
    echo "no ragdoll started: $(grep -a 'ragdoll summary' "$out")"
    failed=1
fi
moves=$(grep -a -o 'props summary: [0-9]* bodies made, [0-9]* moves' "$out" | sed 's/.* \([0-9]*\) moves/\1/')
if [ -z "$moves" ] || [ "$moves" -lt 1 ]; then
    echo "no prop moved: $(grep -a 'props summary' "$out")"
    failed=1
fi

# Both checkpoints on the flash memory, the first in the profile's save file.
for file in tmp/save0/sv_save.svg tmp/save0/cl_save.svg tmp/save1/sv_save.svg tmp/save1/cl_save.svg; do
    if [ ! -s "$work/run1/flash/$file" ]; then
        echo "the flash memory lacks $file"
        failed=1
    fi
done
if ! grep -a -q 'sample_yard' "$work/run1/flash/0/savegame.svg"; then
    echo "the first checkpoint did not reach the new profile's save file"
    failed=1
fi

# The two runs.
if ! cmp -s "$work/full1.txt" "$work/full2.txt" || ! cmp -s "$work/events1.txt" "$work/events2.txt"; then
    echo "the two runs' levels differ:"
    diff "$work/full1.txt" "$work/full2.txt" | head -6
    failed=1
fi
if ! cmp -s "$work/run1/draw.txt" "$work/run2/draw.txt"; then
    line=$(cmp "$work/run1/draw.txt" "$work/run2/draw.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the two runs' draw logs part at line ${line:-?}"
    failed=1
fi
if ! cmp -s "$work/run1/run.wav" "$work/run2/run.wav"; then
    echo "the two runs' sound differs: $(cmp "$work/run1/run.wav" "$work/run2/run.wav" 2>&1)"
    failed=1
fi
yard_flash_alike "$work/run1/flash" "$work/run2/flash" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "the whole yard:"
    head -60 "$full"
    exit 1
fi

# The hashes of what the first run drew, played and saved: the frames (each frame's lines of the draw
# log, with its graphics pipe hash), the sound and each flash file (a save file's header time, the
# clock's, zeroed).
hashes() {
    printf 'draw %s\n' "$(sha256sum <"$1/draw.txt" | cut -d' ' -f1)"
    printf 'fifo %s\n' "$(grep -a '^fifo ' "$1/draw.txt" | sha256sum | cut -d' ' -f1)"
    printf 'wav %s\n' "$(sha256sum <"$1/run.wav" | cut -d' ' -f1)"
    for file in $(cd "$1/flash" && find . -type f | sort); do
        case $file in
        *savegame.svg)
            sum=$( (head -c 1068 "$1/flash/$file"; head -c 36 /dev/zero; tail -c +1105 "$1/flash/$file") |
                sha256sum | cut -d' ' -f1) ;;
        *) sum=$(sha256sum <"$1/flash/$file" | cut -d' ' -f1) ;;
        esac
        printf 'flash %s %s\n' "$file" "$sum"
    done
}
hashes "$work/run1" >"$work/hashes.txt"
if [ "${FULL_RUN_RECORD:-0}" = 1 ]; then
    cp "$work/hashes.txt" "$golden" || exit 1
    echo "recorded $golden"
elif ! cmp -s "$work/hashes.txt" "$golden"; then
    echo "the run's hashes are not those kept in $golden (FULL_RUN_RECORD=1 records them):"
    diff "$golden" "$work/hashes.txt" | head -10
    exit 1
fi

# The first checkpoint loaded in two new processes at once. The profile keeps the name of its button
# configuration, not the bindings the yard's choice in the start menu adds: a loading process is given
# the yard's controls as that choice gives them.
for run in 1 2; do
    mkdir -p "$work/load$run" || exit 1
    cp -R "$work/run1/flash" "$work/load$run/flash" || exit 1
    play "$work/load$run" "$work/load$run/flash" "$@" --input "$first_input" --console "1:exec sample_yard.cfg" \
        --console 1:loadgame_continue \
        --console "$loadsaveflip:savegame_lastcommit" &
done
wait
for run in 1 2; do
    program_code "$work/load$run" "load $run" || exit 1
    clean_end "load $run" "$work/load$run/out.txt" || exit 1
    if ! grep -a -q -F "Save game build number" "$work/load$run/out.txt"; then
        echo "load $run: no saved game was loaded"
        exit 1
    fi
    lines_of "$work/load$run/out.txt" full >"$work/load_full$run.txt"
    lines_of "$work/load$run/out.txt" events >"$work/load_events$run.txt"
done
if grep -q -F "the first checkpoint in" "$work/load_full1.txt"; then
    echo "the loaded run did not start from the first checkpoint"
    exit 1
fi
for what in draw.txt run.wav; do
    if ! cmp -s "$work/load1/$what" "$work/load2/$what"; then
        echo "the two loading processes' $what differ: $(cmp "$work/load1/$what" "$work/load2/$what" 2>&1)"
        exit 1
    fi
done
yard_flash_alike "$work/load1/flash" "$work/load2/flash" || exit 1
# The level's clock of a loaded game runs from the load: times are left out of the comparisons. The
# loaded level's waits under way at the checkpoint end three frames late (its settling frames are longer
# than the saving game's), and the presses meet the server's frames a little apart: the steps are the
# same and where the vehicles end differs by some units, so numbers are left out of these comparisons;
# the fight's deaths come in another order.
untimed() {
    sed 's/^[0-9][0-9]* ms: //' "$1"
}
unnumbered() {
    sed 's/^[0-9][0-9]* ms: //; s/-\{0,1\}[0-9][0-9]*//g' "$1"
}
sed -n '/the player beside the tank/,$p' "$full" | sed 1d >"$work/after_first.txt"
unnumbered "$work/after_first.txt" >"$work/after_first_steps.txt"
unnumbered "$work/load_full1.txt" >"$work/load_full_steps.txt"
if ! cmp -s "$work/after_first_steps.txt" "$work/load_full_steps.txt"; then
    echo "the loaded first checkpoint did not go on as the saving run did:"
    diff "$work/after_first_steps.txt" "$work/load_full_steps.txt" | head -10
    exit 1
fi
unnumbered "$events" | grep -v '^death of ' >"$work/notes_saved.txt"
unnumbered "$work/load_events1.txt" | grep -v '^death of ' >"$work/notes_loaded.txt"
unnumbered "$events" | grep '^death of ' | sort >"$work/deaths_saved.txt"
unnumbered "$work/load_events1.txt" | grep '^death of ' | sort >"$work/deaths_loaded.txt"
if ! cmp -s "$work/notes_saved.txt" "$work/notes_loaded.txt" || ! cmp -s "$work/deaths_saved.txt" "$work/deaths_loaded.txt"; then
    echo "the loaded first checkpoint's notes are not the saving run's:"
    diff "$events" "$work/load_events1.txt" | head -10
    exit 1
fi
if ! grep -a -q -F "second checkpoint committed" "$work/load1/out.txt" ||
    [ ! -s "$work/load1/flash/tmp/save1/sv_save.svg" ] && [ ! -s "$work/load1/flash/tmp/save0/sv_save.svg" ]; then
    echo "the loaded run saved no second checkpoint"
    exit 1
fi

# The second checkpoint, from the first loading process's profile save file, loaded in a new process.
mkdir -p "$work/second" || exit 1
cp -R "$work/load1/flash" "$work/second/flash" || exit 1
play "$work/second" "$work/second/flash" "$@" --input "$second_input" --console "1:exec sample_yard.cfg" \
    --console 1:loadgame_continue
program_code "$work/second" "the second checkpoint's load" || exit 1
clean_end "the second checkpoint's load" "$work/second/out.txt" || exit 1
lines_of "$work/second/out.txt" full >"$work/second_full.txt"
# What the first loading process saw after its second checkpoint, which this process loaded.
sed -n '/second checkpoint committed/,$p' "$work/load_full1.txt" | sed 1d >"$work/after_second.txt"
untimed "$work/after_second.txt" >"$work/after_second_untimed.txt"
untimed "$work/second_full.txt" >"$work/second_full_untimed.txt"
if [ ! -s "$work/second_full_untimed.txt" ] || ! cmp -s "$work/after_second_untimed.txt" "$work/second_full_untimed.txt"; then
    echo "the loaded second checkpoint did not go on as the saving run did:"
    diff "$work/after_second_untimed.txt" "$work/second_full_untimed.txt" | head -10
    exit 1
fi

echo "the whole yard: $(untimed "$full" | grep -v 'after the save' | tr '\n' ';')"
grep -a -E "^(client|renderer and sound|physics|ragdoll|props|vehicles|destructibles|server saves) summary:" "$out"
echo "the two runs agree, frames, sound and flash memory, with the hashes kept; each checkpoint loaded goes on as the saving run did"
exit 0
