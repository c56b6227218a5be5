#!/bin/sh
# Re-records the yard's golden frames (tests/golden/yard) from one run: plays the yard as the check
# boot_yard_frames_png does, with the draw log, finds in the draw log the frame at which each golden's
# picture first shows, and copies the image of the flip that displays that frame over the golden, writing
# the flip into tests/golden/yard/frames.txt. BRANDVELL_PRESET names the build (dev unless set), as for
# scripts/run. A deliberate change of the frames is this one command; review the images before committing.
# usage: tools/yard_goldens.sh
set -eu
cd "$(dirname "$0")/.."
preset=${BRANDVELL_PRESET:-dev}
golden=tests/golden/yard
# As many flips as the check plays.
frames=300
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
if ! "build/$preset/brandvell" --flash "$work/flash" --input data/sample/yard_fight_input.txt --frames "$frames" \
    --frames-png "$work/frames" --draw-log "$work/draw.txt" -- +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1; then
    echo "the run failed:"
    tail -20 "$work/out.txt"
    exit 1
fi

# first_frame GOLDEN: the draw log's first frame with the golden's picture.
first_frame() {
    case $1 in
    hud.png)
        # The 2-D drawing of the level with no full-screen fade over it.
        awk '/^frame / { if (f != "" && hud && !fade) { print f; exit } f = $2; hud = 0; fade = 0 }
             /^begin2d$/ { hud = 1 }
             /^pic 0 0 640 480 0 0 0 0 rgba\(0 0 0 [1-9][0-9]*\) material=white$/ { fade = 1 }' \
            "$work/draw.txt"
        ;;
    objective.png)
        awk '/^frame / { f = $2 } /^text "The door is open: / { print f; exit }' "$work/draw.txt"
        ;;
    checkpoint.png)
        awk '/^frame / { f = $2 } /^text "Checkpoint reached" / { print f; exit }' "$work/draw.txt"
        ;;
    *)
        echo "no picture is known for the golden $1" >&2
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
    frame=$(first_frame "$name")
    if [ -z "$frame" ]; then
        echo "$name: the draw log of $frames flips holds no frame with its picture"
        exit 1
    fi
    flip=$((frame + lag))
    image=$work/frames/$(printf 'frame_%05d.png' "$flip")
    before=$work/frames/$(printf 'frame_%05d.png' $((flip - 1)))
    if [ ! -f "$image" ]; then
        echo "$name: draw-log frame $frame is flipped past the run's $frames flips"
        exit 1
    fi
    # The flip that first displays a picture shows something its predecessor did not.
    if "build/$preset/tools/png_compare" "$image" "$before" >/dev/null; then
        echo "$name: flip $flip shows what flip $((flip - 1)) does: images no longer come" \
            "$lag images after their draw-log marker"
        exit 1
    fi
    cp "$image" "$golden/$name"
    echo "$flip $name $what" >>"$manifest"
    echo "$golden/$name: flip $flip (draw-log frame $frame)"
done <"$golden/frames.txt"
cp "$manifest" "$golden/frames.txt"
