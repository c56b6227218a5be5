#!/bin/sh
# Plays the yard with the sample disc's scripted controller on a new flash memory holding a chosen player
# profile, leaves the level from the console at flip END (disconnect: back to the main menu) and runs on in
# the menus to flip FRAMES. The run must exit 0 with the level left, and its renderer and sound line must
# still give the level's peaks: the render work's and the busy channels' high-water marks above 0 and
# within their capacities, although the menus use no render work and play no sound.
# usage: yard_end_summary_check.sh WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES END PROGRAM [ARGS...]
work=$1
tool=$2
input=$3
frames=$4
end=$5
shift 5
. "$(dirname "$0")/yard_runs.sh"
rm -rf "$work"
mkdir -p "$work" || exit 1
yard_flash "$tool" "$work/flash" || exit 1
"$@" --flash "$work/flash" --input "$input" --frames "$frames" --console "$end:disconnect" -- \
    +set ui_autoContinue 1 +devmap sample_yard >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
if ! grep -a -q -F "Com_ERROR: PLATFORM_DISCONNECTED_FROM_SERVER" "$work/out.txt"; then
    echo "the level was not left at flip $end"
    exit 1
fi
line=$(grep -a '^renderer and sound summary: ' "$work/out.txt")
marks=$(printf '%s\n' "$line" |
    sed -n 's/.* render work high-water \([0-9]*\) of \([0-9]*\) bytes, busy channels high-water \([0-9]*\) of \([0-9]*\),.*/\1 \2 \3 \4/p')
if [ -z "$marks" ]; then
    echo "no renderer and sound line with its high-water marks: $line"
    exit 1
fi
# shellcheck disable=SC2086
set -- $marks
failed=0
if [ "$1" -eq 0 ] || [ "$1" -gt "$2" ]; then
    echo "render work high-water $1 of $2 bytes after the level's end"
    failed=1
fi
if [ "$3" -eq 0 ] || [ "$3" -gt "$4" ]; then
    echo "busy channels high-water $3 of $4 after the level's end"
    failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "after the level's end the summary still gives its render work high-water $1 and busy channels $3"
exit 0
