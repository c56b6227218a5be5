#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 600) on a copy of its seed corpus, WAVES targets at a time
# (default: half the processors, so the machine is not swamped), after building only those targets of the
# fuzz preset with at most JOBS compiles at once (default: the processors). Prints one line a target and
# fails when any target found something; the logs, the grown corpora and each target's findings (its
# folder NAME.artifacts) stay in OUT (default build/fuzz/runs). TARGETS (a list of names) runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
out=${OUT:-build/fuzz/runs}
cpus=$(nproc)
mapfile -t targets < <(grep -o 'brandvell_fuzz_target([a-z_0-9]*' fuzz/CMakeLists.txt | sed 's/.*(//')
if [ -n "${TARGETS:-}" ]; then
    read -ra targets <<<"$TARGETS"
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$cpus}" --target "${targets[@]/#/fuzz_}"
wave=${WAVES:-$(((cpus + 1) / 2))}
mkdir -p "$out"
run() {
    for t in "$@"; do
        rm -rf "$out/$t"
        cp -r "fuzz/corpus/$t" "$out/$t"
        # A finding ends the target with a non-zero code, which must still reach its log's last line; its
        # crash, leak or time-out input goes to the target's own folder, not among the wave's others.
        mkdir -p "$out/$t.artifacts"
        (cd "$out" && code=0 && "$OLDPWD/build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$t.artifacts/" "$t" >"$t.log" 2>&1 || code=$?; echo "exit $code" >>"$t.log") &
    done
    wait
}
for ((i = 0; i < ${#targets[@]}; i += wave)); do
    run "${targets[@]:i:wave}"
done
failed=0
for t in "${targets[@]}"; do
    if grep -q '^exit 0$' "$out/$t.log"; then
        echo "$t: clean, $(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$t.log")"
    else
        echo "$t: FOUND SOMETHING (see $out/$t.log and $out/$t.artifacts)"
        failed=1
    fi
done
exit $failed
