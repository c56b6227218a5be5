#!/bin/sh
# Boots the program for the first time on an empty flash memory with no room for the save area (the
# host's nand-full fault), with the scripted controller INPUT pressing OK on the main menu's notice. The
# start-up must find too few free blocks ("wii_nandStatus" 3 at flip SHOWN); the main menu must show the
# notice by then; after the press the notice must be gone and the game must play on without saving
# ("wii_nandStatus" -1 at flip FRAMES - 1).
# usage: nand_full_check.sh WORK_DIR INPUT SHOWN FRAMES PROGRAM [ARGS...]
work=$1
input=$2
shown=$3
frames=$4
shift 4
# The notice's first line: its text wraps.
notice="There is not enough free space in the"
rm -rf "$work"
mkdir -p "$work" || exit 1
"$@" --flash "$work/flash" --fault nand-full --input "$input" --frames "$frames" \
    --console "$shown:wii_nandStatus" --console "$((frames - 1)):wii_nandStatus" \
    --draw-log "$work/draw.txt" >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
statuses=$(grep -a -o '"wii_nandStatus" is: "[-0-9]*' "$work/out.txt" | sed 's/.*"//' | tr '\n' ' ')
if [ "$statuses" != "3 -1 " ]; then
    echo "wii_nandStatus at flips $shown and $((frames - 1)): $statuses, expected 3 then -1"
    exit 1
fi
# The draw log's frame the console's flip SHOWN follows: the first two flips come from the video's
# start-up, and a frame is shown a flip after its own.
frame_text() {
    awk -v want="$1" '$1 == "frame" { inside = ($2 == want); next } inside && $1 == "text"' "$work/draw.txt"
}
if ! frame_text $((shown - 4)) | grep -q -F "$notice"; then
    echo "the main menu did not show the notice of the full flash memory by flip $shown"
    exit 1
fi
if frame_text $((frames - 5)) | grep -q -F "$notice"; then
    echo "the notice was still up at the run's end"
    exit 1
fi
echo "the full flash memory was found at the first start-up, its notice shown and answered, and the game" \
    "went on without saving"
exit 0
