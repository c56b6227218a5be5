#!/bin/sh
# Plays the yard's convoy show (the level's "sample_yard_convoy" set) with its scripted controller twice,
# the second time in a new process with the C library's maths variants for the oldest x86-64 processors,
# and checks, from the show's game messages ("sample_yard convoy: ..."):
# - the truck follows its path on its wheels (level and at the floor's height each second), stops at the
#   wait node and waits there while its gunner fires at the enemy's cover, its gun on the cover, and takes
#   the branch the level switched the fork to, to the branch's end; its turret comes onto the cover;
# - the tank fires at its driver's trigger, its turret turned with his view;
# - the plane flies its curve to its end, rolls on the way, levels out and flies on at its speed;
# - the helicopter reaches its goal over the yard, hovers there, flies back over its pad and comes down
#   its path onto the pad;
# - every notify the level waits for comes once, in the order the level waits for them, and the show
#   ends before the checkpoint, which is committed with the vehicles the show left (the plane it
#   deleted at its end gone);
# - the two runs agree: every frame drawn, and the truck's and the plane's places and the level's times.
# usage: yard_convoy_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
shift 4
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
for run in 1 2; do
    mkdir -p "$work/run$run" || exit 1
    yard_flash "$tool" "$work/run$run/flash" || exit 1
    out=$work/run$run/out.txt
    yard_variants "$run"
    "$@" --flash "$work/run$run/flash" --input "$input" --frames "$frames" --draw-log "$work/run$run/draw.txt" \
        -- +set ui_autoContinue 1 +set sample_yard_convoy 1 +devmap sample_yard >"$out" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$out"
        exit 1
    fi
    for unwanted in "Com_ERROR" "runtime error" "script error"; do
        if grep -a -q -i -F -- "$unwanted" "$out"; then
            echo "run $run: output holds: $unwanted"
            grep -a -i -F -- "$unwanted" "$out" | head -5
            exit 1
        fi
    done
    # The client prints the game messages one after the other on a line; the level ends each with a bar.
    grep -a -o 'sample_yard convoy: [^|]*|' "$out" | sed 's/ |$//' >"$work/convoy$run.txt"
done
convoy=$work/convoy1.txt
failed=0
if [ ! -s "$convoy" ]; then
    echo "the level says nothing of its convoy show"
    tail -20 "$work/run1/out.txt"
    exit 1
fi

# The notifies, each once and in its vehicle's order; the show over before the checkpoint.
order() {
    what=$1
    shift
    last=0
    for wanted in "$@"; do
        count=$(grep -c -F -- "$wanted" "$convoy")
        if [ "$count" -ne 1 ]; then
            echo "$what: \"$wanted\" said $count times, expected once"
            failed=1
            continue
        fi
        at=$(grep -n -F -- "$wanted" "$convoy" | cut -d: -f1)
        if [ "$at" -lt "$last" ]; then
            echo "$what: \"$wanted\" comes before what the level waits for ahead of it"
            failed=1
        fi
        last=$at
    done
}
order "the truck" "the truck sets off" "the truck reached_wait_node" "the truck drives on" \
    "the truck reached_end_node" "the truck done"
order "the truck's turret" "the truck sets off" "the truck turret_on_target" "show over"
order "the helicopter" "the helicopter sets off" "the helicopter near_goal" "the helicopter goal," \
    "the helicopter hovered" "the helicopter goal over its pad" "the helicopter reached_end_node" \
    "the helicopter done"
order "the plane" "the plane sets off" "the plane rolled" "the plane curve_end" "the plane flew on" \
    "the plane done" "show over" "after the show"
case $(grep -F "after the show" "$convoy") in
*" 4 vehicles kept, the checkpoint committed"*) ;;
*)
    echo "after the show the checkpoint was not committed with the 4 vehicles left:" \
        "$(grep -F "after the show" "$convoy")"
    failed=1
    ;;
esac

# The number that follows TEXT in the message that holds it.
number() {
    grep -F -- "$1" "$convoy" | head -1 | sed -n "s/.*$1 \(-\{0,1\}[0-9][0-9]*\).*/\1/p"
}
within() {
    # within NAME VALUE MIN MAX
    if [ -z "$2" ] || [ "$2" -lt "$3" ] || [ "$2" -gt "$4" ]; then
        echo "$1 is ${2:-not said}, expected $3 to $4"
        failed=1
    fi
}
within "the truck's stop from its wait node (units)" "$(number "the truck reached_wait_node")" 0 40
within "the truck's move while waiting (units)" "$(number "the truck waited, moving")" 0 1
within "the truck's gunner's aim off the cover (degrees)" "$(number "aim off by")" 0 5
within "the truck's end from the branch's end (units)" "$(number "the truck reached_end_node")" 0 40
within "the helicopter's stop from its goal (units)" "$(number "the helicopter goal,")" 0 40
within "the helicopter's hover from its goal (units)" "$(number "the helicopter hovered 3 s,")" 0 40
within "the helicopter's hover height" "$(number "units from its goal at most at height")" 300 420
within "the helicopter's landing from its pad (units)" "$(number "landed")" 0 8
within "the helicopter's height on its pad" "$(number "units from its pad at height")" -1 8
within "the plane's greatest bank in its roll (degrees)" "$(number "banking")" 90 180
within "the plane's bank after its roll (degrees)" "$(number "and ended at")" 0 5
within "the plane's flight in the second after its curve (units)" "$(number "the plane flew on")" 630 780

# The truck each second: at the floor's height and level, and on the move.
awk '/the truck at / {
        for (i = 1; i <= NF; i++) if ($i == "at" && $(i - 1) == "truck") { z = $(i + 3); break }
        for (i = 1; i <= NF; i++) { if ($i == "pitch") p = $(i + 1); if ($i == "roll") r = $(i + 1) }
        if (z < -2 || z > 2 || p < -2 || p > 2 || r < -2 || r > 2) print
    }' "$convoy" >"$work/unplanted.txt"
if [ -s "$work/unplanted.txt" ]; then
    echo "the truck off its wheels or off the floor:"
    head -3 "$work/unplanted.txt"
    failed=1
fi
places=$(grep -c 'the truck at ' "$convoy")
distinct=$(sed -n 's/.*the truck at \(-\{0,1\}[0-9]* -\{0,1\}[0-9]*\) .*/\1/p' "$convoy" | sort -u | wc -l)
if [ "$places" -lt 10 ] || [ "$distinct" -lt $((places / 2)) ]; then
    echo "the truck was seen at $distinct places in $places seconds"
    failed=1
fi

# The tank's gun: fired, and at least once with its turret turned from the tank's heading with the view.
shots=$(grep -c 'the tank fired shot' "$convoy")
turned=$(grep 'the tank fired shot' "$convoy" | sed -n 's/.*turret \([0-9]*\) degrees off the driver.s view, \([0-9]*\) off its heading.*/\1 \2/p' |
    awk '$1 <= 5 && $2 >= 10' | wc -l)
if [ "$shots" -lt 2 ] || [ "$turned" -lt 1 ]; then
    echo "the tank fired $shots shots, $turned of them with its turret turned with the driver's view:"
    grep 'the tank fired shot' "$convoy" | head -4
    failed=1
fi

# The two runs.
if ! cmp -s "$work/convoy1.txt" "$work/convoy2.txt"; then
    echo "the two runs' shows differ:"
    diff "$work/convoy1.txt" "$work/convoy2.txt" | head -6
    failed=1
fi
if ! cmp -s "$work/run1/draw.txt" "$work/run2/draw.txt"; then
    line=$(cmp "$work/run1/draw.txt" "$work/run2/draw.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the two runs' draw logs part at line ${line:-?}"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "the show:"
    grep -v 'the truck at ' "$convoy" | head -40
    exit 1
fi
echo "the convoy show: $(grep -v 'the truck at ' "$convoy" | sed 's/^sample_yard convoy: //' | tr '\n' ';')"
echo "the truck seen at $distinct places in $places seconds; the tank fired $shots shots; the two runs agree"
exit 0
