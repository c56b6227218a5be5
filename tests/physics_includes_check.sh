#!/bin/sh
# The rigid-body library stands alone: its files include only their own folder's headers, the base
# library's four-float header and the standard library, and nothing in them allocates from the general
# heap (no new expression, no malloc family, no standard container, string or smart pointer). Comments are
# left out of the search. Usage: physics_includes_check.sh SRC_PHYSICS_DIR
dir=${1:?usage: physics_includes_check.sh SRC_PHYSICS_DIR}
[ -d "$dir" ] || { echo "no folder $dir"; exit 2; }
files=$(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ -n "$files" ] || { echo "no sources under $dir"; exit 2; }
status=0
for f in $files; do
    code=$(sed -e 's://.*$::' "$f")
    bad=$(printf '%s\n' "$code" | grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
          grep -vE '"physics/[^"]+"|"core/kx_float4\.h"')
    [ -z "$bad" ] || { printf '%s: includes from outside:\n%s\n' "$f" "$bad"; status=1; }
    bad=$(printf '%s\n' "$code" | grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(vector|map|set|unordered_map|unordered_set|list|forward_list|deque|queue|stack|string|memory|memory_resource|sstream|iostream|fstream|regex|any|functional)>')
    [ -z "$bad" ] || { printf '%s: includes a standard container or allocator:\n%s\n' "$f" "$bad"; status=1; }
    bad=$(printf '%s\n' "$code" | grep -nE '(^|[^:[:alnum:]_])new[[:space:]]+[[:alpha:]_]|(^|[^[:alnum:]_])(malloc|calloc|realloc|strdup|aligned_alloc|posix_memalign)[[:space:]]*\(|std::(vector|map|set|unordered_map|unordered_set|list|forward_list|deque|queue|stack|string|unique_ptr|shared_ptr|make_unique|make_shared|function|allocator)\b')
    [ -z "$bad" ] || { printf '%s: allocates from the heap:\n%s\n' "$f" "$bad"; status=1; }
done
[ $status -eq 0 ] && echo "the rigid-body library includes and allocates nothing from outside"
exit $status
