# Shared by the checks that play the yard twice, the second time with the C library's maths variants for
# the oldest x86-64 processors, each run on a new flash memory holding a chosen player profile. Sourced.

# yard_flash TOOL FLASH_DIR: makes the flash memory, or says so and fails.
yard_flash() {
    if ! "$1" "$2" 1 player >/dev/null; then
        echo "the flash memory could not be made"
        return 1
    fi
}

# yard_variants RUN: the second run's environment takes the maths variants; unset GLIBC_TUNABLES after it.
yard_variants() {
    if [ "$1" -eq 2 ]; then
        GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F
        export GLIBC_TUNABLES
    fi
}

# yard_play WORK_DIR FLASH_PROFILE_TOOL INPUT FRAMES PROGRAM [ARGS...]: plays the yard once with the
# scripted controller on a new flash memory, its output in WORK_DIR/out.txt; fails, showing the output's
# end, unless the run exits 0.
yard_play() {
    play_work=$1
    play_tool=$2
    play_input=$3
    play_frames=$4
    shift 4
    rm -rf "$play_work"
    mkdir -p "$play_work" || return 1
    yard_flash "$play_tool" "$play_work/flash" || return 1
    "$@" --flash "$play_work/flash" --input "$play_input" --frames "$play_frames" -- +set ui_autoContinue 1 \
        +devmap sample_yard >"$play_work/out.txt" 2>&1
    play_code=$?
    if [ "$play_code" -ne 0 ]; then
        echo "exit code $play_code, expected 0"
        tail -20 "$play_work/out.txt"
        return 1
    fi
}
