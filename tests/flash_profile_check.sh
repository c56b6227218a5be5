#!/bin/sh
# Boots the program on a flash memory that flash_profile made and checks that its start-up finds the save
# area sound ("wii_nandStatus" 0): every file is where it should be and the stored banner is the one the
# game builds from the disc's pictures, so that the scripted runs on such a flash play as on one the start
# menus made.
# usage: flash_profile_check.sh WORK_DIR FLASH_PROFILE_TOOL PROGRAM [ARGS...]
work=$1
tool=$2
shift 2
rm -rf "$work"
mkdir -p "$work" || exit 1
if ! "$tool" "$work/flash" 1 player >/dev/null; then
    echo "the flash memory could not be made"
    exit 1
fi
"$@" --flash "$work/flash" --frames 120 --console 100:wii_nandStatus >"$work/out.txt" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "exit code $code, expected 0"
    tail -20 "$work/out.txt"
    exit 1
fi
if ! grep -a -q -F '"wii_nandStatus" is: "0^7"' "$work/out.txt"; then
    echo "the start-up did not find the save area sound:"
    grep -a -F '"wii_nandStatus"' "$work/out.txt"
    exit 1
fi
