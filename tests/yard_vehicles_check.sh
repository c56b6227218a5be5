#!/bin/sh
# Plays the yard level with the drive's scripted controller and checks its vehicles, from the lines of
# their events that the level prints with its summary: the run exits 0; the tank and the jeep came from
# the map and the truck from the level's spawn; the player was shown the tank's use hint, got into its
# driver seat, which told him and the tank so, drove it onto the ramp and over it, pushed a soldier of the
# squad out of its way and got out at one of its sides; the vehicles then stayed in the level through the
# checkpoint, which it committed with them. A second drive in a new process, with the C library's maths variants for the oldest
# processors, draws every frame as the first did.
# usage: yard_vehicles_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
shift 4
. "$(dirname "$0")/yard_runs.sh"
yard_play "$work" "$tool" "$input" "$frames" "$@" --draw-log "$work/draw.txt" || exit 1
# The same drive again in a new process with the maths variants for the oldest processors: every frame
# drawn alike, the vehicles' events alike.
yard_variants 2
yard_play "$work/again" "$tool" "$input" "$frames" "$@" --draw-log "$work/again/draw.txt" || exit 1
unset GLIBC_TUNABLES
if ! cmp -s "$work/draw.txt" "$work/again/draw.txt"; then
    line=$(cmp "$work/draw.txt" "$work/again/draw.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the two drives' draw logs part at line ${line:-?}:"
    [ -n "$line" ] && sed -n "${line}p" "$work/draw.txt" "$work/again/draw.txt"
    exit 1
fi
if [ "$(grep -a -o 'sample_yard vehicles: [^[]*' "$work/out.txt")" != \
    "$(grep -a -o 'sample_yard vehicles: [^[]*' "$work/again/out.txt")" ]; then
    echo "the two drives' vehicle events differ"
    exit 1
fi
vehicles=$(grep -a -o 'sample_yard vehicles: [^[]*' "$work/out.txt" | tail -1)
# The tank's use hint, drawn as the player stands at its side: the disc's text of "PLATFORM_USEVEHICLE"
# with the use button's glyph.
if ! grep -a -q 'text "Press .* to get in"' "$work/draw.txt"; then
    echo "the tank's use hint is never drawn"
    exit 1
fi
summary=$(grep -a -o 'sample_yard summary: [^[]*' "$work/out.txt" | tail -1)
echo "$vehicles"
echo "$summary"
if [ -z "$vehicles" ]; then
    echo "no line of the vehicles' events"
    exit 1
fi
failed=0
for wanted in "vehicles from the map: yard_tank and yard_jeep, 2 in all" "vehicle spawned: yard_truck, 3 in all" \
    "enter_vehicle to the player, seat 0" "enter_vehicle to the tank, seat 0" "the tank drives onto the ramp" \
    "the tank is over the ramp" "soldier pushed out of the way by the tank" "exit_vehicle to the player, seat 0" \
    "exit_vehicle to the tank, seat 0" "drive over, vehicles kept: 3"; do
    case $vehicles in
    *"$wanted"*) ;;
    *)
        echo "the vehicles' events lack \"$wanted\""
        failed=1
        ;;
    esac
done
# The soldier was moved by the push, not left where the tank met him.
pushed=$(printf '%s\n' "$vehicles" | sed -n 's/.*soldier pushed out of the way by the tank, \([0-9]*\) units.*/\1/p')
if [ -n "$pushed" ] && [ "$pushed" -lt 1 ]; then
    echo "the soldier the tank met moved $pushed units"
    failed=1
fi
case $summary in
*"checkpoint committed"*) ;;
*)
    echo "the checkpoint after the vehicles was not committed"
    failed=1
    ;;
esac
exit $failed
