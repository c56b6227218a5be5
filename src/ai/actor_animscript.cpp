// The actor's animation scripts: the one place that switches the running script thread, tells it the move
// mode, ends it, chooses the stop and combat scripts from the claimed cover node, and wraps the animation
// tree's goal-weight calls so that they can be logged per actor.
#include "ai/actor.h"

#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/ai_actor.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "anim/xanim_goal.h"
#include "core/dvar.h"
#include "game/g_anim_instances.h"
#include "game/g_dvars.h"
#include "game/g_scr_entry.h"
#include "game_script/gscr_anim.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstdint>

// Chooses which animation script an actor runs and switches the script thread. The Actor_Anim
// functions pick a script, a move mode and an animation mode from the path, the close entity and
// the claimed node, then hand them to Actor_SetAnimScript. That function leaves a script that is
// already current running and otherwise ends the old thread, resets the per-script state and
// starts the new one. The callers set bUseGoalWeight afterwards, since the switch doesn't touch
// it. The goal-weight wrappers at the end only add an optional log line to the animation calls.
AnimScriptList* g_animScriptTable[MAX_AI_SPECIES];

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int PATH_END_SOON_MS = 200;
constexpr int FIXED_NODE_EXPOSED_GRACE_MS = 2000;

// Before the script set-up has pointed the table at the level's scripts there is nothing to run.
AnimScriptList* Actor_AnimScripts(const actor_s* self)
{
    // The entries of this empty list have no function, so Actor_SetAnimScript records them as
    // current but starts no thread.
    static AnimScriptList none{};
    AnimScriptList* list = g_animScriptTable[self->species];
    return list ? list : &none;
}

float HorizontalSpeedSq(const actor_s* self)
{
    const float* v = self->Physics.vVelocity;
    // The result is squared and leaves out vertical speed; compare it with the square of a limit.
    return v[0] * v[0] + v[1] * v[1];
}

bool PathEndsWithin(const actor_s* self, bool inclusive)
{
    // An end time of 0 means that no end is known. An end already past gives a negative difference
    // and so counts as soon. The inclusive flag matters only at exactly 200 ms: with an end of
    // 1200 at time 1000 it answers true, the strict form false.
    const int end = self->Path.iPathEndTime;
    if (!end)
        return false;
    return inclusive ? end - level.time <= PATH_END_SOON_MS : end - level.time < PATH_END_SOON_MS;
}

// The node the actor's cover choice is about: the claimed node, unless a fixed node is held that is not
// the goal node.
pathnode_t* Actor_AnimNode(const actor_s* self)
{
    pathnode_t* node = self->sentient->pClaimedNode;
    if (self->fixedNode && node != self->codeGoal.node)
        return nullptr;
    return node;
}

void Actor_AnimTry(actor_s* self, unsigned char moveMode, bool inclusive)
{
    AnimScriptList* list = Actor_AnimScripts(self);
    // A close entity takes precedence over the path's end, so an actor about to arrive still moves
    // away first.
    if (self->pCloseEnt.isDefined())
    {
        Actor_AnimMoveAway(self, &list->stop);
        return;
    }
    // Near the end of the path the stop or cover script already takes over, but with move mode 1,
    // not the 0 that Actor_AnimStop passes.
    if (PathEndsWithin(self, inclusive))
        Actor_SetAnimScript(self, Actor_GetStopAnim(self), 1, AI_ANIM_MOVE_CODE,
                            SCRIPT_ANIM_AI_FUNCTION_MOVE);
    else
        Actor_SetAnimScript(self, &list->move, moveMode, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    self->bUseGoalWeight = false;
}
} // namespace

void Actor_InitAnim(actor_s* self) {}

bool Actor_IsAnimScriptAlive(actor_s* self)
{
    // The handle can outlive its thread, so a non-zero handle alone doesn't prove that the script
    // still runs.
    return self->AnimScriptHandle && Scr_IsThreadAlive(self->AnimScriptHandle, SV);
}

void Actor_KillAnimScript(actor_s* self)
{
    // Cleared even when there is no thread. Otherwise a later request for the same script would
    // look like the current one and never start it.
    self->pAnimScriptFunc = nullptr;
    if (!self->AnimScriptHandle)
        return;
    // The notify goes out while the thread still exists. The handle is zeroed after the free, so a
    // second call can't free it again.
    Scr_Notify(self->ent, scr_const.killanimscript, 0);
    Scr_FreeThread(self->AnimScriptHandle, SV);
    self->AnimScriptHandle = 0;
    self->arrivalInfo.animscriptOverrideRunTo = 0;
}

void Actor_SetAnimScript(actor_s* self, scr_animscript_t* pAnimScriptFunc, unsigned char moveMode,
                         ai_animmode_t animMode, scriptAnimAIFunctionTypes_t functionType)
{
    // A request for the current script never restarts it, even when its thread has ended. This
    // lets the think functions ask for the same script every frame.
    if (pAnimScriptFunc == self->pAnimScriptFunc)
    {
        // A mode the running script has set for itself wins over the caller's.
        self->eAnimMode = self->eScriptSetAnimMode ? self->eScriptSetAnimMode : animMode;
        // Going from walk, 2, to run, 3, keeps the move script's thread and only notifies it. An
        // unchanged mode sends nothing.
        if (moveMode != self->moveMode)
        {
            self->moveMode = moveMode;
            Scr_Notify(self->ent, scr_const.movemode, 0);
        }
        return;
    }
    gentity_s* ent = self->ent;
    // Paired with Scr_IncTime at the end; the early return above lies before both, so the pair
    // stays balanced.
    Scr_DecTime(SV);
    Actor_KillAnimScript(self);
    // Runs before the resets below, so whatever these threads write to those fields doesn't carry
    // over into the new script.
    Scr_RunCurrentThreads(SV);
    Actor_ClearScriptOrient(self);
    self->bGrenadeTossValid = 0;
    self->safeToChangeScript = true;
    // The override belongs to the old script and ends with it. A caller that wants to keep it must
    // read it before this call and pass it as animMode, as Actor_AnimDeath does.
    self->eScriptSetAnimMode = AI_ANIM_UNKNOWN;
    ent->flags &= ~FL_NOPHYSICS_ANIM;
    Scr_SetStringFromCharString(&self->scriptState, "", SV);
    Scr_SetStringFromCharString(&self->stateChangeReason, "", SV);
    // The script and its modes are recorded before the thread starts, so they don't overwrite
    // anything the new thread sets.
    self->pAnimScriptFunc = pAnimScriptFunc;
    self->eAnimMode = animMode;
    self->moveMode = moveMode;
    self->pushable = true;
    Actor_ClearKeepClaimedNode(self);
    // A null script or one without a function leaves the handle at 0, and Actor_IsAnimScriptAlive
    // then answers false.
    self->AnimScriptHandle =
        pAnimScriptFunc && pAnimScriptFunc->func ? Scr_ExecEntThread(ent, pAnimScriptFunc->func, 0) : 0;
    G_XAnimUpdateEnt(ent);
    Scr_IncTime(SV);
}

void Actor_AnimStop(actor_s* self, scr_animscript_t* script)
{
    Actor_CheckCollisions(self);
    if (self->pCloseEnt.isDefined())
    {
        Actor_AnimMoveAway(self, script);
        return;
    }
    Actor_SetAnimScript(self, script, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    self->bUseGoalWeight = false;
}

void Actor_AnimMoveAway(actor_s* self, scr_animscript_t* script)
{
    // An actor that is practically standing keeps the caller's script, with move mode 1; one
    // already moving uses the move script at walk. Velocity (0.6, 0.6) gives 0.72 and counts as
    // standing, (1, 0) as moving.
    if (HorizontalSpeedSq(self) < 1.0f)
        Actor_SetAnimScript(self, script, 1, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    else
        Actor_SetAnimScript(self, &Actor_AnimScripts(self)->move, 2, AI_ANIM_MOVE_CODE,
                            SCRIPT_ANIM_AI_FUNCTION_MOVE);
    self->bUseGoalWeight = false;
}

void Actor_AnimTryWalk(actor_s* self)
{
    Actor_AnimTry(self, 2, false);
}

void Actor_AnimTryRun(actor_s* self)
{
    Actor_AnimTry(self, 3, true);
}

void Actor_AnimRun(actor_s* self, scr_animscript_t* script)
{
    // Unlike Actor_AnimTryRun, this ignores the close entity and ends on the caller's script
    // without looking for cover.
    if (PathEndsWithin(self, false))
        Actor_SetAnimScript(self, script, 1, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    else
        Actor_SetAnimScript(self, &Actor_AnimScripts(self)->move, 3, AI_ANIM_MOVE_CODE,
                            SCRIPT_ANIM_AI_FUNCTION_MOVE);
    self->bUseGoalWeight = false;
}

void Actor_AnimCombat(actor_s* self)
{
    Actor_CheckCollisions(self);
    Actor_ClearPileUp(self);
    self->bUseGoalWeight = false;
    AnimScriptList* list = Actor_AnimScripts(self);
    pathnode_t* node = Actor_AnimNode(self);
    // The start may come from a save: the grace's end is taken in 64 bits, so it cannot overflow.
    const bool graceOnFixedNode =
        self->fixedNode &&
        static_cast<int64_t>(self->exposedStartTime) + FIXED_NODE_EXPOSED_GRACE_MS >= level.time;
    if (!graceOnFixedNode)
    {
        if (node && self->species == AI_SPECIES_HUMAN && Actor_IsNearClaimedNode(self))
        {
            scr_animscript_t* attack = nullptr;
            // There are three outcomes: a script to run, success without a script, which gives up
            // the claim unless the node is fixed, and failure, which keeps the claim. The last two
            // go on to the combat script.
            if (Actor_Cover_PickAttackScript(self, node, true, &attack))
            {
                if (attack)
                {
                    Actor_SetAnimScript(self, attack, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
                    return;
                }
                if (!self->fixedNode)
                    Actor_NodeClaimRevoked(self, 5000);
            }
        }
        // Stamped only on entering the combat script. Stamping while it runs would renew the grace
        // on every call, and cover would never be tried again.
        if (self->fixedNode && self->pAnimScriptFunc != &list->combat)
            self->exposedStartTime = level.time;
    }
    const ai_animmode_t mode = self->pCloseEnt.isDefined() ? AI_ANIM_MOVE_CODE : AI_ANIM_USE_BOTH_DELTAS;
    Actor_SetAnimScript(self, &list->combat, 0, mode, SCRIPT_ANIM_AI_FUNCTION_COMBAT);
}

void Actor_AnimPain(actor_s* self)
{
    // A new pain while the pain script is current doesn't restart it.
    Actor_SetAnimScript(self, &Actor_AnimScripts(self)->pain, 0, AI_ANIM_USE_BOTH_DELTAS,
                        SCRIPT_ANIM_AI_FUNCTION_PAIN);
    self->bUseGoalWeight = false;
}

void Actor_AnimDeath(actor_s* self)
{
    // Read before the switch clears it, so a mode set by the previous script carries over into the
    // death script.
    const ai_animmode_t mode = self->eScriptSetAnimMode ? self->eScriptSetAnimMode : AI_ANIM_USE_BOTH_DELTAS;
    Actor_SetAnimScript(self, &Actor_AnimScripts(self)->death, 0, mode, SCRIPT_ANIM_AI_FUNCTION_DEATH);
    self->bUseGoalWeight = false;
}

void Actor_AnimSpecific(actor_s* self, scr_animscript_t* script, ai_animmode_t mode, bool useGoalWeight)
{
    // Carries a script-set mode over the switch in the same way as the death script.
    const ai_animmode_t wanted = self->eScriptSetAnimMode ? self->eScriptSetAnimMode : mode;
    Actor_SetAnimScript(self, script, 0, wanted, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    self->bUseGoalWeight = useGoalWeight;
}

void Actor_AnimScripted(actor_s* self)
{
    Actor_SetAnimScript(self, &Actor_AnimScripts(self)->scripted, 0, AI_ANIM_USE_BOTH_DELTAS,
                        SCRIPT_ANIM_AI_FUNCTION_OTHER);
    self->bUseGoalWeight = true;
}

scr_animscript_t* Actor_GetStopAnim(actor_s* self)
{
    AnimScriptList* list = Actor_AnimScripts(self);
    if (self->species != AI_SPECIES_HUMAN)
        return &list->stop;
    pathnode_t* node = Actor_AnimNode(self);
    if (node && Actor_IsNearClaimedNode(self))
    {
        scr_animscript_t* attack = nullptr;
        if (Actor_Cover_PickAttackScript(self, node, false, &attack))
        {
            if (attack)
                return attack;
            // Asking for the stop script can thus give up the node claim, so this is not a pure
            // query.
            if (!self->fixedNode)
                Actor_NodeClaimRevoked(self, 5000);
        }
    }
    return &list->stop;
}

// ---- goal weights --------------------------------------------------------------------------------------

namespace
{
void Actor_DumpAnim(const actor_s* self, const char* label, XAnimTree_s* tree, unsigned int animIndex,
                    float weight, float time, float rate)
{
    // The dump is off while the dvar pointer is null, and otherwise covers only the entity whose
    // number the dvar holds.
    if (g_dumpAnimsCommands && g_dumpAnimsCommands->current.integer == self->ent->s.number)
        DumpAnimCommand(label, tree, animIndex, static_cast<unsigned int>(-1), weight, time, rate);
}
} // namespace

int Actor_AnimSetGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                            float goalWeight, float goalTime, float rate, unsigned int notifyName,
                            unsigned int notifyType, int bRestart)
{
    Actor_DumpAnim(self, "Actor SetAnim", tree, animIndex, goalWeight, goalTime, rate);
    return XAnimSetGoalWeight(obj, animIndex, goalWeight, goalTime, rate, notifyName, notifyType,
                              bRestart != 0);
}

int Actor_AnimSetCompleteGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                                    float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                    unsigned int notifyType, int bRestart)
{
    // Uses the same label as the plain form, so the log doesn't tell the two apart.
    Actor_DumpAnim(self, "Actor SetAnim", tree, animIndex, goalWeight, goalTime, rate);
    return XAnimSetCompleteGoalWeight(obj, animIndex, goalWeight, goalTime, rate, notifyName, notifyType,
                                      bRestart != 0);
}

void Actor_AnimClearGoalWeight(actor_s* self, XAnimTree_s* tree, unsigned int animIndex, float blendTime)
{
    // Clearing has no weight or rate of its own; 0 and 1 only fill the log line.
    Actor_DumpAnim(self, "ClearAnim", tree, animIndex, 0.0f, blendTime, 1.0f);
    XAnimClearTreeGoalWeights(tree, animIndex, blendTime);
}

void Actor_AnimClearGoalWeightStrict(actor_s* self, XAnimTree_s* tree, unsigned int animIndex,
                                     float blendTime)
{
    Actor_DumpAnim(self, "ClearAnimStrict", tree, animIndex, 0.0f, blendTime, 1.0f);
    XAnimClearTreeGoalWeightsStrict(tree, animIndex, blendTime);
}
