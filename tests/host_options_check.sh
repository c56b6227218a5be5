#!/bin/sh
# The host's command line refused before anything runs: an option it does not know (which would
# otherwise reach the module with every option after it, "--frames" among them, and run for ever) and an
# output file it cannot write, each with exit code 2 and its reason.
# usage: host_options_check.sh WORK_DIR PROGRAM
work=$1
program=$2
rm -rf "$work"
mkdir -p "$work" || exit 1
failed=0
# expect CODE TEXT ARGS...: the program run with ARGS ends with CODE and prints TEXT.
expect() {
    code=$1
    text=$2
    shift 2
    timeout 120 "$program" --flash "$work/flash" "$@" >"$work/out.txt" 2>&1
    got=$?
    if [ "$got" -ne "$code" ]; then
        echo "$*: exit code $got, expected $code"
        failed=1
    fi
    if ! grep -a -q -F -- "$text" "$work/out.txt"; then
        echo "$*: no line '$text'"
        tail -n 5 "$work/out.txt"
        failed=1
    fi
}
expect 2 "brandvell: unknown option --bogus" --bogus --frames 300
expect 2 "brandvell: cannot write the telemetry '$work/none/telemetry.txt'" \
    --telemetry "$work/none/telemetry.txt" --frames 1
exit $failed
