#!/bin/sh
# Plays the yard level with its client and the sample disc's scripted controller, writing the draw log,
# and checks what the effects drew: over the play, the frame's code meshes name the view weapon's and the
# soldiers' muzzle flashes, the bullets' impacts on concrete and wood, the grenade's explosion and debris,
# the tracers' and the laser's beams and the laser's post light; the scenes hold the effects' smoke
# clouds, their ejected shells and their flashes' lights. The code-mesh lines of the frames GOLDEN lists
# (a frame number, then the line) must be the golden ones, vertex hash included.
# usage: yard_effects_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES GOLDEN PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
golden=$5
shift 5
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
yard_flash "$tool" "$work/flash" || exit 1
"$@" --flash "$work/flash" --input "$input" --frames "$frames" --draw-log "$work/draw.txt" \
    -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
# Each code-mesh line led by the number of the frame it belongs to.
awk '$1 == "frame" { f = $2 } $1 == "codemesh" { print f, $0 }' "$work/draw.txt" >"$work/codemesh.txt"
if [ ! -s "$work/codemesh.txt" ]; then
    echo "the draw log holds no code-mesh line"
    exit 1
fi
failed=0
for name in weapons/carbine_flash_view weapons/carbine_flash_world impacts/bullet_concrete impacts/bullet_wood \
    explosions/grenade_exp explosions/grenade_debris_puff Beam PostLight; do
    if ! grep -q "names=\(.*,\)\?$name\(,\|$\)" "$work/codemesh.txt"; then
        echo "no frame draws $name"
        failed=1
    fi
done
for field in clouds fxmodels fxlights; do
    if ! grep -q " $field=[1-9]" "$work/codemesh.txt"; then
        echo "no frame's scene holds the effects' $field"
        failed=1
    fi
done
goldens=0
while read -r frame line; do
    case $frame in
    '#'* | '') continue ;;
    esac
    goldens=$((goldens + 1))
    got=$(awk -v f="$frame" '$1 == f { $1 = ""; sub(/^ /, ""); print; exit }' "$work/codemesh.txt")
    if [ "$got" != "$line" ]; then
        echo "frame $frame draws"
        echo "  $got"
        echo "expected"
        echo "  $line"
        failed=1
    fi
done <"$golden"
if [ "$goldens" -eq 0 ]; then
    echo "$golden lists no frame"
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "the play draws every kind of the yard's effects, and $goldens frames their golden code meshes"
exit 0
