#!/bin/sh
# Runs the program twice on one flash folder: each run is a new power-on (the intro counts as not yet
# played), and the loader leaves alone a file that a link in the flash folder points to.
# usage: power_on_check.sh WORK_DIR PROGRAM
work=$1
program=$2
rm -rf "$work"
mkdir -p "$work/flash" || exit 1
echo keep >"$work/outside"
ln -s ../outside "$work/flash/loader.state"
# Two frames of the main loop, after the two flips with which the video start-up shows its first display
# buffer.
for run in 1 2; do
    out=$("$program" --flash "$work/flash" --frames 4 +ui_skipMainLockout 2>&1)
    code=$?
    if [ "$code" -ne 0 ]; then
        printf '%s\n' "$out"
        echo "run $run: exit code $code"
        exit 1
    fi
    if ! printf '%s\n' "$out" | grep -q '"ui_skipMainLockout" is: "0'; then
        printf '%s\n' "$out"
        echo "run $run: the intro counts as played"
        exit 1
    fi
done
if [ "$(cat "$work/outside")" != keep ]; then
    echo "the file behind the link was written"
    exit 1
fi
exit 0
