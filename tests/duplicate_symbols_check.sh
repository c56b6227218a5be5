#!/bin/sh
# Builds pairs of small objects into two static libraries laid out as the engine's are and checks that
# tools/duplicate_symbols.sh fails on a name defined twice, whatever its parameters, and passes a pair whose
# names differ or that overloads a name on purpose.
# usage: duplicate_symbols_check.sh SCRIPT CXX AR
script=$1
cxx=$2
ar=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED_EXIT FIRST_SOURCE SECOND_SOURCE
case_of() {
    name=$1
    expected=$2
    rm -rf "$work/build"
    mkdir -p "$work/build/src/first" "$work/build/src/second"
    printf '%s\n' "$3" >"$work/first.cpp"
    printf '%s\n' "$4" >"$work/second.cpp"
    if ! "$cxx" -c "$work/first.cpp" -o "$work/first.cpp.o" ||
        ! "$cxx" -c "$work/second.cpp" -o "$work/second.cpp.o" ||
        ! "$ar" qc "$work/build/src/first/libfirst.a" "$work/first.cpp.o" ||
        ! "$ar" qc "$work/build/src/second/libsecond.a" "$work/second.cpp.o"; then
        echo "$name: the objects did not build"
        failures=$((failures + 1))
        return
    fi
    out=$("$script" "$work/build" 2>&1)
    code=$?
    if [ "$code" -ne "$expected" ]; then
        printf '%s\n' "$out"
        echo "$name: exit code $code, expected $expected"
        failures=$((failures + 1))
    fi
}

case_of "other parameters" 1 'int f(int x) { return x; }' 'int f(float x) { return static_cast<int>(x); }'
case_of "same parameters" 1 'int f(int x) { return x; }' 'int f(int x) { return x + 1; }'
case_of "in one namespace" 1 'namespace n { int f(int x) { return x; } }' 'namespace n { int f() { return 0; } }'
case_of "two overloads in one object" 1 'int f(int x) { return x; } int f(float x) { return 0; }' 'int g() { return 0; }'
case_of "one returning a tagged type" 1 '#include <string>
std::string f(int) { return {}; }' 'int f(float x) { return static_cast<int>(x); }'
case_of "data" 1 'int counter = 1;' 'int counter = 2;'
case_of "a clean pair" 0 'int f(int x) { return x; }' 'int g(float x) { return static_cast<int>(x); }'
case_of "same name in other namespaces" 0 'namespace a { int f(int x) { return x; } }' 'namespace b { int f(int x) { return x; } }'
case_of "an overload on purpose" 0 'struct FxEffectDef; void FX_SpawnBoltedEffect(int, const FxEffectDef*, int, int, int) {}' \
    'struct FxEffectDef; void FX_SpawnBoltedEffect(int, const FxEffectDef*, int, int, int, const float*, const float (*)[3]) {}'
case_of "an overload on purpose defined twice" 1 'struct FxEffectDef; void FX_SpawnBoltedEffect(int, const FxEffectDef*, int, int, int) {}' \
    'struct FxEffectDef; void FX_SpawnBoltedEffect(int, const FxEffectDef*, int, int, int) {}'

# With no libraries there is nothing to check, which is a mistake of the caller, not a pass.
rm -rf "$work/build"
mkdir -p "$work/build/src"
if "$script" "$work/build" >/dev/null 2>&1; then
    echo "an empty build passed"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
