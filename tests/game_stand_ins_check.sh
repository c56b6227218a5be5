#!/bin/sh
# Fails while a stand-in file is left in the game's folders (the physics of the game, the vehicles, the
# client game, the HUD, the game and its script library), or while a builtin can still answer that it is
# not available. Before it looks at the source tree it makes sure, on a small tree of its own, that each of
# its two checks does fail, so a wrong path cannot make it pass.
# usage: game_stand_ins_check.sh SOURCE_DIR
root=$1
folders="game_physics vehicle cgame hud game game_script"

# Prints what is wrong under the tree at $1/src; exits 1 when anything is.
check() {
    found=0
    for folder in $folders; do
        if [ ! -d "$1/src/$folder" ]; then
            echo "no folder $1/src/$folder"
            found=1
            continue
        fi
        stand_ins=$(find "$1/src/$folder" -name '*_placeholder.cpp' | sort)
        if [ -n "$stand_ins" ]; then
            printf 'stand-in: %s\n' $stand_ins
            found=1
        fi
    done
    unavailable=$(grep -rniE "builtin.*is not available|is not available.*builtin" "$1/src")
    if [ -n "$unavailable" ]; then
        printf 'a builtin that is not available: %s\n' "$unavailable"
        found=1
    fi
    return $found
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in $folders; do
    mkdir -p "$work/clean/src/$folder"
done
cp -r "$work/clean" "$work/stand_in"
echo '// the least behaviour' >"$work/stand_in/src/hud/hud_thing_placeholder.cpp"
cp -r "$work/clean" "$work/unavailable"
echo 'snprintf(text, sizeof(text), "builtin '"'"'%s'"'"' is not available", name);' \
    >"$work/unavailable/src/game_script/gscr_thing.cpp"
if ! check "$work/clean" >/dev/null; then
    echo "the check fails a clean tree"
    exit 1
fi
for case in stand_in unavailable; do
    if check "$work/$case" >/dev/null; then
        echo "the check passes a tree with a $case"
        exit 1
    fi
done

check "$root"
