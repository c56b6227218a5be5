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
