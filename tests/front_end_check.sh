#!/bin/sh
# Boots the sample disc from an empty flash memory and plays through its front end with the scripted
# controller INPUT: the main menu asks for the save area, which is made; a profile is typed on the soft
# keyboard and loaded; the yard is chosen and loads behind its loading screen; the yard's orders are
# answered, the game paused and resumed, and the checkpoint's save notice comes up. A second run on the
# same flash memory with LOAD_INPUT starts with that profile chosen and loads the checkpoint from the load
# menu. Each run must exit 0 without an error; each screen of the table below must be, at its flip, its
# golden frame of the draw log (GOLDEN_DIR/<screen>.draw, the frame's lines after its marker) and its
# image's pixels (png_compare's hash, GOLDEN_DIR/hashes.txt). With FRONT_END_RECORD=1 the goldens are
# written from the runs instead, for a change that means to alter the screens.
# usage: front_end_check.sh WORK_DIR PNG_COMPARE GOLDEN_DIR INPUT LOAD_INPUT PROGRAM [ARGS...]
work=$1
compare=$2
golden=$3
input=$4
load_input=$5
shift 5

# What the console does in each run, at the flips found once from the runs: the first pauses the yard
# once its checkpoint is reached, writes the committed checkpoint to the flash memory after the pause and
# quits; the second quits once the loaded yard has played a while.
run1_console="--console 1150:togglemenu --console 1300:savegame_lastcommit --console 1350:quit"
run2_console="--console 450:quit"
# The screens: the run, the frame flipped (the --frames-png image frame_NNNNN.png, 1 the first), the
# screen's name and what it shows.
screens='
1 57 nand_create the main menu asking to create the save area
1 120 nand_creating the save area being made
1 177 main the main menu with the pointer on Profiles
1 277 player_profile the empty profile list
1 597 keyboard the soft keyboard with the name typed
1 757 level_select the level selection
1 827 loading the yard loading behind the loading screen
1 877 orders the orders of the yard
1 1117 checkpoint the notice of the checkpoint in the yard
1 1197 paused the pause menu over the yard
2 77 main_chosen the main menu with the profile chosen
2 177 load_menu the load menu offering the checkpoint
2 397 loaded the yard loaded from the checkpoint
'

rm -rf "$work"
mkdir -p "$work/flash" || exit 1
for run in 1 2; do
    if [ "$run" -eq 1 ]; then
        script=$input
        console=$run1_console
    else
        script=$load_input
        console=$run2_console
    fi
    "$@" --flash "$work/flash" --input "$script" --frames 1500 $console --draw-log "$work/draw$run.txt" \
        --frames-png "$work/frames$run" >"$work/out$run.txt" 2>&1
    code=$?
    failed=0
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        failed=1
    fi
    if ! grep -a -q -F "quitting..." "$work/out$run.txt"; then
        echo "run $run: it did not end by its console's quit"
        failed=1
    fi
    for unwanted in "Com_ERROR" "runtime error" "NAND Error" "Could not find menu"; do
        if grep -a -q -F -- "$unwanted" "$work/out$run.txt"; then
            echo "run $run: output holds: $unwanted"
            failed=1
        fi
    done
    if [ "$failed" -ne 0 ]; then
        tail -40 "$work/out$run.txt"
        exit 1
    fi
    if [ "$run" -eq 1 ] && ! grep -a -q 'sample_yard' "$work/flash/0/savegame.svg" 2>/dev/null; then
        echo "run 1: the checkpoint did not reach the new profile's save file"
        exit 1
    fi
    if [ "$run" -eq 2 ] && ! grep -a -q -F "Save game build number" "$work/out2.txt"; then
        echo "run 2: no saved game was loaded"
        exit 1
    fi
done

# The lines of the frame an image shows in a run's draw log, without the frame's marker (its number and
# time): the images count the frames flipped from 1, the markers number the frames from 0 as they are
# begun, so image N shows marker N - 1.
frame_lines() {
    awk -v want=$(($2 - 1)) '$1 == "frame" { inside = ($2 == want); next } inside' "$work/draw$1.txt"
}

record=${FRONT_END_RECORD:-0}
if [ "$record" -eq 1 ]; then
    mkdir -p "$golden" || exit 1
    : >"$golden/hashes.txt"
fi
failed=0
count=0
while read -r run flip name what; do
    [ -n "$run" ] || continue
    count=$((count + 1))
    image=$work/frames$run/$(printf 'frame_%05d.png' "$flip")
    if ! hash=$("$compare" "$image"); then
        echo "$name: $hash"
        failed=1
        continue
    fi
    if [ "$record" -eq 1 ]; then
        frame_lines "$run" "$flip" >"$golden/$name.draw"
        echo "$name $hash" >>"$golden/hashes.txt"
        continue
    fi
    if ! frame_lines "$run" "$flip" | cmp -s - "$golden/$name.draw"; then
        echo "run $run flip $flip is not the golden draw log $name.draw ($what):"
        frame_lines "$run" "$flip" | diff "$golden/$name.draw" - | head -n 10
        failed=1
    fi
    expected=$(awk -v n="$name" '$1 == n { print $2 " " $3 }' "$golden/hashes.txt")
    if [ "$hash" != "$expected" ]; then
        echo "run $run flip $flip: the image of $name ($what) is $hash, expected $expected"
        failed=1
    fi
done <<EOF
$screens
EOF
if [ "$record" -eq 1 ]; then
    echo "recorded the goldens of $count screens in $golden"
    exit 0
fi
if [ "$failed" -ne 0 ]; then
    echo "re-record the goldens with FRONT_END_RECORD=1 once the change is meant"
    exit 1
fi
echo "both runs exited 0 by their quit, the checkpoint reached the flash memory and was loaded, and" \
    "the $count screens are their goldens' draw logs and pixels"
exit 0
