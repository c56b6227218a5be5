#!/bin/sh
# Re-records the flamethrower range's golden frames (tests/golden/yard/flamer_*) from one run: plays the
# range as the check boot_yard_flamer_range does, with the draw log, finds in the draw log the frame of
# each golden's moment (30 frames into the second burst of the stream's beams, at the wall; 40 into the
# third, at the floor; 30 into the fourth, at the enemy), and copies the image of the flip that
# displays that frame over the golden, writing the flip into tests/golden/yard/flamer_frames.txt and the
# frame's code-mesh line, vertex hash included, into tests/golden/yard/flamer_effects.txt.
# BRANDVELL_PRESET names the build (dev unless set), as for scripts/run. Review the images before
# committing.
# usage: tools/yard_flamer_goldens.sh
set -eu
cd "$(dirname "$0")/.."
preset=${BRANDVELL_PRESET:-dev}
golden=tests/golden/yard
# As many flips as the check plays.
frames=1400
# The image of a frame of the draw log is numbered two above its marker's once the level plays: the
# images count the frames flipped from 1, and the draw log numbers the frames from 0 as they are begun,
# two frames ahead of their flips.
lag=2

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
awk '{ if (gsub(/Beam/, "Beam") >= 3) { if (last == "" || $1 > last + 30) print $1; last = $1 } }' \
    "$work/codemesh.txt" >"$work/bursts.txt"

# moment GOLDEN: the draw log's frame of the golden's moment.
moment() {
    case $1 in
    flamer_wall.png) echo $(($(sed -n 2p "$work/bursts.txt") + 30)) ;;
    flamer_enemy.png) echo $(($(sed -n 4p "$work/bursts.txt") + 30)) ;;
    flamer_floor.png) echo $(($(sed -n 3p "$work/bursts.txt") + 40)) ;;
    *)
        echo "no moment is known for the golden $1" >&2
        return 1
        ;;
    esac
}

manifest=$work/frames.txt
: >"$manifest"
meshes=$work/effects.txt
cat >"$meshes" <<'END'
# The code meshes of the flamethrower range's golden moments: a draw-log frame, then its code-mesh line,
# vertex hash included. Re-recorded by tools/yard_flamer_goldens.sh; compared by tests/yard_flamer_check.sh.
END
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
    awk -v f="$frame" '$1 == f' "$work/codemesh.txt" | head -n 1 >>"$meshes"
    echo "$golden/$name: flip $flip (draw-log frame $frame)"
done <"$golden/flamer_frames.txt"
cp "$manifest" "$golden/flamer_frames.txt"
cp "$meshes" "$golden/flamer_effects.txt"
