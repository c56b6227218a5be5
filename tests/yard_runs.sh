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

# yard_flash_alike FIRST_DIR SECOND_DIR: every file of the first run's flash memory is in the second's with
# the same bytes, but for a save file's header time (the clock's, not the game's: bytes 1069 to 1104, as
# cmp -l counts them from 1). Says each file that is missing or differs; fails when any does.
yard_flash_alike() {
    alike_code=0
    for alike_file in $(cd "$1" && find . -type f | sort); do
        if [ ! -f "$2/$alike_file" ]; then
            echo "run 2 did not write $alike_file"
            alike_code=1
            continue
        fi
        case $alike_file in
        *savegame.svg) alike_diff=$(cmp -l "$1/$alike_file" "$2/$alike_file" 2>&1 |
            awk '$1 !~ /^[0-9]+$/ || $1 < 1069 || $1 > 1104' | head -n 3) ;;
        *) alike_diff=$(cmp "$1/$alike_file" "$2/$alike_file" 2>&1) ;;
        esac
        if [ -n "$alike_diff" ]; then
            echo "the two runs' flash memories' $alike_file differ: $alike_diff"
            alike_code=1
        fi
    done
    return $alike_code
}

# yard_clean NAME OUTPUT WORD...: fails, saying which, when the run's output (NAME for the message) holds
# any of the words.
yard_clean() {
    clean_name=$1
    clean_out=$2
    shift 2
    for unwanted in "$@"; do
        if grep -a -q -i -F -- "$unwanted" "$clean_out"; then
            echo "$clean_name: output holds: $unwanted"
            grep -a -i -F -- "$unwanted" "$clean_out" | head -5
            return 1
        fi
    done
}

# yard_goldens LIST FRAMES_DIR GOLDEN_DIR COMPARE_TOOL DIFF_PREFIX [LABEL]: the image in FRAMES_DIR of each
# flip LIST names (lines "FLIP GOLDEN WHAT", '#' comments) must have its golden's pixels, a difference
# image left at DIFF_PREFIX followed by the golden's name; LABEL begins each line it prints. Sets
# goldens_count to the goldens listed; fails if any differs or its flip has no image.
yard_goldens() {
    goldens_list=$1
    goldens_frames=$2
    goldens_dir=$3
    goldens_compare=$4
    goldens_diff=$5
    goldens_label=${6:-}
    goldens_count=0
    goldens_code=0
    while read -r goldens_flip goldens_name goldens_what; do
        case $goldens_flip in
        '#'* | '') continue ;;
        esac
        goldens_count=$((goldens_count + 1))
        goldens_image=$goldens_frames/$(printf 'frame_%05d.png' "$goldens_flip")
        if [ ! -f "$goldens_image" ]; then
            echo "$goldens_label$goldens_name: its flip $goldens_flip is past the run's frames"
            goldens_code=1
        elif ! "$goldens_compare" "$goldens_image" "$goldens_dir/$goldens_name" \
            "$goldens_diff$goldens_name"; then
            echo "${goldens_label}flip $goldens_flip is not the golden $goldens_name ($goldens_what)"
            goldens_code=1
        fi
    done <"$goldens_list"
    return $goldens_code
}
