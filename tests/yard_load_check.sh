#!/bin/sh
# Plays the yard level with its client to past the checkpoint, and has the console write the last
# committed save to the flash memory (savegame_lastcommit); then, in a new process on a copy of that flash
# memory, resumes the profile's saved game from the console (loadgame_continue) the way the main menu's
# resume does, with no map on the command line. Both runs must exit 0 and sum up the client's side; the
# first must leave the profile's save file holding the yard; the loaded run must start where the save was
# made (its first predicted player state, weapon and view, is one the first run predicted before its
# checkpoint, and its props' poses are the saved ones, bit for bit), must not save again, and must play on
# to the level's end (its summary line).
# With a first level named, the saving run starts on that level and goes on to the yard at its second
# flip, so the yard is the process's second level when its checkpoint is saved.
# usage: yard_load_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES SAVE_FLIP FIRST_LEVEL|- PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
saveflip=$5
firstlevel=$6
shift 6
rm -rf "$work"
mkdir -p "$work" || exit 1
if ! "$tool" "$work/flash1" 1 player >/dev/null; then
    echo "the flash memory could not be made"
    exit 1
fi
# The profile the tool chose, and its save file as the tool left it.
save=$(cd "$work/flash1" && find . -name savegame.svg | sort | sed -n 2p)
if [ "$save" != "./1/savegame.svg" ]; then
    echo "the flash memory's profile 1 has no save file: $save"
    exit 1
fi
cp "$work/flash1/$save" "$work/blank.svg"

# Checks one run's exit code and output; $1 the run's name, $2 its exit code, $3 its output file.
check_run() {
    failed=0
    if [ "$2" -ne 0 ]; then
        echo "$1: exit code $2, expected 0"
        failed=1
    fi
    if ! grep -a -q 'client summary: ' "$3"; then
        echo "$1: no client summary"
        failed=1
    fi
    if ! grep -a -q 'sample_yard summary: ' "$3"; then
        echo "$1: the level did not reach its end"
        failed=1
    fi
    for unwanted in "Com_ERROR" "runtime error" "NAND Error" "Unable to find save" "WARNING: ThreadSanitizer"; do
        if grep -a -q -F -- "$unwanted" "$3"; then
            echo "$1: output holds: $unwanted"
            failed=1
        fi
    done
    if [ "$failed" -ne 0 ]; then
        grep -a -v 'TAG_EYE' "$3" | tail -40
        exit 1
    fi
}

if [ "$firstlevel" = "-" ]; then
    "$@" --flash "$work/flash1" --input "$input" --frames "$frames" --draw-log "$work/draw1.txt" \
        --console "$saveflip:savegame_lastcommit" -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out1.txt" 2>&1
else
    "$@" --flash "$work/flash1" --input "$input" --frames "$frames" --draw-log "$work/draw1.txt" \
        --console "2:devmap sample_yard" --console "$saveflip:savegame_lastcommit" -- \
        +set ui_autoContinue 1 +devmap "$firstlevel" >"$work/out1.txt" 2>&1
fi
check_run "the saving run" $? "$work/out1.txt"
case $(grep -a -o 'client summary: .*' "$work/out1.txt") in
*" 1 saves"*) ;;
*)
    echo "the saving run: the client wrote no body of the checkpoint's save"
    exit 1
    ;;
esac
if cmp -s "$work/blank.svg" "$work/flash1/$save" || ! grep -a -q 'maps/sample_yard\|sample_yard' "$work/flash1/$save"; then
    echo "the checkpoint did not reach the profile's save file"
    exit 1
fi

cp -R "$work/flash1" "$work/flash2" || exit 1
"$@" --flash "$work/flash2" --input "$input" --frames "$frames" --draw-log "$work/draw2.txt" \
    --console 1:loadgame_continue >"$work/out2.txt" 2>&1
check_run "the loaded run" $? "$work/out2.txt"
case $(grep -a -o 'client summary: .*' "$work/out2.txt") in
*" 0 saves"*) ;;
*)
    echo "the loaded run saved again: $(grep -a -o 'client summary: .*' "$work/out2.txt")"
    exit 1
    ;;
esac
if ! cmp -s "$work/flash1/$save" "$work/flash2/$save"; then
    echo "the loaded run changed the save file"
    exit 1
fi

# The props: the loaded run's client takes them from the save as the saving run's client wrote them.
saved=$(grep -a -o 'props in the save: .*' "$work/out1.txt" | tail -1 | sed 's/^props in the save: //')
loaded=$(grep -a -o 'props from the save: .*' "$work/out2.txt" | head -1 | sed 's/^props from the save: //')
if [ -z "$saved" ] || [ "$saved" != "$loaded" ]; then
    echo "the loaded run's props are not the saved ones: saved ${saved:-none}, loaded ${loaded:-none}"
    exit 1
fi

# The player state of the loaded run's first prediction, but for its command time, against the first
# run's predictions over the two seconds before its checkpoint notice (a level started afresh would
# begin from the spawn point instead).
first=$(grep -a -m 1 '^predicted ' "$work/draw2.txt" | sed 's/^predicted time=[0-9]* //')
if [ -z "$first" ]; then
    echo "the loaded run predicted nothing"
    exit 1
fi
notice=$(grep -a -n -m 1 '"Checkpoint reached"' "$work/draw1.txt" | cut -d: -f1)
if [ -z "$notice" ]; then
    echo "the saving run drew no checkpoint notice"
    exit 1
fi
head -n "$notice" "$work/draw1.txt" | grep -a '^predicted ' | sed 's/^predicted time=//' >"$work/before.txt"
noticetime=$(tail -n 1 "$work/before.txt" | cut -d' ' -f1)
matched=$(awk -v state="$first" -v end="$noticetime" '{ time = $1; $1 = ""; sub(/^ /, "") }
    $0 == state && time + 2000 >= end { found = time } END { print found }' "$work/before.txt")
if [ -z "$matched" ]; then
    echo "the loaded run does not start from the saving run's state at its checkpoint: $first"
    exit 1
fi
# Where the loaded run parts from the saving run: its first prediction's command time against the saved
# state's, and the saving run's prediction nearest to it (for the report; the loaded level runs frames of
# its own before the client predicts, and the controller script starts again in the new process).
loadedtime=$(grep -a -m 1 '^predicted ' "$work/draw2.txt" | sed 's/^predicted time=\([0-9]*\) .*/\1/')
nearest=$(grep -a '^predicted ' "$work/draw1.txt" | awk -v t="$loadedtime" '{ split($2, f, "="); d = f[2] - t;
    if (d < 0) d = -d; if (best == "" || d < best) { best = d; line = $0 } } END { print line }')
echo "the loaded run first predicts at command time $loadedtime, $((loadedtime - matched)) ms after the saved state;"
echo "  the saving run's prediction nearest to it: $nearest"
echo "the checkpoint saved at flip $saveflip was loaded in a new process, starting at the state predicted at $matched ms: $first"
echo "the props in the save and from it: $saved"
echo "the loaded run: $(grep -a -o 'client summary: .*' "$work/out2.txt")"
exit 0
