#!/bin/sh
# Plays the yard level with the sample disc's scripted controller and checks its props, the crates and
# barrels its script makes physics objects: the run exits 0; the physics line counts the objects made,
# woken and asleep, with every prop made, some woken again and some asleep at the end; the level's props
# line shows none below the floor, a prop hit, the floor's props at rest where they settled, and the
# props on the grenade's and the shots' paths moved on. (The door and the lift are brush models, which the
# client's area query does not offer the physics, so they push no prop; and no prop stands in the player's
# walk, where one that only a client moves would stop a server run on its own.)
# The clip map's props (the level's placed crates, barrels and lockers): bodies were made for them and
# moved them, the server's shots and blasts hit them where they stand on the server, the breakable crate
# broke into its pieces and the hanging barrel's rope broke. A bullet traced onto the spot where the map
# stands the locker meets it there, where the server keeps it, whatever the client has done with it; a
# sight trace along the same line meets no prop. The boards the crate's burst throws out are the effect's
# physics objects: some were made, and every one came down from where it was thrown out and lay at rest
# when it went.
# usage: yard_props_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]
work=$1
. "$(dirname "$0")/yard_runs.sh"
yard_play "$@" || exit 1
physics=$(grep -a -o 'physics summary: .*' "$work/out.txt" | tail -1)
props=$(grep -a -o 'sample_yard props: [^[]*' "$work/out.txt" | tail -1)
placed=$(grep -a -o 'props summary: .*' "$work/out.txt" | tail -1)
sight=$(grep -a -o 'sample_yard sight: [^[]*' "$work/out.txt" | tail -1)
echo "$physics"
echo "$props"
echo "$placed"
echo "$sight"
debris=$(grep -a -o 'effects summary: .*' "$work/out.txt" | tail -1)
echo "$debris"
failed=0
# sample_yard sight: a bullet down onto the locker stops at Z[ on SURFACE], sight passes
stop=$(printf '%s\n' "$sight" | sed -n 's/.* stops at \(-\{0,1\}[0-9]*\).*/\1/p')
if [ -z "$stop" ] || [ "$stop" -le 40 ] || [ "$stop" -ge 200 ]; then
    echo "the bullet onto the locker's spot stopped at ${stop:-no height}, not on the locker"
    failed=1
fi
case "$sight" in
*", sight passes"*) ;;
*)
    echo "a sight trace met the locker"
    failed=1
    ;;
esac
# props summary: B bodies made, M moves, H server hits, D destroyed, P pieces, F fires, R charred, O fires
# out, C constraints broken, S spawned
summary=$(printf '%s\n' "$placed" | sed -n 's/^props summary: \([0-9]*\) bodies made, \([0-9]*\) moves, \([0-9]*\) server hits, \([0-9]*\) destroyed, \([0-9]*\) pieces, [0-9]* fires, [0-9]* charred, [0-9]* fires out, \([0-9]*\) constraints broken.*/\1 \2 \3 \4 \5 \6/p')
if [ -z "$summary" ]; then
    echo "no props summary"
    exit 1
fi
set -- $summary
for what in "$1 bodies made" "$2 moves" "$3 server hits" "$4 destroyed" "$5 pieces" "$6 constraints broken"; do
    if [ "${what%% *}" -lt 1 ]; then
        echo "the placed props show $what"
        failed=1
    fi
done
# effects summary: M physics elements made, D came down, R at rest
set -- $(printf '%s\n' "$debris" | sed -n 's/^effects summary: \([0-9]*\) physics elements made, \([0-9]*\) came down, \([0-9]*\) at rest.*/\1 \2 \3/p')
if [ $# -ne 3 ]; then
    echo "no effects summary"
    exit 1
fi
if [ "$1" -lt 1 ] || [ "$2" -ne "$1" ] || [ "$3" -ne "$1" ]; then
    echo "the effects made $1 physics elements, of which $2 came down and $3 were at rest"
    failed=1
fi
# physics summary: M objects made, W woken, A asleep
set -- $(printf '%s\n' "$physics" | sed -n 's/^physics summary: \([0-9]*\) objects made, \([0-9]*\) woken, \([0-9]*\) asleep.*/\1 \2 \3/p')
if [ $# -ne 3 ]; then
    echo "no physics summary"
    exit 1
fi
count=$(printf '%s\n' "$props" | sed -n 's/^sample_yard props: \([0-9]*\) props,.*/\1/p')
if [ -z "$count" ] || [ "$1" -lt "$count" ]; then
    echo "$1 objects made for ${count:-no} props"
    failed=1
fi
if [ "$2" -lt 1 ]; then
    echo "no object woken"
    failed=1
fi
if [ "$3" -lt 1 ]; then
    echo "no object asleep"
    failed=1
fi
# What the level measured of its props.
field() {
    printf '%s\n' "$props" | sed -n "s/.*[ ,]$1 \(-\{0,1\}[0-9][0-9]*\).*/\1/p"
}
lowest=$(field lowest)
hits=$(printf '%s\n' "$props" | sed -n 's/.*, \([0-9]*\) hits.*/\1/p')
if [ -z "$lowest" ] || [ "$lowest" -lt 6 ]; then
    echo "a prop stands at ${lowest:-no height}: below the floor"
    failed=1
fi
if [ -z "$hits" ] || [ "$hits" -lt 1 ]; then
    echo "no prop was hit"
    failed=1
fi
floor=$(field floor)
if [ -z "$floor" ] || [ "$floor" -gt 1 ]; then
    echo "a prop on the open floor moved ${floor:-?} units from where it came to rest"
    failed=1
fi
for part in grenade shot; do
    moved=$(field "$part")
    if [ -z "$moved" ] || [ "$moved" -lt 4 ]; then
        echo "the prop of the $part moved ${moved:-?} units"
        failed=1
    fi
done
exit $failed
