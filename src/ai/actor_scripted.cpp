// The two states that hand the actor's body to the level script: a placed animation ("animscripted")
// running alongside the species' scripted anim script, and an anim script the level chose ("animcustom").
// Both end as soon as their anim script thread ends.
#include "ai/actor.h"

#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_senses.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "game/g_animscripted.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "script/scr_memorytree.h"

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void Actor_ReleaseNodeForAnim(actor_s* self)
{
    if (self->keepNodeDuringScriptedAnim)
        return;
    Actor_ClearKeepClaimedNode(self);
    Sentient_ClaimNode(self->sentient, nullptr);
}
} // namespace

bool Actor_ScriptedAnim_Start(actor_s* self, ai_state_t ePrevState)
{
    return true;
}

void Actor_ScriptedAnim_Finish(actor_s* self, ai_state_t eNextState)
{
    gentity_s* ent = self->ent;
    if (!ent->scripted)
        return;
    MT_Free(ent->scripted, sizeof(animscripted_s), SV);
    ent->scripted = nullptr;
}

actor_think_result_t Actor_ScriptedAnim_Think(actor_s* self)
{
    gentity_s* ent = self->ent;
    self->pszDebugInfo = "animscripted";
    Actor_ReleaseNodeForAnim(self);
    Actor_ClearPath(self);
    Actor_AnimScripted(self);
    self->pushable = false;
    if (!Actor_IsAnimScriptAlive(self))
    {
        // Another queued command may have taken the state off already; a second pop would take the
        // state beneath it.
        if (self->eSimulatedState[self->simulatedStateLevel] == AIS_SCRIPTEDANIM)
            Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    G_Animscripted_Think(ent);
    if (!ent->scripted)
    {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    Actor_SetDesiredAngles(&self->CodeOrient, ent->r.currentAngles[0], ent->r.currentAngles[1]);
    for (int i = 0; i < 3; ++i)
    {
        self->Physics.vVelocity[i] = 0.0f;
        self->Physics.vWishDelta[i] = 0.0f;
    }
    return ACTOR_THINK_DONE;
}

bool Actor_CustomAnim_Start(actor_s* self, ai_state_t ePrevState)
{
    Scr_Notify(self->ent, scr_const.begin_custom_anim, 0);
    return true;
}

actor_think_result_t Actor_CustomAnim_Think(actor_s* self)
{
    self->pszDebugInfo = "animcustom";
    Actor_ReleaseNodeForAnim(self);
    Actor_ClearPath(self);
    Actor_AnimSpecific(self, &self->AnimScriptSpecific, AI_ANIM_USE_BOTH_DELTAS, true);
    if (!Actor_IsAnimScriptAlive(self))
    {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    Actor_UpdateOriginAndAngles(self);
    return ACTOR_THINK_DONE;
}
