#!/bin/sh
# Plays the yard level with the sample disc's scripted controller and checks its ragdolls: the run exits
# 0; every soldier the level counts dead started a ragdoll, at least one ran and came to rest, none failed
# (a tunnel test that failed or physics that could not be built); and the grenade, which lands among the
# dead, woke at least one that had come to rest.
# usage: yard_ragdoll_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]
work=$1
. "$(dirname "$0")/yard_runs.sh"
yard_play "$@" || exit 1
ragdolls=$(grep -a -o 'ragdoll summary: .*' "$work/out.txt" | tail -1)
level=$(grep -a -o 'sample_yard summary: [^[]*' "$work/out.txt" | tail -1)
echo "$ragdolls"
echo "$level"
deaths=$(printf '%s\n' "$level" | sed -n 's/^sample_yard summary: [0-9]* shots, \([0-9]*\) deaths.*/\1/p')
if [ -z "$deaths" ]; then
    echo "no level summary"
    exit 1
fi
# ragdoll summary: S started, R ran, W woken, I idle, F failed
set -- $(printf '%s\n' "$ragdolls" |
    sed -n 's/^ragdoll summary: \([0-9]*\) started, \([0-9]*\) ran, \([0-9]*\) woken, \([0-9]*\) idle, \([0-9]*\) failed.*/\1 \2 \3 \4 \5/p')
if [ $# -ne 5 ]; then
    echo "no ragdoll summary"
    exit 1
fi
failed=0
if [ "$1" -lt "$deaths" ]; then
    echo "$1 ragdolls started for $deaths deaths"
    failed=1
fi
if [ "$2" -lt 1 ]; then
    echo "no ragdoll ran"
    failed=1
fi
if [ "$3" -lt 1 ]; then
    echo "no ragdoll woken"
    failed=1
fi
if [ "$4" -lt 1 ]; then
    echo "no ragdoll came to rest"
    failed=1
fi
if [ "$5" -ne 0 ]; then
    echo "$5 ragdolls failed"
    failed=1
fi
exit $failed
