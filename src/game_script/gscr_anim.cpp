// Animation-tree methods of scripts: goal weights, blend times and rates of animations (one node, the
// only child of its parent, or the only branch under a root), clearing, times, and changing the tree.
// Every argument is checked before anything is applied: the setter runs last.
#include "game_script/gscr_anim.h"

#include "game_script/gscr_animscripted.h"
#include "game_script/gscr_entity_ref.h"

#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "bgame/bg_animation.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "script/scr_animtree.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstring>

namespace
{
// Turns script calls on an entity into changes and queries of its animation tree. The goal-weight
// methods share one path: an entry point picks a GoalCommand and two flag bits, GoalWeightCommand
// reads the arguments by position, and CallSetter picks the xanim function that applies them. A
// nonzero result becomes a script error through GScr_HandleAnimError, and zero leads to
// G_FlagAnimForUpdate. Trees are swapped through G_SetAnimTree, which ends a scripted animation
// before it drops the old tree. Other methods look up times, frames and names and push the answer
// back to the script.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float DEFAULT_WEIGHT = 1.0f;
constexpr float DEFAULT_GOAL_TIME = 0.2f; // seconds
constexpr float DEFAULT_RATE = 1.0f;
// Used twice: a goal weight no larger than this asks for no end notify, and a weight change no
// larger than this is left out of the reduced log.
constexpr float WEIGHT_EPSILON = 0.001f;
constexpr unsigned int XANIM_NOTIFY_TYPE_END = 2;
constexpr unsigned int NO_ROOT = (unsigned int)-1;

// Command flags: bit 0 complete weight (ancestors raised too), bit 1 restart.
constexpr int ANIM_COMPLETE = 1;
// The two bits together index GoalCommand::names, so the values must stay 1 and 2: restart without
// complete is 2, the LimitedRestart name.
constexpr int ANIM_RESTART = 2;

// Decides whether a root parameter follows the animation, which KnobAll alone has, and which pair
// of setters CallSetter chooses from. Plain also caps an unflagged weight at 1.
enum class Family
{
    Plain,
    Knob,
    KnobAll,
};

struct GoalCommand
{
    Family family;
    // A flagged command takes a notify name as parameter 0, which moves the other parameters up by
    // one.
    bool flagged;
    const char* countError;
    // Used for the log alone, and handed to DumpAnimCommand without a null test.
    const char* names[4]; // by flags
};

const GoalCommand SET_ANIM = {Family::Plain,
                              false,
                              "too many parameters",
                              {"SetAnimLimited", "SetAnim", "SetAnimLimitedRestart", "SetAnimRestart"}};
const GoalCommand SET_ANIM_KNOB = {
    Family::Knob,
    false,
    "too many parameters",
    {"SetAnimKnobLimited", "SetAnimKnob", "SetAnimKnobLimitedRestart", "SetAnimKnobRestart"}};
const GoalCommand SET_ANIM_KNOB_ALL = {
    Family::KnobAll,
    false,
    "incorrect number of parameters",
    {"SetAnimKnobAllLimited", "SetAnimKnobAll", "SetAnimKnobAllLimitedRestart", "SetAnimKnobAllRestart"}};
const GoalCommand SET_FLAGGED_ANIM = {
    Family::Plain,
    true,
    "incorrect number of parameters",
    {"SetFlaggedAnimLimited", "SetFlaggedAnim", "SetFlaggedAnimLimitedRestart", "SetFlaggedAnimRestart"}};
const GoalCommand SET_FLAGGED_ANIM_KNOB = {Family::Knob,
                                           true,
                                           "too many parameters",
                                           {"SetFlaggedAnimKnobLimited", "SetFlaggedAnimKnob",
                                            "SetFlaggedAnimKnobLimitedRestart", "SetFlaggedAnimKnobRestart"}};
// The null names are not reached because the single entry point on this table passes flags 1. An
// entry point with other flags needs its name filled in first.
const GoalCommand SET_FLAGGED_ANIM_KNOB_ALL = {Family::KnobAll,
                                               true,
                                               "illegal call to SetFlaggedAnimKnobAll()\n",
                                               {nullptr, "SetFlaggedAnimKnobAll", nullptr, nullptr}};
const GoalCommand SET_FLAGGED_ANIM_KNOB_ALL_RESTART = {
    Family::KnobAll,
    true,
    "illegal call to SetFlaggedAnimKnobAllRestart()\n",
    {nullptr, nullptr, nullptr, "SetFlaggedAnimKnobAllRestart"}};

bool DumpsEntity(const gentity_s* ent)
{
    return g_dumpAnimsCommands->current.integer == ent->s.number;
}

// The setters work on the DObj, not on the tree, so an entity without one is refused even when it
// has a tree.
DObj_s* GetEntDObj(const gentity_s* ent)
{
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        Scr_ObjectError("No model exists.", SV);
    return obj;
}

// Maps the family and the complete bit onto six setters. The root is passed on for KnobAll alone.
// The result is 0 on success, otherwise a code for GScr_HandleAnimError.
int CallSetter(Family family, bool complete, DObj_s* obj, unsigned int anim, unsigned int root, float weight,
               float time, float rate, unsigned int notifyName, unsigned int notifyType, bool restart)
{
    switch (family)
    {
    case Family::Plain:
        return complete ? XAnimSetCompleteGoalWeight(obj, anim, weight, time, rate, notifyName, notifyType,
                                                     restart)
                        : XAnimSetGoalWeight(obj, anim, weight, time, rate, notifyName, notifyType, restart);
    case Family::Knob:
        return complete
                   ? XAnimSetCompleteGoalWeightKnob(obj, anim, weight, time, rate, notifyName, notifyType,
                                                    restart)
                   : XAnimSetGoalWeightKnob(obj, anim, weight, time, rate, notifyName, notifyType, restart);
    case Family::KnobAll:
        return complete ? XAnimSetCompleteGoalWeightKnobAll(obj, anim, root, weight, time, rate, notifyName,
                                                            notifyType, restart)
                        : XAnimSetGoalWeightKnobAll(obj, anim, root, weight, time, rate, notifyName,
                                                    notifyType, restart);
    }
    return 0;
}

// Reads the optional numbers from the last back to the first, then checks the count, the
// animation, the root and the notify name. This order decides which error is raised first when
// several arguments are bad: a negative rate comes ahead of a negative goal time.
void GoalWeightCommand(scr_entref_t entref, const GoalCommand& cmd, int flags)
{
    gentity_s* ent = GetEntity(entref);
    XAnimTree_s* tree = GScr_GetEntAnimTree(ent);
    const unsigned int animParam = cmd.flagged ? 1 : 0;
    // Position of the weight, with goal time and rate behind it; it is also the number of required
    // parameters. SetAnim has it at 1, SetAnimKnobAll at 2 behind the root, and
    // SetFlaggedAnimKnobAll at 3 behind notify name, animation and root.
    const unsigned int weightParam = animParam + (cmd.family == Family::KnobAll ? 2 : 1);
    const unsigned int count = Scr_GetNumParam(SV);

    float weight = DEFAULT_WEIGHT, time = DEFAULT_GOAL_TIME, rate = DEFAULT_RATE;
    // The upper bound skips the reads when there are too many parameters and leaves that call to
    // the count check below. For SetAnim, 4 parameters supply a rate, 3 stop at the goal time, and
    // 5 read none of the optional values.
    if (count > weightParam + 2 && count <= weightParam + 3)
    {
        rate = Scr_GetFloat(weightParam + 2, SV);
        if (rate < 0.0f)
            Scr_ParamError(weightParam + 2, "must set nonnegative rate", SV);
    }
    if (count > weightParam + 1 && count <= weightParam + 3)
    {
        time = Scr_GetFloat(weightParam + 1, SV);
        if (time < 0.0f)
            Scr_ParamError(weightParam + 1, "must set nonnegative goal time", SV);
    }
    if (count > weightParam && count <= weightParam + 3)
    {
        weight = Scr_GetFloat(weightParam, SV);
        // A flagged weight must be above 0, since an animation without goal weight cannot be
        // flagged. Unflagged commands accept 0. A weight of 1.5 passes for SetAnimKnob but raises
        // an error for SetAnim.
        if (cmd.flagged)
        {
            if (weight <= 0.0f)
                Scr_ParamError(weightParam, "must set positive weight", SV);
        }
        else if (weight < 0.0f || (cmd.family == Family::Plain && weight > 1.0f))
        {
            Scr_ParamError(weightParam, "must set nonnegative weight", SV);
        }
    }
    if (count < weightParam || count > weightParam + 3)
        Scr_Error(cmd.countError, false);

    const scr_anim_s anim = Scr_GetAnim(animParam, tree, SV);
    unsigned int root = NO_ROOT;
    if (cmd.family == Family::KnobAll)
    {
        // Read without a tree to check against, so the match with the animation's tree is tested
        // right after.
        const scr_anim_s rootAnim = Scr_GetAnim(animParam + 1, nullptr, SV);
        if (rootAnim.tree != anim.tree)
            Scr_Error("root anim is not in the same anim tree", false);
        // Catches the animation named as its own root. A different root that is not above the
        // animation comes back from the setter as result 1.
        if (rootAnim.index == anim.index)
            Scr_Error("root anim is not an ancestor of the anim", false);
        root = rootAnim.index;
    }
    unsigned int notifyName = 0;
    if (cmd.flagged)
    {
        notifyName = Scr_GetConstString(0, SV);
        // The notify marks the end of the animation, so the animation must have a time. Parameter
        // 1 is the animation, behind the notify name.
        if (!XAnimHasTime(XAnimGetAnims(tree), anim.index))
            Scr_ParamError(1, "blended nonsynchronized animation has no concept of time", SV);
    }
    // With the spam dvar on, a command is logged when its goal is more than 0.001 away from the
    // present weight: goal 1 against weight 1 is dropped, against 0.5 it is printed. This has to
    // come before the setter, which may change what is compared.
    if (DumpsEntity(ent) && (!g_dumpAnimsReduceSpam->current.enabled ||
                             fabsf(weight - XAnimGetWeight(tree, anim.index)) > WEIGHT_EPSILON))
        DumpAnimCommand(cmd.names[flags], tree, anim.index, root, weight, time, rate);
    DObj_s* obj = GetEntDObj(ent);
    // An animation sent to weight 0 is fading out and asks for no end notify. The test is strict,
    // so 0.001 itself counts as zero.
    const unsigned int notifyType = weight > WEIGHT_EPSILON ? XANIM_NOTIFY_TYPE_END : 0;
    const int result = CallSetter(cmd.family, (flags & ANIM_COMPLETE) != 0, obj, anim.index, root, weight,
                                  time, rate, notifyName, notifyType, (flags & ANIM_RESTART) != 0);
    if (result)
        GScr_HandleAnimError(result);
    else
        G_FlagAnimForUpdate(ent);
}

// The animation set of an animation read without a tree check, refused when no loaded set holds it.
const XAnim_s* AnimsOf(unsigned int param, scr_anim_s anim)
{
    const XAnim_s* anims = Scr_GetAnims(anim.tree, SV);
    // The null test must stay first, since the size is read from the set. An index equal to the
    // size is already out of range.
    if (!anims || anim.index >= XAnimGetAnimTreeSize(anims))
        Scr_ParamError(param, "bad anim tree", SV);
    return anims;
}

// Only an entity's own tree may be replaced, not the one a player or an actor animates by.
gentity_s* EntWithOwnTree(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // When the entity has no tree, both sides are null and the call goes on, which lets a script
    // give an entity its first tree.
    if (G_GetEntAnimTree(ent) != ent->pAnimTree)
        Scr_Error(va("cannot change the animtree of classname '%s'", SL_ConvertToString(ent->classname, SV)),
                  false);
    return ent;
}
} // namespace

XAnimTree_s* GScr_GetEntAnimTree(gentity_s* ent)
{
    XAnimTree_s* tree = G_GetEntAnimTree(ent);
    if (!tree)
        Scr_Error(
            va("entity of type '%s', classname '%s', origin (%f, %f, %f) does not have an animation tree",
               G_GetEntityTypeName(ent), SL_ConvertToString(ent->classname, SV), ent->r.currentOrigin[0],
               ent->r.currentOrigin[1], ent->r.currentOrigin[2]),
            false);
    return tree;
}

void G_FlagAnimForUpdate(gentity_s* ent)
{
    if (!(ent->flags & FL_NOPHYSICS_ANIM))
        ent->flags |= FL_ANIM_UPDATE;
}

void DumpAnimCommand(const char* funcName, XAnimTree_s* tree, unsigned int animIndex, unsigned int root,
                     float weight, float time, float rate)
{
    const XAnim_s* anims = XAnimGetAnims(tree);
    const char* treeName = XAnimGetAnimTreeDebugName(anims);
    Com_Printf(CON_CHANNEL_ANIM, "%s (tree=%s anim=%s root=%s weight=%f time=%f rate=%f level time=%d)\n",
               funcName, treeName ? treeName : "", XAnimGetAnimDebugName(anims, animIndex),
               (int)root <= 0 ? "none" : XAnimGetAnimDebugName(anims, root), weight, time, rate, level.time);
}

// Zero raises nothing. Code 1 is a wrong root, and other nonzero codes are reported as a flagged
// animation without goal weight.
void GScr_HandleAnimError(int code)
{
    if (code == 1)
        Scr_Error("root anim is not an ancestor of the anim", false);
    if (code)
        Scr_Error("cannot flag anim since it has 0 effective goal weight", false);
}

// Swaps the tree in a fixed order: stop the scripted animation, install the new pointer, update
// the DObj, free the old tree. When nothing needs to change it returns early, but the scripted
// animation has ended by then.
void G_SetAnimTree(gentity_s* ent, XAnim_s* anims)
{
    // The scripted animation is blended out by its index in the current tree, so this must run
    // before the pointer changes.
    G_StopAnimScripted(ent);
    XAnimTree_s* old = ent->pAnimTree;
    if (anims)
    {
        // The set is already in use: the present tree is kept together with the weights and times
        // in it.
        if (old && XAnimGetAnims(old) == anims)
            return;
        ent->pAnimTree = Com_XAnimCreateSmallTree(anims);
    }
    else
    {
        if (!old)
            return;
        ent->pAnimTree = nullptr;
    }
    G_DObjUpdate(ent);
    // Freed once pAnimTree has left it and G_DObjUpdate has run; freed earlier, the entity could
    // still point at released memory.
    if (old)
        Com_XAnimFreeSmallTree(old);
}

// Both parameters are read whatever the count is, so the blend time has no default here, unlike
// the goal time of the setters.
void GScr_ClearAnim(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    XAnimTree_s* tree = GScr_GetEntAnimTree(ent);
    const scr_anim_s anim = Scr_GetAnim(0, tree, SV);
    const float blendTime = Scr_GetFloat(1, SV);
    if (DumpsEntity(ent))
        DumpAnimCommand("ClearAnim", tree, anim.index, NO_ROOT, 0.0f, blendTime, 1.0f);
    XAnimClearTreeGoalWeights(tree, anim.index, blendTime);
}

// clang-format off
void GScr_SetAnim(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM, 1); }
// The last argument of these entry points combines ANIM_COMPLETE and ANIM_RESTART: 0 limited, 1
// complete, 2 limited restart, 3 complete restart.
void GScr_SetAnimLimited(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM, 0); }
void GScr_SetAnimRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM, 3); }
void GScr_SetAnimLimitedRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM, 2); }
void GScr_SetAnimKnob(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB, 1); }
void GScr_SetAnimKnobLimited(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB, 0); }
void GScr_SetAnimKnobRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB, 3); }
void GScr_SetAnimKnobLimitedRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB, 2); }
void GScr_SetAnimKnobAll(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB_ALL, 1); }
void GScr_SetAnimKnobAllLimited(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB_ALL, 0); }
void GScr_SetAnimKnobAllRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB_ALL, 3); }
void GScr_SetAnimKnobAllLimitedRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_ANIM_KNOB_ALL, 2); }
void GScr_SetFlaggedAnim(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM, 1); }
void GScr_SetFlaggedAnimLimited(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM, 0); }
void GScr_SetFlaggedAnimRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM, 3); }
void GScr_SetFlaggedAnimLimitedRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM, 2); }
void GScr_SetFlaggedAnimKnob(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB, 1); }
void GScr_SetFlaggedAnimKnobLimited(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB, 0); }
void GScr_SetFlaggedAnimKnobRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB, 3); }
void GScr_SetFlaggedAnimKnobLimitedRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB, 2); }
void GScr_SetFlaggedAnimKnobAll(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB_ALL, 1); }
void GScr_SetFlaggedAnimKnobAllRestart(scr_entref_t entref) { GoalWeightCommand(entref, SET_FLAGGED_ANIM_KNOB_ALL_RESTART, 3); }
// clang-format on

void GScr_GetAnimTime(scr_entref_t entref)
{
    XAnimTree_s* tree = GScr_GetEntAnimTree(GetEntity(entref));
    const scr_anim_s anim = Scr_GetAnim(0, tree, SV);
    if (!XAnimHasTime(XAnimGetAnims(tree), anim.index))
        Scr_ParamError(0, "blended nonsynchronized animation has no concept of time", SV);
    Scr_AddFloat(XAnimGetTime(tree, anim.index), SV);
}

// Accepts an animation of another set, whose result is 0. Otherwise the frame count is multiplied
// by the time and cut to a whole number: 31 frames at time 0.5 give 15.
void GScr_GetAnimCurrFrameCount(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const scr_anim_s anim = Scr_GetAnim(0, nullptr, SV);
    const XAnim_s* anims = AnimsOf(0, anim);
    if (!XAnimIsPrimitive(anims, anim.index))
        Scr_ParamError(0, "non-primitive animation has no concept of length", SV);
    XAnimTree_s* tree = GScr_GetEntAnimTree(ent);
    // An animation of another set does not play in this tree: it stands at its start.
    const float time = XAnimGetAnims(tree) == anims ? XAnimGetTime(tree, anim.index) : 0.0f;
    Scr_AddInt((int)((float)XAnimGetFrameCount(anims, anim.index) * time), SV);
}

void GScr_GetAnimAssetType(scr_entref_t entref)
{
    XAnimTree_s* tree = GScr_GetEntAnimTree(GetEntity(entref));
    const scr_anim_s anim = Scr_GetAnim(0, tree, SV);
    Scr_AddInt(XAnimGetAssetType(tree, anim.index), SV);
}

// One parameter puts the animation back to time 0; a second gives the time, from 0 to 1 inclusive.
// The animation must be a leaf of the entity's tree.
void GScr_SetAnimTime(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    XAnimTree_s* tree = GScr_GetEntAnimTree(ent);
    const unsigned int count = Scr_GetNumParam(SV);
    float time = 0.0f;
    if (count == 2)
    {
        time = Scr_GetFloat(1, SV);
        if (time < 0.0f)
        {
            time = 0.0f;
            Scr_ParamError(1, "must be > 0", SV);
        }
        else if (time > 1.0f)
        {
            time = 1.0f;
            Scr_ParamError(1, "must be < 1", SV);
        }
    }
    else if (count != 1)
    {
        Scr_Error("too many parameters", false);
    }
    const scr_anim_s anim = Scr_GetAnim(0, tree, SV);
    const XAnim_s* anims = XAnimGetAnims(tree);
    if (!XAnimIsLeafNode(anims, anim.index))
        Scr_ParamError(0, "not a leaf animation", SV);
    // Time 1 is accepted for an animation that does not loop, while a looping one must stay below
    // it: 0.99 passes for both.
    if (time == 1.0f && XAnimIsLooped(anims, anim.index))
        Scr_Error("cannot set time 1 on looping animation", false);
    XAnimSetTime(tree, anim.index, time);
    G_FlagAnimForUpdate(ent);
}

void GScr_UseAnimTree(scr_entref_t entref)
{
    gentity_s* ent = EntWithOwnTree(entref);
    G_SetAnimTree(ent, Scr_GetAnimTree(0, SV));
}

void GScr_StopUseAnimTree(scr_entref_t entref)
{
    // The null set makes G_SetAnimTree drop the tree, or leave things as they are when there is
    // none.
    G_SetAnimTree(EntWithOwnTree(entref), nullptr);
}

void GScr_PlayerAnimScriptEvent(scr_entref_t entref)
{
    gentity_s* player = GetPlayerEntity(entref);
    const char* event = Scr_GetString(0, SV);
    player->client->ps.pm_flags |= PMF_SCRIPTED_ANIM;
    // The player state keeps a hash of the event name, not the text, so names with equal hashes
    // look alike.
    player->client->ps.scriptedAnim = (unsigned int)BG_StringHashValue(event);
}

void GScr_DumpAnims(scr_entref_t entref)
{
    SV_DObjDisplayAnim(GetEntity(entref), "");
}

// Returns an array of debug names. Sets that have no name, or no more than one entry, are left
// out, and the array may be empty.
void GScr_GetAtrLoaded()
{
    Scr_MakeArray(SV);
    const scrAnimPub_t& pub = gScrAnimPub[SV];
    // Slot 0 is skipped, as in GScr_FindAnimByName, where 0 means not found. The count is an
    // inclusive last index, and the second bound keeps the lookup inside its row.
    for (unsigned int i = 1; i <= pub.xanim_num[1] && i < SCR_ANIMTREE_ROW_SIZE; ++i)
    {
        const XAnim_s* anims = pub.xanim_lookup[1][i].anims;
        if (!anims || anims->size <= 1 || !anims->debugName || !anims->debugName[0])
            continue;
        Scr_AddString(anims->debugName, SV);
        Scr_AddArray(SV);
    }
}

// Finds a set by debug name, then an animation in it, with exact, case-sensitive comparisons.
// Success pushes the entry index and the slot as one animation value. An empty name returns with
// nothing pushed.
void GScr_FindAnimByName()
{
    const char* treeName = Scr_GetString(0, SV);
    const char* animName = Scr_GetString(1, SV);
    if (!treeName[0] || !animName[0])
        return;
    const scrAnimPub_t& pub = gScrAnimPub[SV];
    unsigned int tree = 0;
    for (unsigned int i = 1; i <= pub.xanim_num[1] && i < SCR_ANIMTREE_ROW_SIZE; ++i)
    {
        const XAnim_s* anims = pub.xanim_lookup[1][i].anims;
        if (anims && anims->debugName && !std::strcmp(anims->debugName, treeName))
        {
            tree = i;
            break;
        }
    }
    if (!tree)
        Scr_Error(va("Couldn't find animtree %s\n", treeName), false);
    const XAnim_s* anims = pub.xanim_lookup[1][tree].anims;
    for (unsigned int j = 1; j < anims->size; ++j)
    {
        // Entries that were not created are passed over before their name is asked for.
        if (anims->entries[j].bCreated && !std::strcmp(XAnimGetAnimDebugName(anims, j), animName))
        {
            Scr_AddAnim({(uint16_t)j, (uint16_t)tree}, SV);
            return;
        }
    }
    Scr_AddAnim({1, 1}, SV);
    Scr_Error(va("Couldn't find anim %s in animtree %s\n", animName, treeName), false);
}
