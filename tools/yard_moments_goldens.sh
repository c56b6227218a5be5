#!/bin/sh
# Re-records the golden images of the whole yard's named moments (tests/golden/yard_whole): plays the whole
# yard as the check boot_yard_moments does (an empty flash memory, data/sample/yard_input.txt, from the
# start menus to the main menu's Quit) with every frame flipped written as an image, and copies the image
# of each flip tests/golden/yard_whole/frames.txt lists over its golden. The flips are the run's: its
# frames come at the same flips whatever is drawn. BRANDVELL_PRESET names the build (dev unless set), as
# for scripts/run. Review the images before committing.
# usage: tools/yard_moments_goldens.sh
set -eu
cd "$(dirname "$0")/.."
preset=${BRANDVELL_PRESET:-dev}
golden=tests/golden/yard_whole
if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" --target brandvell >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/flash"
if ! "build/$preset/brandvell" --flash "$work/flash" --input data/sample/yard_input.txt --frames 12000 \
    --frames-png "$work/frames" >"$work/out.txt" 2>&1; then
    echo "the run failed:"
    tail -20 "$work/out.txt"
    exit 1
fi
while read -r flip name what; do
    case $flip in
    '#'* | '') continue ;;
    esac
    image=$work/frames/$(printf 'frame_%05d.png' "$flip")
    if [ ! -f "$image" ]; then
        echo "$name: flip $flip is past the run's frames"
        exit 1
    fi
    cp "$image" "$golden/$name"
    echo "$golden/$name: flip $flip ($what)"
done <"$golden/frames.txt"
