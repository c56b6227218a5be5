#!/bin/bash
# Prints the global functions and data of the engine's static libraries that are defined more than once,
# and fails when there are any. A static link takes whichever object it reaches first, so a stand-in left
# beside its real definition would link silently in place of it; and a stand-in whose parameters differ
# from the real function's is another mangled symbol, which is why names are compared without their
# parameter lists. Two definitions of one name fail unless the name is an overload on purpose below, and
# even then one signature defined twice fails.
dir=${1:-build/ci}

# Names with more than one signature on purpose, each with its reason.
intended_overloads='
Actor_FindPathToNode            with and without the flag that ignores bad places
BG_CanPlayerHaveWeapon_Buddy    of a weapon index and of a weapon definition
broad_phase_process_object_environment_collision  every segment of the object list in turns, or one
cCurve::AddNode                 a node at the next time, or at a given time
cCurveManager::AddNodeToCurve   the same two forms on a curve of the manager
CG_DestructibleDamage           a hit on a model part of a client destructible, or the new health of one piece
CG_DrawWaterTrail               the frame pass, one entity, and one trail point
CheckedFileHeader::Init         a header over a body of some size, or over the header alone
create_gjk_geom                 the geometry of a server entity, a client entity, a model or a dynamic entity
DestructibleDamage              the damage an entity takes, and the damage of one of its pieces
DynEntSv_PointTrace             every server prop along a segment, or one prop
DynEnt_GetClientEntity          the client record of a prop by absolute id, or by id and draw type
DynEnt_GetClientPose            the client pose of a prop by absolute id, or by id and draw type
DynEnt_GetEntityDef             the definition of a prop by absolute id, or by id and draw type
DObjGetModelBoneIndex           a bone of a model named, or of a model by its index
FerroxVehicle::damage           a hit that the server pain or death handler passes on, or a piece at a damage stage
FerroxVehicle::init             the server set-up of the vehicle entity, or the client set-up of its entity
FX_DelRefToEffect               a reference the system holds, or the one the holder of a unique handle gives up
FX_PriorityCompare              of two definitions, or of the definitions of two effects
FX_SpawnBoltedEffect            bolted at the bone with or without an origin and axes of its own
G_SafeDObjFree                  the object of an entity, or of a handle and a local client
G_SetupDestructible             by the entity alone, or with the destructible named
get_gjk_geom_count              the members of the shape of a dynamic entity, or of a client entity
GScr_LoadScriptAndLabel         a label checked for existence, or one taken from a function table
make_rotate                     a rotation from its cosine and sine, or from a rate over a time
Path_ConnectPath                to a node by number, or through one of its links
Path_DisconnectPath             a link alone, or a link an entity blocks
Path_RemoveBadPlace             by the bad place name, or by its slot
phys_sys::destroy               one per kind of body and constraint the physics world keeps
R_RegisterSkyboxModel           the skybox model the loaded world names, or one named by the caller
Scr_AllocVector                 a vector of zeros, or of given components
Scr_Error                       of the server instance, or of a named one
Scr_ExecEntThread               a thread on a server entity, and one on a client entity
Scr_GetEntryUsage               of a variable entry, or of a type and value
SND_UpdateWater                 the loop fades of a frame, and the water sounds of one entity
static_colgeom_visitor_t::visit one visit per kind of collision geometry
UniqueHandleToEffect            a unique handle alone, or one resolved for a local client
VEH_GetSeatOccupantEntNum       of a vehicle record, or of a vehicle entity (an object error when it is none)
VEH_GetSeatOccupantEntity       the same two forms, giving the occupant entity
vrxSelectTex                    a stage channel in the library numbering, or in the console library numbering
Wii_NunchukAimingActive         for a local client, or for a player state
XModelGetStaticBounds           the bounds as the model lies, or turned by axes
'

if ! find "$dir/src" -name '*.a' 2>/dev/null | grep -q .; then
    echo "duplicate_symbols.sh: no static libraries below $dir/src" >&2
    exit 2
fi

# nm -A prints "archive:object:address kind name"; mangled names hold no spaces, so the name is the last
# field. Demangled afterwards, one line is "archive:object<TAB>name(parameters)".
found=$(find "$dir/src" -name '*.a' | sort | while read -r lib; do
    nm -A --defined-only -g "$lib" 2>/dev/null |
        awk '$(NF-1) ~ /^[TDBR]$/ && $NF !~ /^__odr_asan/ { sub(/:[0-9a-fA-F]+$/, "", $1); print $1 "\t" $NF }'
done | c++filt | sort -u | awk -F'\t' -v intended="$intended_overloads" '
# The name without its parameter list and the qualifiers after it: "ns::f(int) const" gives "ns::f".
function bare(s,    i, c, depth) {
    sub(/ \[clone [^]]*\]$/, "", s)
    while (sub(/ (const|volatile|&|&&)$/, "", s)) {}
    if (substr(s, length(s)) != ")") return s # data
    depth = 0
    for (i = length(s); i > 0; i--) {
        c = substr(s, i, 1)
        if (c == ")") depth++
        else if (c == "(" && --depth == 0) { s = substr(s, 1, i - 1); break }
    }
    gsub(/\[abi:[^]]*\]/, "", s) # a tag of the return type, which an overload need not carry
    return s
}
BEGIN {
    n = split(intended, line, "\n")
    for (i = 1; i <= n; i++) if (split(line[i], word, " ") > 0) overload[word[1]] = 1
}
{
    name = bare($2)
    defs[name] = defs[name] $1 "\t" $2 "\n"
    count[name]++
    if (++objects[$2] > 1) twice[name] = 1   # one signature in two objects
}
END {
    for (name in count)
        if (count[name] > 1 && (twice[name] || !(name in overload))) printf "%s", defs[name]
}' | sort -t$'\t' -k2)
if [ -n "$found" ]; then
    echo "names defined more than once:"
    echo "$found"
    exit 1
fi
