#!/bin/sh
# Plays the yard's flamethrower range (the level's "sample_yard_flamer" set) twice with the sample disc's
# flamethrower controller, the second time with the C library's maths variants for the oldest x86-64
# processors, each on a new flash memory holding a chosen player profile, each writing its draw log,
# the image of every frame flipped and its sound, and each having the console write the range's save to
# the flash at a given flip. The first run must show the flamethrower at work:
# - the level's messages: a burst at each target (the pool, a wall, the floor, an enemy, the damage
#   trigger, the locker at the pool's rim), the enemy hurt by burning, the damage trigger notified, the
#   blast at the rim, two melee blows at a locker, and the range's save committed;
# - the props: the wooden lockers the bursts strike set alight, charring, and their fires out again; the
#   rim's burning locker thrown into the pool, where the water puts its fire out; the locker struck with
#   melee pushed by a blow; at the end two props in the pool, the floating crate afloat at its surface;
# - the draw log: the stream's beams, its fire and drips (batches of quads) and its smoke (single quads)
#   drawn; the fire grid's wall flame and ground fire drawn, the wall flame not before the second burst
#   (the first burst goes into the pool);
# - the sound: the flamethrower's idle loop (740 Hz), its ignition (1,245 Hz), its firing loop (932 Hz)
#   over several windows and its cooldown (1,480 Hz) after the ignition.
# The two runs must agree: the draw logs frame by frame, the images, the sound and the flash memories
# (the save's client and server bodies among them; the profile's save file but for its header's
# wall-clock time). The flips GOLDEN_DIR/flamer_frames.txt lists must have their goldens' pixels, and
# the frames GOLDEN_DIR/flamer_effects.txt lists their golden code meshes, vertex hash included.
# usage: yard_flamer_check.sh WORK_DIR FLASH_PROFILE_TOOL TONES_TOOL PNG_COMPARE_TOOL GOLDEN_DIR INPUT
#        FRAMES SAVE_FLIP PROGRAM [ARGS...]
work=$1
tool=$2
tones_tool=$3
compare=$4
golden=$5
input=$6
frames=$7
saveflip=$8
shift 8
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
for run in 1 2; do
    flash=$work/flash$run
    yard_flash "$tool" "$flash" || exit 1
    yard_variants "$run"
    "$@" --flash "$flash" --input "$input" --frames "$frames" --draw-log "$work/draw$run.txt" \
        --frames-png "$work/frames$run" --sound-wav "$work/sound$run.wav" \
        --console "$saveflip:savegame_lastcommit" -- +set ui_autoContinue 1 +set sample_yard_flamer 1 \
        +devmap sample_yard >"$work/out$run.txt" 2>&1
    code=$?
    unset GLIBC_TUNABLES
    if [ "$code" -ne 0 ]; then
        echo "run $run: exit code $code, expected 0"
        tail -20 "$work/out$run.txt"
        exit 1
    fi
    for unwanted in "Com_ERROR" "runtime error" "Missing sound alias" "Killing trigger"; do
        if grep -a -q -F -- "$unwanted" "$work/out$run.txt"; then
            echo "run $run: output holds: $unwanted"
            grep -a -F -- "$unwanted" "$work/out$run.txt" | head -5
            exit 1
        fi
    done
done
out=$work/out1.txt
draw=$work/draw1.txt
failed=0

# The level's messages.
for target in pool wall floor enemy trigger rim; do
    if ! grep -a -q "sample_yard flamer: fired at the $target" "$out"; then
        echo "no burst at the $target: $(grep -a 'sample_yard flamer: ' "$out" | tail -3)"
        failed=1
    fi
done
for wanted in 'enemy damaged [1-9][0-9]* by MOD_BURNED' 'damage trigger notified' 'blast at the rim' \
    'struck the locker 2 times' 'range saved'; do
    if ! grep -a -q "sample_yard flamer: $wanted" "$out"; then
        echo "the level never says: $wanted"
        failed=1
    fi
done

# The wooden lockers in the wall's and the floor's bursts: alight, charring and burned out by the end (a
# fire burns 20 s: the play lasts long enough after the wall's burst for its locker's to go out).
props=$(grep -a -o 'props summary: .*' "$out" | tail -1)
set -- $(printf '%s\n' "$props" | sed -n 's/.* \([0-9]*\) fires, \([0-9]*\) charred, \([0-9]*\) fires out.*/\1 \2 \3/p')
if [ $# -ne 3 ] || [ "$1" -lt 1 ] || [ "$2" -lt 1 ] || [ "$3" -lt 1 ]; then
    echo "the range's props show no fire that chars and goes out: $props"
    failed=1
fi
# The rim's locker: its fire put out by the pool's water, not burned out. The struck locker: pushed by a blow.
set -- $(printf '%s\n' "$props" | sed -n 's/.* \([0-9]*\) fires drowned, \([0-9]*\) melee pushes.*/\1 \2/p')
if [ $# -ne 2 ] || [ "$1" -lt 1 ]; then
    echo "no fire of the range's props went out in the water: $props"
    failed=1
fi
if [ $# -ne 2 ] || [ "$2" -lt 1 ]; then
    echo "no melee blow pushed a prop: $props"
    failed=1
fi
# In the pool at the end: the floating crate afloat, and the rim's locker afloat or sunk as it fell.
water=$(grep -a -o 'props in water summary: .*' "$out" | tail -1)
set -- $(printf '%s\n' "$water" | sed -n 's/.*: \([0-9]*\) in the water, \([0-9]*\) afloat, \([0-9]*\) sunk.*/\1 \2 \3/p')
if [ $# -ne 3 ] || [ "$1" -lt 2 ] || [ "$2" -lt 1 ]; then
    echo "the pool holds not the floating crate afloat and the rim's locker: $water"
    failed=1
fi

# The code meshes of each frame, led by the frame's number.
awk '$1 == "frame" { f = $2 } $1 == "codemesh" { print f, $0 }' "$draw" >"$work/codemesh.txt"
drawn() {
    grep -q "names=\(.*,\)\?$1\(,\|$\)" "$work/codemesh.txt"
}
for name in Beam R_BuildQuadStampCodeMeshVertsArray R_BuildQuadStampCodeMeshVerts; do
    if ! drawn "$name"; then
        echo "no frame draws $name"
        failed=1
    fi
done
# Fire and drips are drawn as a batch each in one frame.
if ! grep -q "names=.*R_BuildQuadStampCodeMeshVertsArray.*R_BuildQuadStampCodeMeshVertsArray" \
    "$work/codemesh.txt"; then
    echo "no frame draws both the fire's and the drips' batches"
    failed=1
fi
# The bursts: runs of frames that draw the stream's beams (more than the one beam the yard draws anyway),
# apart by more than 30 frames.
awk '{ if (gsub(/Beam/, "Beam") >= 3) { if (last == "" || $1 > last + 30) print $1; last = $1 } }' \
    "$work/codemesh.txt" >"$work/bursts.txt"
bursts=$(wc -l <"$work/bursts.txt")
if [ "$bursts" -lt 6 ]; then
    echo "the beams are drawn in $bursts bursts, expected 6: $(tr '\n' ' ' <"$work/bursts.txt")"
    failed=1
else
    second=$(sed -n 2p "$work/bursts.txt")
    for name in misc/fx_fire_fthrow_vert_short 'misc/fx_fire_manager[1-8]'; do
        first=$(awk -v n="$name" '$0 ~ ("names=(.*,)?" n "(,|$)") { print $1; exit }' "$work/codemesh.txt")
        if [ -z "$first" ]; then
            echo "no frame draws $name"
            failed=1
        elif [ "$name" = misc/fx_fire_fthrow_vert_short ] && [ "$first" -lt "$second" ]; then
            echo "$name is drawn from frame $first, before the second burst at $second: the pool's burst" \
                "set a wall alight"
            failed=1
        fi
    done
fi

# The sound.
if ! "$tones_tool" "$work/sound1.wav" 150 740 1245 932 1480 >"$work/tones.txt"; then
    echo "the sound file is not a WAV file"
    exit 1
fi
tone() {
    grep "^tone $1 " "$work/tones.txt" | cut -d' ' -f"$2"
}
for hz in 740 1245 932 1480; do
    if [ "$(tone $hz 6)" -lt 0 ]; then
        echo "the tone of $hz Hz is never heard"
        failed=1
    fi
done
if [ "$(tone 932 4)" -lt 10 ]; then
    echo "the firing loop is heard in $(tone 932 4) windows, expected 10 or more"
    failed=1
fi
if [ "$(tone 1480 6)" -le "$(tone 1245 6)" ]; then
    echo "the cooldown (first at $(tone 1480 6) ms) is not heard after the ignition ($(tone 1245 6) ms)"
    failed=1
fi

# The two runs.
if ! cmp -s "$work/draw1.txt" "$work/draw2.txt"; then
    line=$(cmp "$work/draw1.txt" "$work/draw2.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "the draw logs part at line ${line:-?}:"
    [ -n "$line" ] && sed -n "${line}p" "$work/draw1.txt" "$work/draw2.txt"
    failed=1
fi
for image in $(cd "$work/frames1" && ls); do
    if ! cmp -s "$work/frames1/$image" "$work/frames2/$image"; then
        echo "the runs' $image differ"
        failed=1
        break
    fi
done
if ! cmp -s "$work/sound1.wav" "$work/sound2.wav"; then
    echo "the runs' sound differs: $(cmp "$work/sound1.wav" "$work/sound2.wav" 2>&1)"
    failed=1
fi
if [ -z "$(find "$work/flash1/tmp" -name cl_save.svg -size +0 2>/dev/null)" ]; then
    echo "the range's client save is not in the flash memory's /tmp"
    failed=1
fi
yard_flash_alike "$work/flash1" "$work/flash2" || failed=1

# The golden moments.
yard_goldens "$golden/flamer_frames.txt" "$work/frames1" "$golden" "$compare" "$work/diff_" || failed=1
goldens=$goldens_count
meshes=0
while read -r frame line; do
    case $frame in
    '#'* | '') continue ;;
    esac
    meshes=$((meshes + 1))
    got=$(awk -v f="$frame" '$1 == f { $1 = ""; sub(/^ /, ""); print; exit }' "$work/codemesh.txt")
    if [ "$got" != "$line" ]; then
        echo "frame $frame draws"
        echo "  $got"
        echo "expected"
        echo "  $line"
        failed=1
    fi
done <"$golden/flamer_effects.txt"
if [ "$goldens" -eq 0 ] || [ "$meshes" -eq 0 ]; then
    echo "$golden lists no golden flamethrower frame"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    grep -a 'sample_yard flamer: ' "$out" | head -20
    echo "(re-record the goldens with tools/yard_flamer_goldens.sh once a change of the pictures is meant)"
    exit 1
fi
echo "the range burns the wall, the floor and the lockers but not the pool, hurts the enemy and notifies the trigger;" \
    "the rim's locker goes out in the pool and a blow pushes a locker ($props; $water);" \
    "its flames are drawn in $bursts bursts and heard; the two runs agree; $goldens golden images and" \
    "$meshes golden code meshes"
exit 0
