#!/bin/sh
# Plays the yard's ride (the level's "sample_yard_ride" set) with its scripted controller twice, the second
# time in a new process with the C library's maths variants for the oldest x86-64 processors, each run
# having the console write the last committed save to the flash memory (savegame_lastcommit) once the
# level's second checkpoint is in; then loads that checkpoint in a third process (loadgame_continue). It
# checks, from the ride's game messages ("sample_yard ride: ..."):
# - the first checkpoint is committed with the map's and the level's vehicles standing;
# - the player drives the jeep on its wheels: backwards and ahead, level on the floor, up the ramp with
#   the body pitching over it, a fast turn on the hand brake, into the barrel, which it pushes on, and a
#   stop; then gets out;
# - he flies the helicopter: up, turning, warned of the north wall ("veh_predictedcollision", the wall's
#   normal) and slowed by the soft collisions short of it, down onto the floor; then gets out;
# - the second checkpoint is asked with every vehicle in use, the truck on its path and the plane on its
#   curve, and committed;
# - the two runs agree: every frame drawn, every message of the ride, and every file of the flash memory
#   (the checkpoints and the profile's save file) byte for byte;
# - the loaded run starts from the second checkpoint (nothing of the ride before it is said again, and it
#   saves nothing), and what its level sees after the load is what the saving run's saw: the truck going on
#   along its path to its end, the plane along its curve to its end and on, and the jeep, whose wheeled
#   model the load makes afresh, standing where it was on its wheels.
# usage: yard_ride_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES SAVE_FLIP LOAD_FRAMES PROGRAM [ARGS...]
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
    yard_clean "$1" "$2" "Com_ERROR" "runtime error" "script error" "lacks a corner wheel tag" || exit 1
}

# The client prints the game messages one after the other on a line; the level ends each with a bar.
ride_lines() {
    grep -a -o 'sample_yard ride: [^|]*|' "$1" | sed 's/^sample_yard ride: //; s/ |$//'
}

for run in 1 2; do
    mkdir -p "$work/run$run" || exit 1
    yard_flash "$tool" "$work/run$run/flash" || exit 1
    out=$work/run$run/out.txt
    yard_variants "$run"
    "$@" --flash "$work/run$run/flash" --input "$input" --frames "$frames" --draw-log "$work/run$run/draw.txt" \
        --console "60:exec yard_ride.cfg" --console "$saveflip:savegame_lastcommit" \
        -- +set ui_autoContinue 1 +set sample_yard_ride 1 +devmap sample_yard >"$out" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$out"
        exit 1
    fi
    clean_run "run $run" "$out"
    ride_lines "$out" >"$work/ride$run.txt"
done
ride=$work/ride1.txt
if [ ! -s "$ride" ]; then
    echo "the level says nothing of its ride"
    tail -20 "$work/run1/out.txt"
    exit 1
fi
failed=0

# The line that holds TEXT, and the number that follows WORD in it.
said() {
    grep -F -- "$1" "$ride" | head -1
}
number() {
    printf '%s\n' "$1" | sed -n "s/.*$2 \(-\{0,1\}[0-9][0-9]*\).*/\1/p"
}
within() {
    # within NAME VALUE MIN MAX
    if [ -z "$2" ] || [ "$2" -lt "$3" ] || [ "$2" -gt "$4" ]; then
        echo "$1 is ${2:-not said}, expected $3 to $4"
        failed=1
    fi
}
for wanted in "the player drives the jeep, seat 0" "the jeep at a stop at" "the player out of the jeep" \
    "the player flies the helicopter, seat 0" "the helicopter landed at" "the player out of the helicopter" \
    "the second checkpoint committed" "after the save done"; do
    if [ -z "$(said "$wanted")" ]; then
        echo "the ride lacks \"$wanted\""
        failed=1
    fi
done

# The first checkpoint with the tank, the jeep, the truck and the helicopter.
within "the vehicles at the first checkpoint" "$(number "$(said "the first checkpoint committed")" with)" 4 64

# The jeep: driven, partly backwards; on the floor at its resting height off the ramp (the floor is at 0,
# the ramp 8 high); over the ramp, pitching; turning fast on the hand brake.
drove=$(said "the jeep drove")
within "the jeep's drive (units)" "$(number "$drove" drove)" 1000 100000
within "the jeep's drive backwards (units)" "$(number "$drove" "units,")" 100 100000
floor=$(said "the jeep on the floor")
within "the jeep's lowest height on the floor" "$(number "$floor" heights)" 0 6
within "the jeep's highest height off the ramp" "$(number "$floor" and)" 0 9
within "the jeep's height up the ramp" "$(number "$floor" "height")" 7 20
within "the jeep's pitch on the ramp (degrees)" "$(number "$floor" pitching)" 2 30
within "the jeep's fastest turn (degrees a second)" "$(number "$(said "the jeep's fastest turn")" turn)" 150 2000
# The props it ran into: each one, come to rest, the level launches afresh as the jeep comes up to it, so
# that the jeep's body pushes it on rather than stopping against it; the barrel it is driven into goes
# farthest.
pushes=$(said " props, the farthest")
within "the props the jeep pushed" "$(number "$pushes" pushed)" 1 5
within "the farthest the jeep pushed a prop (units)" "$(number "$pushes" farthest)" 100 2000
within "how far the jeep pushed the barrel at 99 249 (units)" \
    "$(number "$(said "the jeep pushed the prop at 99 249 ")" "99 249")" 100 2000

# The helicopter: up from its 72 units on its wheels, turned, warned of the wall ahead (y 1008, the box
# reaching 71 units from the origin) and slowed short of it.
flew=$(said "the helicopter flew")
within "the helicopter's height" "$(number "$flew" "to height")" 150 250
within "the helicopter's turn (degrees)" "$(number "$flew" turned)" 20 180
within "the helicopter's northmost y" "$(number "$flew" "north to")" 800 937
warned=$(said "the helicopter warned veh_predictedcollision")
case $warned in
*"normal 0 -1 0 "*) ;;
*)
    echo "the helicopter was not warned of the north wall: ${warned:-nothing}"
    failed=1
    ;;
esac
before=$(number "$warned" "0 -1 0 at")
after=$(number "$(said "the helicopter a second later")" "at [0-9]* at")
within "the helicopter's speed at the warning (units a second)" "$before" 200 1000
if [ -n "$before" ]; then
    within "the helicopter's speed a second after the warning" "$after" 0 $((before * 3 / 5))
fi
within "the helicopter's height once landed" "$(number "$(said "the helicopter landed at")" height)" 70 80

# The second checkpoint with the truck and the plane moving as well.
within "the vehicles at the second checkpoint" "$(number "$(said "the second checkpoint asked")" with)" 5 64
committed=$(grep -n -F "the second checkpoint committed" "$ride" | head -1 | cut -d: -f1)
for wanted in "the truck reached_end_node" "the plane curve_end"; do
    at=$(grep -n -F -- "$wanted" "$ride" | head -1 | cut -d: -f1)
    if [ -z "$at" ] || [ -z "$committed" ] || [ "$at" -lt "$committed" ]; then
        echo "\"$wanted\" does not come after the second checkpoint"
        failed=1
    fi
done

# The two runs.
if ! cmp -s "$work/ride1.txt" "$work/ride2.txt"; then
    echo "the two runs' rides differ:"
    diff "$work/ride1.txt" "$work/ride2.txt" | head -6
    failed=1
fi
if ! cmp -s "$work/run1/draw.txt" "$work/run2/draw.txt"; then
    line=$(cmp "$work/run1/draw.txt" "$work/run2/draw.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the two runs' draw logs part at line ${line:-?}"
    failed=1
fi
saves=$(cd "$work/run1/flash" && find . -name '*.svg' | sort)
if [ -z "$(printf '%s\n' "$saves" | grep 'tmp/save1/sv_save.svg')" ]; then
    echo "the flash memory holds no second checkpoint: $saves"
    failed=1
fi
yard_flash_alike "$work/run1/flash" "$work/run2/flash" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "the ride:"
    grep -v 'the jeep at \|the helicopter at ' "$ride" | head -60
    exit 1
fi

# The second checkpoint loaded in a new process from the saving run's flash memory.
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
ride_lines "$out" >"$work/ride_loaded.txt"
case $(grep -a -o 'client summary: .*' "$out") in
*" 0 saves"*) ;;
*)
    echo "the loaded run saved: $(grep -a -o 'client summary: .*' "$out")"
    exit 1
    ;;
esac
for unwanted in "the first checkpoint" "the player drives the jeep" "the second checkpoint asked"; do
    if grep -q -F -- "$unwanted" "$work/ride_loaded.txt"; then
        echo "the loaded run did not start from the second checkpoint: it says \"$unwanted\""
        exit 1
    fi
done
# The level's clock of a loaded game runs from the load, so its times are left out of the comparison.
untimed() {
    sed 's/[0-9][0-9]* ms//g' "$1"
}
sed -n '/after the save at /,$p' "$ride" >"$work/after_saved.txt"
untimed "$work/after_saved.txt" >"$work/after_saved_untimed.txt"
untimed "$work/ride_loaded.txt" >"$work/after_loaded_untimed.txt"
if [ ! -s "$work/after_loaded_untimed.txt" ] || ! cmp -s "$work/after_saved_untimed.txt" "$work/after_loaded_untimed.txt"; then
    echo "what the loaded run's level sees is not what the saving run's saw after the save:"
    diff "$work/after_saved_untimed.txt" "$work/after_loaded_untimed.txt" | head -8
    exit 1
fi
for wanted in "the truck reached_end_node" "the plane curve_end" "after the save done"; do
    if ! grep -q -F -- "$wanted" "$work/ride_loaded.txt"; then
        echo "the loaded run lacks \"$wanted\""
        exit 1
    fi
done

echo "the ride: $(grep -v 'the jeep at \|the helicopter at \|after the save at ' "$ride" | sed 's/^[0-9]* ms: //' | tr '\n' ';')"
echo "the two runs agree, frames, messages and flash memory; the loaded run goes on as the saving run did:"
head -1 "$work/ride_loaded.txt"
exit 0
