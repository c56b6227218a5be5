#!/bin/sh
# Fails while anything under src/ still stands in for the code it should be (host/ is the console's
# stand-in by design and is not looked at): a stand-in file, a builtin that answers that it is not
# available, a function whose body only records its call, or a comment saying that a piece is a stand-in
# or the least behaviour until something is built. Before it looks at the source tree it makes sure, on
# small trees of its own, that each of its checks does fail, so a wrong path or a broken pattern cannot
# make it pass.
# usage: game_stand_ins_check.sh SOURCE_DIR
root=$1

# Prints file:line of each function body that holds nothing but COM_TRACE_CALL(...) or
# COM_TRACE_CALL_ARGS(...), on one line or over several.
trace_only_bodies() {
    find "$1" -name '*.cpp' -o -name '*.h' | sort | xargs awk '
        FNR == 1 { state = 0 }
        {
            line = $0
            if (state == 0) {
                if (line ~ /\{[ \t]*COM_TRACE_CALL(_ARGS)?\(.*\);[ \t]*\}[ \t]*$/)
                    print FILENAME ":" FNR ": a body that only records its call"
                else if (line ~ /^[ \t]*\{[ \t]*$/) {
                    state = 1
                    start = FNR
                }
                next
            }
            if (state == 1) {
                if (line ~ /^[ \t]*COM_TRACE_CALL(_ARGS)?\(/)
                    state = line ~ /;[ \t]*$/ ? 3 : 2
                else {
                    state = line ~ /^[ \t]*\{[ \t]*$/ ? 1 : 0
                    start = FNR
                }
                next
            }
            if (state == 2) {
                if (line ~ /;[ \t]*$/)
                    state = 3
                next
            }
            if (line ~ /^[ \t]*\}[ \t]*$/)
                print FILENAME ":" start ": a body that only records its call"
            state = line ~ /^[ \t]*\{[ \t]*$/ ? 1 : 0
            start = FNR
        }'
}

# Prints file:line of each run of // comment lines that, read as one text, says something is a stand-in
# or the least behaviour until a thing is built, or that something is not built yet.
stand_in_comments() {
    find "$1" -name '*.cpp' -o -name '*.h' | sort | xargs awk '
        function flush() {
            if (text != "") {
                t = tolower(text)
                if (t ~ /(stand-in|stand in|least behaviou?r|least record|placeholder)[^.]*until/ ||
                    t ~ /until[^.;]* (is|are|gets|get|has been|have been|be) built/ ||
                    t ~ /(not|n.t) built yet|not yet built|as (it|they|those|that) (is|are) built/)
                    print file ":" start ":" text
            }
            text = ""
        }
        FNR == 1 { flush(); file = FILENAME }
        {
            at = index($0, "//")
            if (at > 0) {
                if (text == "")
                    start = FNR
                text = text " " substr($0, at + 2)
            } else
                flush()
        }
        END { flush() }'
}

# Prints what is wrong under the tree at $1/src; exits 1 when anything is.
check() {
    if [ ! -d "$1/src" ]; then
        echo "no folder $1/src"
        return 1
    fi
    found=0
    stand_ins=$(find "$1/src" -name '*_placeholder.cpp' | sort)
    if [ -n "$stand_ins" ]; then
        printf 'stand-in: %s\n' $stand_ins
        found=1
    fi
    unavailable=$(grep -rniE "builtin.*is not available|is not available.*builtin" "$1/src")
    if [ -n "$unavailable" ]; then
        printf 'a builtin that is not available: %s\n' "$unavailable"
        found=1
    fi
    traced=$(trace_only_bodies "$1/src")
    if [ -n "$traced" ]; then
        printf '%s\n' "$traced"
        found=1
    fi
    comments=$(stand_in_comments "$1/src")
    if [ -n "$comments" ]; then
        printf 'a stand-in comment: %s\n' "$comments"
        found=1
    fi
    return $found
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/clean/src/render" "$work/clean/host/gx"
cat >"$work/clean/src/render/r_thing.cpp" <<'EOF'
// A piece that is whole: it records its call beside its work, and its comments give reasons.
void R_Thing(int* out)
{
    COM_TRACE_CALL();
    *out = 1;
}

// Does nothing on this platform.
void R_Other() {}
EOF
# The console's stand-ins are not the game's.
printf '// The least behaviour until the console exists.\nvoid GXThing()\n{\n    COM_TRACE_CALL();\n}\n' \
    >"$work/clean/host/gx/gx_thing_placeholder.cpp"
for case in stand_in unavailable trace_only trace_only_args trace_only_line comment comment_split; do
    cp -r "$work/clean" "$work/$case"
done
echo '// the least behaviour' >"$work/stand_in/src/render/r_thing_placeholder.cpp"
echo 'snprintf(text, sizeof(text), "builtin '"'"'%s'"'"' is not available", name);' \
    >"$work/unavailable/src/render/r_builtin.cpp"
printf 'void R_Traced()\n{\n    COM_TRACE_CALL();\n}\n' >"$work/trace_only/src/render/r_traced.cpp"
printf 'void R_Traced(int a, int b)\n{\n    COM_TRACE_CALL_ARGS("%%d %%d",\n                        a, b);\n}\n' \
    >"$work/trace_only_args/src/render/r_traced.cpp"
printf 'void R_Traced() { COM_TRACE_CALL(); }\n' >"$work/trace_only_line/src/render/r_traced.cpp"
printf '// Steps with the least behaviour until they are built.\nvoid R_Step() {}\n' \
    >"$work/comment/src/render/r_step.cpp"
printf 'int x; // The entry points, with the least behaviour until the\n// renderer is built.\n' \
    >"$work/comment_split/src/render/r_step.h"
if ! check "$work/clean" >/dev/null; then
    echo "the check fails a clean tree:"
    check "$work/clean"
    exit 1
fi
for case in stand_in unavailable trace_only trace_only_args trace_only_line comment comment_split; do
    if check "$work/$case" >/dev/null; then
        echo "the check passes a tree with a $case"
        exit 1
    fi
done
if check "$work/missing" >/dev/null; then
    echo "the check passes a tree without src/"
    exit 1
fi

check "$root"
