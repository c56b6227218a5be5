#!/usr/bin/env bash
# Prints the peak memory (VmHWM) of a process that changes between the two sample levels, for each count
# of level loads given: every load is a "map" typed at the console a hundred flips after the last, on the
# virtual clock (an idle controller script), so a run's frames fall alike each time. Each count is its own
# process, so its peak is that of its loads only.
# usage: tools/map_change_memory.sh [PROGRAM] [LOADS...]   (defaults: build/dev/brandvell, 2 40 80)
# The flash memory is made afresh in WORK (default build/map_change_memory) with the tool beside PROGRAM.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/dev/brandvell}
shift || true
counts=("$@")
if [ ${#counts[@]} -eq 0 ]; then
    counts=(2 40 80)
fi
work=${WORK:-build/map_change_memory}
tool=$(dirname "$program")/tools/flash_profile
rm -rf "$work"
mkdir -p "$work"
"$tool" "$work/flash" 1 player >/dev/null
echo "0 0 hold 0" >"$work/idle.txt"
for loads in "${counts[@]}"; do
    args=()
    for ((i = 0; i < loads; ++i)); do
        if ((i % 2 == 0)); then level=sample_yard; else level=sample_level; fi
        args+=(--console "$((50 + 100 * i)):map $level")
    done
    rm -rf "$work/run" && cp -R "$work/flash" "$work/run"
    /usr/bin/time -f "%M" -o "$work/peak.txt" "$program" --flash "$work/run" --input "$work/idle.txt" \
        --frames "$((50 + 100 * loads))" "${args[@]}" >"$work/out_$loads.txt" 2>&1
    loaded=$(grep -a -c '^\[server\] Server: ' "$work/out_$loads.txt" || true)
    awk -v n="$loads" -v seen="$loaded" -v kb="$(cat "$work/peak.txt")" \
        'BEGIN { printf "%3d loads (%d seen): VmHWM %.1f MB\n", n, seen, kb / 1024 }'
done
