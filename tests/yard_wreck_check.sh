#!/bin/sh
# Plays the yard's wreck (the level's "sample_yard_wreck" set) with its scripted controller twice, the
# second time in a new process with the C library's maths variants for the oldest x86-64 processors, each
# run having the console write the last committed save to the flash memory (savegame_lastcommit) once the
# level's checkpoint is in; then loads that checkpoint in a third process (loadgame_continue). It checks,
# from the wreck's game messages ("sample_yard destructibles: ..."):
# - the player drives the tank and fires its gun, which hits the car; the level disables the car's windows
#   and enables every label again; the player, out, shoots the sign, whose board shakes on the client;
# - a grenade's splash hurts the car and its client breaks pieces off, the doors left hanging on their
#   hinges until the hinges' time-out lets them go; the checkpoint is committed, holding
#   the server's and the client's tables; the level's "doDamage" then strikes the car, whose body breaks
#   from its first stage ("broken" with the stage's text);
# - the player drives the jeep east, its crush breaking the two crates, which are the client's alone; the
#   level then sets the car alight, and the client burns it for six seconds; it counts what it heard;
# - the two runs agree: every frame drawn, every message, and every file of the flash memory byte for byte;
# - the loaded run starts from the checkpoint, and its client breaks what the saving run's broke after it,
#   from the same stages: the car's pieces stand as they were saved.
# usage: yard_wreck_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES SAVE_FLIP LOAD_FRAMES PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
saveflip=$5
loadframes=$6
shift 6
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1

# Fails unless the run's output ($2, named $1) is free of errors.
clean_run() {
    yard_clean "$1" "$2" "Com_ERROR" "runtime error" "script error" "Exception:" || exit 1
}

# The client prints the game messages one after the other on a line; the level ends each with a bar.
wreck_lines() {
    grep -a -o 'sample_yard destructibles: [^|]*|' "$1" | sed 's/^sample_yard destructibles: //; s/ |$//'
}

# The level's messages and what the client says of its destructibles (breaks, shakes, burning, pieces
# hanging on their constraints and letting go), in the order said.
wreck_events() {
    grep -a -o -e 'sample_yard destructibles: [^|]*|' \
        -e 'destructible [0-9]*: piece [0-9]* broke from stage -\{0,1\}[0-9]* to -\{0,1\}[0-9]*' \
        -e 'destructible [0-9]*: piece [0-9]* \(shaken\|burning\|burnt out\)' \
        -e 'destructible [0-9]*: piece [0-9]* hangs on constraint [0-9]*' \
        -e 'destructible [0-9]*: piece [0-9]* lets go of constraint [0-9]*\( at its time-out\)\{0,1\}' "$1"
}

for run in 1 2; do
    mkdir -p "$work/run$run" || exit 1
    yard_flash "$tool" "$work/run$run/flash" || exit 1
    out=$work/run$run/out.txt
    yard_variants "$run"
    "$@" --flash "$work/run$run/flash" --input "$input" --frames "$frames" --draw-log "$work/run$run/draw.txt" \
        --console "60:exec yard_ride.cfg" --console "$saveflip:savegame_lastcommit" \
        -- +set ui_autoContinue 1 +set sample_yard_wreck 1 +devmap sample_yard >"$out" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$out"
        exit 1
    fi
    clean_run "run $run" "$out"
    wreck_lines "$out" >"$work/wreck$run.txt"
    wreck_events "$out" >"$work/events$run.txt"
done
wreck=$work/wreck1.txt
failed=0
for wanted in "the player drives the tank, seat 0" "the tank fired" "car_glass disabled" "every label enabled" \
    "the player facing the sign" "a grenade thrown at the car" "by MOD_PISTOL_BULLET" "by MOD_GRENADE_SPLASH" \
    "the car broken body_dented" "the car struck with doDamage" "the player drives the jeep, seat 0" \
    "the car set alight with doDamage" "by MOD_BURNED" "the car broken body_burning" \
    "the checkpoint committed" "the wreck done:"; do
    if ! grep -q -F -- "$wanted" "$wreck"; then
        echo "the wreck lacks \"$wanted\""
        failed=1
    fi
done
done_line=$(grep -F "the wreck done:" "$wreck" | head -1)
breaks=$(printf '%s\n' "$done_line" | sed -n 's/.*done: \([0-9]*\) breaks.*/\1/p')
hits=$(printf '%s\n' "$done_line" | sed -n 's/.* \([0-9]*\) hits.*/\1/p')
if [ -z "$breaks" ] || [ "$breaks" -lt 1 ] || [ -z "$hits" ] || [ "$hits" -lt 3 ]; then
    echo "the level counted ${breaks:-no} breaks and ${hits:-no} hits, expected at least 1 and 3"
    failed=1
fi
# The client's breaks: pieces off at the grenade before the checkpoint, the body dented by the strike after
# it (and before the jeep).
sed -n '1,/the checkpoint committed/p' "$work/events1.txt" | grep 'broke from' >"$work/breaks_before.txt"
sed -n '/the checkpoint committed/,/the player beside the jeep/p' "$work/events1.txt" | grep 'broke from' \
    >"$work/breaks_after.txt"
if [ ! -s "$work/breaks_before.txt" ]; then
    echo "the client broke nothing before the checkpoint"
    failed=1
fi
for wanted in "piece 0 broke from stage 0 to 1"; do
    if ! grep -q -F -- "$wanted" "$work/breaks_after.txt"; then
        echo "the client's car lacks \"$wanted\" after the strike"
        failed=1
    fi
done
# The sign's board shaken by the player's shots; the crates (client-only entities, numbered from 1024)
# broken by the jeep, each from its first stage.
if ! sed -n '/the player facing the sign/,/the checkpoint committed/p' "$work/events1.txt" |
    grep -q 'piece 1 shaken'; then
    echo "the client never shook the sign's board"
    failed=1
fi
# The doors (pieces 2 and 3), hurt by the grenade, hang on their hinges and let go at the hinges' time-out;
# the car set alight burns on the client and burns out.
for door in 2 3; do
    for wanted in "piece $door hangs on constraint 0" "piece $door lets go of constraint 0 at its time-out"; do
        if ! grep -q -F -- "$wanted" "$work/events1.txt"; then
            echo "the client's car lacks \"$wanted\""
            failed=1
        fi
    done
done
if ! sed -n '/the car set alight/,$p' "$work/events1.txt" | grep -q 'piece 0 broke from stage 1 to 2' ||
    ! sed -n '/the car set alight/,$p' "$work/events1.txt" | grep -q 'piece 0 burning' ||
    ! sed -n '/piece 0 burning/,$p' "$work/events1.txt" | grep -q 'piece 0 burnt out'; then
    echo "the client's car did not break to its wreck, burn and burn out after it was set alight"
    failed=1
fi
crates=$(sed -n '/the player drives the jeep/,$p' "$work/events1.txt" |
    sed -n 's/^destructible \(10[2-9][0-9]\): piece 0 broke from stage 0 .*/\1/p' | sort -u | wc -l)
if [ "$crates" -ne 2 ]; then
    echo "the jeep broke $crates crates, expected 2"
    failed=1
fi
for table in sv_save.svg cl_save.svg; do
    if [ ! -s "$work/run1/flash/tmp/save1/$table" ]; then
        echo "the flash memory holds no checkpoint's $table"
        failed=1
    fi
done

# The two runs.
if ! cmp -s "$work/events1.txt" "$work/events2.txt"; then
    echo "the two runs' messages differ:"
    diff "$work/wreck1.txt" "$work/wreck2.txt" | head -6
    failed=1
fi
if ! cmp -s "$work/run1/draw.txt" "$work/run2/draw.txt"; then
    line=$(cmp "$work/run1/draw.txt" "$work/run2/draw.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the two runs' draw logs part at line ${line:-?}"
    failed=1
fi
yard_flash_alike "$work/run1/flash" "$work/run2/flash" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "the wreck:"
    head -60 "$wreck"
    exit 1
fi

# The checkpoint loaded in a new process from the saving run's flash memory.
cp -R "$work/run1/flash" "$work/flash_load" || exit 1
out=$work/load_out.txt
"$@" --flash "$work/flash_load" --input "$input" --frames "$loadframes" --console 1:loadgame_continue >"$out" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "the loaded run: exit code $code, expected 0"
    tail -20 "$out"
    exit 1
fi
clean_run "the loaded run" "$out"
wreck_lines "$out" >"$work/wreck_loaded.txt"
if grep -q -F -e "the player beside the tank" -e "the checkpoint committed" "$work/wreck_loaded.txt"; then
    echo "the loaded run did not start from the checkpoint:"
    head -5 "$work/wreck_loaded.txt"
    exit 1
fi
for wanted in "the car struck with doDamage" "the car broken body_dented"; do
    if ! grep -q -F -- "$wanted" "$work/wreck_loaded.txt"; then
        echo "the loaded run lacks \"$wanted\""
        exit 1
    fi
done
wreck_events "$out" | sed -n '1,/the player beside the jeep/p' | grep 'broke from' >"$work/breaks_loaded.txt"
if ! cmp -s "$work/breaks_after.txt" "$work/breaks_loaded.txt"; then
    echo "the loaded run's client breaks otherwise than the saving run's after the checkpoint:"
    diff "$work/breaks_after.txt" "$work/breaks_loaded.txt" | head -8
    exit 1
fi

echo "the wreck: $(sed 's/^[0-9]* ms: //' "$wreck" | tr '\n' ';')"
echo "the client broke: $(tr '\n' ';' <"$work/breaks_before.txt") then $(tr '\n' ';' <"$work/breaks_after.txt")"
echo "the two runs agree, frames, messages and flash memory; the loaded run breaks the car as the saving run did"
exit 0
