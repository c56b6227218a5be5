#!/bin/sh
# Re-records the flamethrower range's golden frames (tests/golden/yard_flamer) from one run: plays the
# range as the check boot_yard_flamer_range does, with the draw log, finds in the draw log the frame of
# each golden's moment (the wall: 30 frames into the second burst of beams; the enemy: 30 frames into the
# fourth; the floor: 20 frames after the ground fire is first drawn), and copies the image of the flip that
# displays that frame over the golden, writing the flip into tests/golden/yard_flamer/frames.txt.
# BRANDVELL_PRESET names the build (dev unless set), as for scripts/run. Review the images before
# committing.
# usage: tools/yard_flamer_goldens.sh
set -eu
cd "$(dirname "$0")/.."
preset=${BRANDVELL_PRESET:-dev}
golden=tests/golden/yard_flamer
# As many flips as the check plays.
frames=1600
# A frame of the draw log is displayed five flips after its marker's number.
lag=5

if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" --target brandvell flash_profile png_compare >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"build/$preset/tools/flash_profile" "$work/flash" 1 player >/dev/null
if ! "build/$preset/brandvell" --flash "$work/flash" --input data/sample/yard_flamer_input.txt \
    --frames "$frames" --frames-png "$work/frames" --draw-log "$work/draw.txt" -- +set ui_autoContinue 1 \
    +set sample_yard_flamer 1 +devmap sample_yard >"$work/out.txt" 2>&1; then
    echo "the run failed:"
    tail -20 "$work/out.txt"
    exit 1
fi
awk '$1 == "frame" { f = $2 } $1 == "codemesh" { print f, $0 }' "$work/draw.txt" >"$work/codemesh.txt"
awk '/names=(.*,)?Beam(,|$)/ { if (last == "" || $1 > last + 30) print $1; last = $1 }' \
    "$work/codemesh.txt" >"$work/bursts.txt"

# moment GOLDEN: the draw log's frame of the golden's moment.
moment() {
    case $1 in
    wall.png) echo $(($(sed -n 2p "$work/bursts.txt") + 30)) ;;
    enemy.png) echo $(($(sed -n 4p "$work/bursts.txt") + 30)) ;;
    floor.png)
        echo $(($(awk '/names=(.*,)?misc\/fx_fire_manager[1-8](,|$)/ { print $1; exit }' \
            "$work/codemesh.txt") + 20))
        ;;
    *)
        echo "no moment is known for the golden $1" >&2
        return 1
        ;;
    esac
}

manifest=$work/frames.txt
: >"$manifest"
while IFS= read -r line; do
    case $line in
    '#'* | '')
        echo "$line" >>"$manifest"
        continue
        ;;
    esac
    name=$(echo "$line" | cut -d' ' -f2)
    what=$(echo "$line" | cut -d' ' -f3-)
    frame=$(moment "$name")
    flip=$((frame + lag))
    image=$work/frames/$(printf 'frame_%05d.png' "$flip")
    if [ ! -f "$image" ]; then
        echo "$name: draw-log frame $frame is flipped past the run's $frames flips"
        exit 1
    fi
    cp "$image" "$golden/$name"
    echo "$flip $name $what" >>"$manifest"
    echo "$golden/$name: flip $flip (draw-log frame $frame)"
done <"$golden/frames.txt"
cp "$manifest" "$golden/frames.txt"
