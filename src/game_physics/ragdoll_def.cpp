// The two ragdoll definitions: the console commands that "ragdoll.cfg" runs to fill them, their binding
// to canonical bone names, and the ragdoll variables.
#include "game_physics/ragdoll.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>

// Turns config lines into two ragdoll definitions and resolves their bone names to string ids. A
// command picks its definition by its first argument, checks the line, fills the slot just past
// the end of a list and raises that list's count last, so a refused line adds no entry. Order in
// the config matters: bones come before the joints, pins and self pairs that index them, and
// joints before their limits. Binding happens later, when a ragdoll is wanted, and can be retried
// until the names exist. Changes to bones, joints, limits or self pairs send active bodies back to
// wait for their animated object.
RagdollDef ragdollDefs[RAGDOLL_MAX_DEFS];

// These pointers are null until Ragdoll_RegisterDvars has run, so registration has to come before
// code that reads their values.
const dvar_s* ragdoll_enable;
const dvar_s* ragdoll_debug;
const dvar_s* ragdoll_fps;
const dvar_s* ragdoll_max_life;
const dvar_s* ragdoll_max_simulating;
const dvar_s* ragdoll_explode_force;
const dvar_s* ragdoll_explode_upbias;
const dvar_s* ragdoll_bullet_force;
const dvar_s* ragdoll_bullet_upbias;
const dvar_s* ragdoll_baselerp_time;
const dvar_s* ragdoll_jointlerp_time;
const dvar_s* ragdoll_rotvel_scale;
const dvar_s* ragdoll_jitter_scale;
const dvar_s* ragdoll_self_collision_scale;
const dvar_s* ragdoll_dump_anims;

namespace
{
// A typed mass of 2 is stored as 0.002.
constexpr float RAGDOLL_MASS_SCALE = 0.001f;
// Compared with the scaled mass: a typed 0.0005 becomes 0.0000005 and the bone is refused.
constexpr float RAGDOLL_MIN_MASS = 0.000001f;
constexpr float RAGDOLL_DEG_TO_RAD = 0.017453292f;
constexpr float RAGDOLL_PI = 3.14159265f;
// The same range as ragdoll_baselerp_time, so a typed time and the default obey the same bounds.
// The lower bound also keeps typed times away from 0, which marks a pinned bone.
constexpr int RAGDOLL_LERP_TIME_MIN = 100;
constexpr int RAGDOLL_LERP_TIME_MAX = 6000;

// Config numbers read as the C library's conversions read them (malformed text is 0), with the "C"
// locale's decimal point whatever locale the process runs in, so a config means the same everywhere.
int Ragdoll_ArgInt(int arg)
{
    // Reading stops at the first character that is not part of a whole number, so "12.7" gives 12
    // and "abc" gives 0.
    return std::atoi(Cmd_Argv(arg));
}

float Ragdoll_ArgFloat(int arg)
{
    // Created on the first call and kept for the life of the process. If creation fails, the
    // fallback below reads with the process locale, where a comma locale would read "0.5" as 0.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const char* text = Cmd_Argv(arg);
    if (!cLocale)
        return static_cast<float>(std::atof(text));
    return static_cast<float>(strtod_l(text, nullptr, cLocale));
}

// The definition a command names, or null for an index other than 0 or 1 (negatives included) or a line
// shorter than the command's minimum; both are ignored without a word.
RagdollDef* Ragdoll_CommandDef(int minTokens)
{
    if (Cmd_Argc() < minTokens)
        return nullptr;
    // The unsigned cast lets one comparison refuse both ends: -1 becomes a huge value, well past
    // 1. Text that is not a number reads as 0 and so selects definition 0.
    const unsigned int def = static_cast<unsigned int>(Ragdoll_ArgInt(1));
    if (def >= static_cast<unsigned int>(RAGDOLL_MAX_DEFS))
        return nullptr;
    return &ragdollDefs[def];
}

int Ragdoll_CommandDefIndex(const RagdollDef* def)
{
    // Recovers the index from the pointer; def must point into ragdollDefs.
    return static_cast<int>(def - ragdollDefs);
}

void Ragdoll_CopyBoneName(char* dest, const char* name)
{
    I_strncpyz(dest, name, RAGDOLL_BONE_NAME_LEN);
}

// One accepted spelling of a shape. The prefix is compared without regard to case, so "Capsule"
// and "cap" both select the capsule, and a token starting with "n" means no shape.
struct GeomKeyword
{
    const char* prefix;
    PhysicsGeomType type;
};
// Matched as prefixes in this order: "brushmodel" must be tried before "brush".
const GeomKeyword kGeomKeywords[] = {
    {"n", PHYS_GEOM_NONE},      {"box", PHYS_GEOM_BOX},      {"brushmodel", PHYS_GEOM_BRUSHMODEL},
    {"brush", PHYS_GEOM_BRUSH}, {"cyl", PHYS_GEOM_CYLINDER}, {"cap", PHYS_GEOM_CAPSULE},
};
// Catches a shape type added to the enum without a keyword here, or the reverse.
static_assert(std::size(kGeomKeywords) == PHYS_GEOM_COUNT);

bool Ragdoll_ParseGeomType(const char* token, PhysicsGeomType* type)
{
    for (const GeomKeyword& keyword : kGeomKeywords)
    {
        // The compared length is that of the prefix, so further letters in the token are ignored.
        // That is why a "brush" entry placed first would also take "brushmodel".
        if (!I_strnicmp(token, keyword.prefix, static_cast<int>(std::strlen(keyword.prefix))))
        {
            *type = keyword.type;
            return true;
        }
    }
    return false;
}

// The position in this list is the JointType value: "hinge" at index 1 becomes
// RAGDOLL_JOINT_HINGE. Reordering one without the other would change what configs mean.
const char* const kJointTypeNames[] = {"none", "hinge", "swivel"};

bool Ragdoll_ParseJointType(const char* token, JointType* type)
{
    for (int i = 0; i < static_cast<int>(std::size(kJointTypeNames)); ++i)
    {
        // Compares whole words, unlike the shape keywords, so "hinged" is refused.
        if (!I_stricmp(token, kJointTypeNames[i]))
        {
            *type = static_cast<JointType>(i);
            return true;
        }
    }
    return false;
}

// An axis letter and its unit vector; "n" gives the zero vector, meaning no direction.
struct AxisKeyword
{
    const char* name;
    float axis[3];
};
const AxisKeyword kAxisKeywords[] = {
    {"x", {1.0f, 0.0f, 0.0f}},
    {"y", {0.0f, 1.0f, 0.0f}},
    {"z", {0.0f, 0.0f, 1.0f}},
    {"n", {0.0f, 0.0f, 0.0f}},
};

bool Ragdoll_ParseAxis(const char* token, float* axis)
{
    // A leading minus reverses the axis: "-y" gives (0, -1, 0).
    const bool negate = token[0] == '-';
    const char* name = negate ? token + 1 : token;
    for (const AxisKeyword& keyword : kAxisKeywords)
    {
        if (I_stricmp(name, keyword.name))
            continue;
        for (int i = 0; i < 3; ++i)
            axis[i] = negate ? -keyword.axis[i] : keyword.axis[i];
        // The output is written only on a match, so an unknown axis leaves the caller's vector as
        // it was.
        return true;
    }
    return false;
}

float Ragdoll_DegreesToClampedRadians(float degrees)
{
    // Angles beyond a half turn are cut off, not wrapped: 90 becomes about 1.571, while 270 would
    // be 4.712 and becomes 3.14159.
    return std::clamp(degrees * RAGDOLL_DEG_TO_RAD, -RAGDOLL_PI, RAGDOLL_PI);
}

void Ragdoll_Clear_f()
{
    RagdollDef* def = Ragdoll_CommandDef(2);
    if (!def)
        return;
    // Zeroing also clears the bound mark, so new names get resolved, and the limit counts inside
    // the joint slots, which Ragdoll_Joint_f relies on finding at 0.
    std::memset(def, 0, sizeof(*def));
    Ragdoll_ResetBodiesUsingDef(Ragdoll_CommandDefIndex(def));
}

void Ragdoll_Bone_f()
{
    // The twelve tokens are the command, definition, start bone, end bone, radius, percent, mass,
    // friction, parent, mirror, shape and buoyancy. Longer lines pass, with the extra tokens
    // ignored.
    RagdollDef* def = Ragdoll_CommandDef(12);
    if (!def)
        return;
    if (def->numBones >= RAGDOLL_MAX_BONES)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll bones, max %d\n", RAGDOLL_MAX_BONES);
        return;
    }
    // A refused line leaves this slot half written; the next accepted one overwrites it.
    BoneDef* bone = &def->boneDefs[def->numBones];
    for (int i = 0; i < 2; ++i)
    {
        Ragdoll_CopyBoneName(bone->animBoneTextNames[i], Cmd_Argv(2 + i));
        // Ids stay 0 until Ragdoll_BindDef looks up the copied text, so a config can name bones
        // that the string table does not hold yet.
        bone->animBoneNames[i] = 0;
    }
    bone->radius = Ragdoll_ArgFloat(4);
    bone->percent = Ragdoll_ArgFloat(5);
    // Scaled before the check near the end, which tests the stored value and is phrased so that a
    // mass that is not a number fails it too.
    bone->mass = Ragdoll_ArgFloat(6) * RAGDOLL_MASS_SCALE;
    bone->friction = Ragdoll_ArgFloat(7);
    const int parent = Ragdoll_ArgInt(8);
    // A parent must already be accepted: bone 3 may name 0, 1, 2 or -1. The first bone can only
    // use -1, so bone 0 is always a root, and going through the bones in index order meets parents
    // before their children.
    if (parent != -1 && (parent < 0 || parent >= def->numBones))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Child bones must come after parent bones: %d\n", parent);
        return;
    }
    bone->parentBone = parent;
    bone->mirror = Ragdoll_ArgInt(9) != 0;
    if (!Ragdoll_ParseGeomType(Cmd_Argv(10), &bone->geomType))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone geom type %s\n", Cmd_Argv(10));
        return;
    }
    bone->buoyancy = Ragdoll_ArgFloat(11);
    // The body library aborts on a mass that is not positive; a bone this light never reaches it.
    if (!(std::fabs(bone->mass) >= RAGDOLL_MIN_MASS))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bone %d validation failed\n", def->numBones);
        return;
    }
    // Raising the count is what makes the slot part of the definition, so it waits until the
    // checks have passed.
    ++def->numBones;
    // Bodies already past the wait were set up from the shorter list and have to start over from
    // the wait.
    Ragdoll_ResetBodiesUsingDef(Ragdoll_CommandDefIndex(def));
}

// Shared by the two commands that fill the base-lerp list, so pinned and blending bones count
// towards the same limit of 9.
bool Ragdoll_BaseLerpBoneRoom(const RagdollDef* def)
{
    if (def->numBaseLerpBones < RAGDOLL_MAX_BASELERP_BONES)
        return true;
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many base pose lerping bones, max %d\n",
               RAGDOLL_MAX_BASELERP_BONES);
    return false;
}

void Ragdoll_BaseLerpBone_f()
{
    RagdollDef* def = Ragdoll_CommandDef(3);
    if (!def || !Ragdoll_BaseLerpBoneRoom(def))
        return;
    BaseLerpBoneDef* bone = &def->baseLerpBoneDefs[def->numBaseLerpBones];
    Ragdoll_CopyBoneName(bone->animBoneTextName, Cmd_Argv(2));
    bone->animBoneName = 0;
    // A typed time is clamped, so 50 becomes 100 and 0 does too, which means this command cannot
    // make a pinned bone. Without one, the variable's present value is copied, and later changes
    // to the variable do not reach this bone.
    if (Cmd_Argc() > 3)
        bone->lerpTime = std::clamp(Ragdoll_ArgInt(3), RAGDOLL_LERP_TIME_MIN, RAGDOLL_LERP_TIME_MAX);
    else
        bone->lerpTime = ragdoll_baselerp_time->current.integer;
    // Not checked here: binding refuses a parent that is not a bone definition.
    bone->parentBoneIndex = Cmd_Argc() > 4 ? static_cast<unsigned int>(Ragdoll_ArgInt(4)) : 0u;
    ++def->numBaseLerpBones;
}

void Ragdoll_PinBone_f()
{
    RagdollDef* def = Ragdoll_CommandDef(3);
    if (!def || !Ragdoll_BaseLerpBoneRoom(def))
        return;
    const char* name = Cmd_Argv(2);
    // The name is looked up at once, so a pin needs its bone name in the string table when the
    // config runs; a base-lerp line puts that off until binding.
    const unsigned int id = SL_FindString(name, SCRIPTINSTANCE_SERVER);
    if (!id)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Couldn't find pinned bone named %s\n", name);
        return;
    }
    const int parent = Ragdoll_ArgInt(3);
    // The unsigned comparison refuses negative numbers as well, and with no bones defined it
    // refuses everything, so pins must follow the bones. An index of 0 passes, but binding treats
    // 0 as not given and searches for the followed bone by its end name.
    if (static_cast<unsigned int>(parent) >= static_cast<unsigned int>(def->numBones))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Pinned bone has invalid parent index %d\n", parent);
        return;
    }
    BaseLerpBoneDef* bone = &def->baseLerpBoneDefs[def->numBaseLerpBones];
    Ragdoll_CopyBoneName(bone->animBoneTextName, name);
    bone->animBoneName = id;
    bone->parentBoneIndex = static_cast<unsigned int>(parent);
    // Time 0 is the mark of a pinned bone, which sits at its base pose from the start.
    bone->lerpTime = 0;
    ++def->numBaseLerpBones;
}

void Ragdoll_Joint_f()
{
    RagdollDef* def = Ragdoll_CommandDef(4);
    if (!def)
        return;
    if (def->numJoints >= RAGDOLL_MAX_JOINTS)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll joints, max %d\n", RAGDOLL_MAX_JOINTS);
        return;
    }
    const uint8_t bone = static_cast<uint8_t>(Ragdoll_ArgInt(2));
    if (bone >= def->numBones)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced nonexistent bone\n");
        return;
    }
    // Bone 0 is accepted only with parent -1, so it has nothing to be joined to.
    if (bone == 0)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced bone with no parent (0)\n");
        return;
    }
    // Parsed into a local so that the joint slot is first written once the line has passed its
    // checks.
    JointType type;
    if (!Ragdoll_ParseJointType(Cmd_Argv(3), &type))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown joint type %s\n", Cmd_Argv(3));
        return;
    }
    // The limit list is left as it is: empty after a clear, and filled only by "ragdoll_limit".
    JointDef* joint = &def->jointDefs[def->numJoints];
    joint->bone = bone;
    joint->type = type;
    ++def->numJoints;
    // Active bodies hold joints made from the old list, so they go back through the wait.
    Ragdoll_ResetBodiesUsingDef(Ragdoll_CommandDefIndex(def));
}

// A limit goes on an existing joint, so a full joint list is no reason to refuse one: a definition with
// all its joints may still limit the last of them.
void Ragdoll_Limit_f()
{
    RagdollDef* def = Ragdoll_CommandDef(7);
    if (!def)
        return;
    // Joints are numbered in the order their lines were accepted, from 0; a refused joint line
    // uses up no number.
    const int jointIndex = Ragdoll_ArgInt(2);
    if (jointIndex < 0 || jointIndex >= def->numJoints)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Angular limit added to nonexistent joint %d\n", jointIndex);
        return;
    }
    JointDef* joint = &def->jointDefs[jointIndex];
    if (joint->numLimitAxes >= RAGDOLL_MAX_LIMIT_AXES)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many limit axes for joint %d, max %d\n", jointIndex,
                   RAGDOLL_MAX_LIMIT_AXES);
        return;
    }
    // The next free axis of this joint. The count rises only after axis, friction and both angles
    // are stored, so an unknown axis leaves the number of limits unchanged.
    const int n = joint->numLimitAxes;
    if (!Ragdoll_ParseAxis(Cmd_Argv(3), joint->limitAxes[n]))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone axis %s\n", Cmd_Argv(3));
        return;
    }
    joint->axisFriction[n] = Ragdoll_ArgFloat(4);
    // Typed in degrees and stored in radians: a range of -45 to 45 becomes about -0.785 to 0.785.
    joint->minAngles[n] = Ragdoll_DegreesToClampedRadians(Ragdoll_ArgFloat(5));
    joint->maxAngles[n] = Ragdoll_DegreesToClampedRadians(Ragdoll_ArgFloat(6));
    ++joint->numLimitAxes;
    Ragdoll_ResetBodiesUsingDef(Ragdoll_CommandDefIndex(def));
}

void Ragdoll_SelfPair_f()
{
    RagdollDef* def = Ragdoll_CommandDef(4);
    if (!def)
        return;
    if (def->numSelfPairs >= RAGDOLL_MAX_SELF_PAIRS)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll self collision pairs, max %d\n",
                   RAGDOLL_MAX_SELF_PAIRS);
        return;
    }
    // Both indices are checked in a local array before the list is touched, so a bad second bone
    // leaves no half-filled pair.
    uint8_t bones[2];
    for (int i = 0; i < 2; ++i)
    {
        bones[i] = static_cast<uint8_t>(Ragdoll_ArgInt(2 + i));
        if (bones[i] >= def->numBones)
        {
            Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bad self collision pair bone %d\n", bones[i]);
            return;
        }
    }
    SelfPairDef* pair = &def->selfPairDefs[def->numSelfPairs];
    pair->bones[0] = bones[0];
    pair->bones[1] = bones[1];
    ++def->numSelfPairs;
    Ragdoll_ResetBodiesUsingDef(Ragdoll_CommandDefIndex(def));
}

// Ties a console command's name to its handler. Adding a row is enough to register a command,
// since the record array and the registration loop take their size from the table.
struct RagdollCommand
{
    const char* name;
    void (*function)();
};
const RagdollCommand kRagdollCommands[] = {
    {"ragdoll_clear", Ragdoll_Clear_f},
    {"ragdoll_bone", Ragdoll_Bone_f},
    {"ragdoll_baselerp_bone", Ragdoll_BaseLerpBone_f},
    {"ragdoll_pin_bone", Ragdoll_PinBone_f},
    {"ragdoll_joint", Ragdoll_Joint_f},
    {"ragdoll_limit", Ragdoll_Limit_f},
    {"ragdoll_selfpair", Ragdoll_SelfPair_f},
};
// One record per table row, matched by index. Registration passes their addresses on, so they have
// static storage and outlive the call.
cmd_function_s s_ragdollCommandRecords[std::size(kRagdollCommands)];

// A bone name's canonical id; "none" (any case) is no bone, id 0. False for a name the server's string
// table does not hold (nothing is created).
bool Ragdoll_BindName(const char* name, unsigned int* id, bool noneAllowed)
{
    // Base-lerp bones pass noneAllowed as false, so for them "none" is looked up like an ordinary
    // name.
    if (noneAllowed && !I_stricmp(name, "none"))
    {
        *id = 0;
        return true;
    }
    *id = SL_FindString(name, SCRIPTINSTANCE_SERVER);
    // Id 0 doubles as the not-found answer, so a failed lookup leaves 0 in the output.
    return *id != 0;
}
} // namespace

bool Ragdoll_ValidateDef(int def)
{
    // The index is not checked, so the caller must pass 0 or 1.
    return ragdollDefs[def].numBones > 0;
}

bool Ragdoll_BindDef(int defIndex)
{
    if (!Ragdoll_ValidateDef(defIndex))
        return false;
    RagdollDef* def = &ragdollDefs[defIndex];
    // Later calls stop here, so the lookups run once until a clear or Ragdoll_Init resets the
    // mark.
    if (def->bound)
        return true;
    // Bones are resolved before the base-lerp bones because the parent search below compares their
    // end ids. A failure part way returns with bound still false, and the next call starts the
    // lookups again from the first bone.
    for (int i = 0; i < def->numBones; ++i)
    {
        BoneDef* bone = &def->boneDefs[i];
        for (int end = 0; end < 2; ++end)
            if (!Ragdoll_BindName(bone->animBoneTextNames[end], &bone->animBoneNames[end], true))
                return false;
    }
    for (int i = 0; i < def->numBaseLerpBones; ++i)
    {
        BaseLerpBoneDef* lerp = &def->baseLerpBoneDefs[i];
        if (!Ragdoll_BindName(lerp->animBoneTextName, &lerp->animBoneName, false))
            return false;
        // No parent was given, so the bone follows the first definition that ends at the same
        // skeleton bone: if definition 2 has that end bone, the parent becomes 2.
        if (lerp->parentBoneIndex == 0)
        {
            int parent = 0;
            // Ends typed as "none" hold id 0 and cannot match, since the follower's id is known to
            // be nonzero by now.
            while (parent < def->numBones && def->boneDefs[parent].animBoneNames[1] != lerp->animBoneName)
                ++parent;
            // The search ran off the list: no definition ends at this bone, so there is nothing to
            // follow.
            if (parent == def->numBones)
                return false;
            lerp->parentBoneIndex = static_cast<unsigned int>(parent);
        }
        else if (lerp->parentBoneIndex >= static_cast<unsigned int>(def->numBones))
        {
            return false;
        }
    }
    // Set only after each name and parent has been resolved, so a bound definition has no
    // unresolved entries from this pass.
    def->bound = true;
    return true;
}

void Ragdoll_RegisterCommands()
{
    for (size_t i = 0; i < std::size(kRagdollCommands); ++i)
        Cmd_AddCommandInternal(kRagdollCommands[i].name, kRagdollCommands[i].function,
                               &s_ragdollCommandRecords[i]);
}

void Ragdoll_RegisterDvars()
{
    // ragdoll_debug, ragdoll_fps, ragdoll_bullet_upbias, ragdoll_jitter_scale,
    // ragdoll_self_collision_scale and ragdoll_dump_anims are visible at the console but nothing reads
    // them.
    constexpr int INT_MAX_VALUE = 2147483647;
    ragdoll_enable = Dvar_RegisterBool("ragdoll_enable", true, 0, "Turn on ragdoll death animations");
    ragdoll_debug = Dvar_RegisterInt("ragdoll_debug", 0, 0, INT_MAX_VALUE, DVAR_CHEAT,
                                     "Draw ragdoll debug info (bitflags)");
    ragdoll_fps = Dvar_RegisterInt("ragdoll_fps", 20, 0, 100, DVAR_CHEAT, "Ragdoll update frames per second");
    ragdoll_max_life = Dvar_RegisterInt("ragdoll_max_life", 9000, 0, INT_MAX_VALUE, DVAR_CHEAT,
                                        "Max lifetime of a ragdoll system in msec");
    // The upper bound is the pool size, so the limit cannot be set above the number of bodies that
    // exist.
    ragdoll_max_simulating = Dvar_RegisterInt("ragdoll_max_simulating", 16, 0, RAGDOLL_MAX_BODIES, 0,
                                              "Max number of simultaneous active ragdolls");
    ragdoll_explode_force = Dvar_RegisterFloat("ragdoll_explode_force", 18000.0f, 0.0f, 60000.0f, DVAR_CHEAT,
                                               "Explosive force applied to ragdolls");
    ragdoll_explode_upbias = Dvar_RegisterFloat("ragdoll_explode_upbias", 0.8f, 0.0f, 2.0f, DVAR_CHEAT,
                                                "Upwards bias applied to ragdoll explosion effects");
    ragdoll_bullet_force = Dvar_RegisterFloat("ragdoll_bullet_force", 500.0f, 0.0f, 10000.0f, DVAR_CHEAT,
                                              "Bullet force applied to ragdolls");
    ragdoll_bullet_upbias = Dvar_RegisterFloat("ragdoll_bullet_upbias", 0.5f, 0.0f, 10000.0f, DVAR_CHEAT,
                                               "Upward bias applied to ragdoll bullet effects");
    // Read while the config runs, not during simulation: changing it affects base-lerp lines
    // executed afterwards.
    ragdoll_baselerp_time =
        Dvar_RegisterInt("ragdoll_baselerp_time", 1000, 100, 6000, DVAR_CHEAT,
                         "Default time ragdoll baselerp bones take to reach the base pose");
    ragdoll_jointlerp_time = Dvar_RegisterInt("ragdoll_jointlerp_time", 3000, 100, 6000, DVAR_CHEAT,
                                              "Default time taken to lerp down ragdoll joint friction");
    ragdoll_rotvel_scale = Dvar_RegisterFloat("ragdoll_rotvel_scale", 1.0f, 0.0f, 2000.0f, DVAR_CHEAT,
                                              "Ragdoll rotational velocity estimate scale");
    ragdoll_jitter_scale = Dvar_RegisterFloat("ragdoll_jitter_scale", 1.0f, 0.0f, 10.0f, DVAR_CHEAT,
                                              "Scale up or down the effect of physics jitter on ragdolls");
    ragdoll_self_collision_scale = Dvar_RegisterFloat(
        "ragdoll_self_collision_scale", 1.2f, 0.1f, 10.0f, DVAR_CHEAT,
        "Scale the size of the collision capsules used to prevent ragdoll limbs from interpenetrating");
    ragdoll_dump_anims =
        Dvar_RegisterBool("ragdoll_dump_anims", false, 0, "Dump animation data when ragdoll fails");
}
