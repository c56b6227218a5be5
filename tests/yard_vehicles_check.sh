#!/bin/sh
# Plays the yard level with the sample disc's scripted controller and checks its vehicles, from the line
# of their events that the level prints with its summary: the run exits 0; the tank and the jeep came from
# the map and the truck from the level's spawn; the player got into the tank's driver seat, which told
# him and the tank so, drove it onto the ramp and over it, pushed a soldier of the squad out of its way
# and got out at one of its sides; the level then freed the vehicles before the checkpoint, which it
# committed.
# usage: yard_vehicles_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]
work=$1
. "$(dirname "$0")/yard_runs.sh"
yard_play "$@" || exit 1
vehicles=$(grep -a -o 'sample_yard vehicles: [^[]*' "$work/out.txt" | tail -1)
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
    "exit_vehicle to the tank, seat 0" "vehicles freed, as a save cannot hold them: 0 left"; do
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
