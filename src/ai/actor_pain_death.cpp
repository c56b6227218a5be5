// The pain and death states.
#include "ai/actor_pain_death.h"

#include "ai/actor.h"
#include "ai/actor_events.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_local.h"
#include "ai/actor_orientation.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_corpse.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "game/g_local.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"

namespace
{
// The delays are compared with differences of level.time, so they share its unit.
constexpr int PAIN_EVENT_DELAY = 500;
constexpr int DEATH_CLEANUP_DELAY = 800;
constexpr int DEATH_CONTENTS_DELAY = 500;
constexpr int CORPSE_CONTENTS = 0x4002000;
constexpr int CORPSE_ORIENT_TRANSITION = 500;

ai_substate_t CurrentSubState(const actor_s* self)
{
    return self->eSubState[self->stateLevel];
}

// The team hears of the pain once, from whichever comes first: the delay or the end of the pain.
void BroadcastPain(actor_s* self)
{
    Actor_BroadcastTeamEvent(self->sentient, AI_EV_PAIN);
    // Null marks the pain as told, which keeps Actor_Pain_Think and Actor_Pain_Finish from both
    // broadcasting it.
    self->sentient->lastAttacker = nullptr;
}

bool IsRagdoll(trType_t type)
{
    return type == TR_RAGDOLL || type == TR_RAGDOLL_GRAVITY || type == TR_RAGDOLL_INTERPOLATE;
}
} // namespace

bool Actor_InPain(actor_s* self)
{
    // Looks at the top of the state stack only; a pain state covered by another one does not
    // count.
    return self->eState[self->stateLevel] == AIS_PAIN;
}

bool Actor_Pain_Start(actor_s* self, ai_state_t ePrevState)
{
    // Starts the clock for both the broadcast delay and the earliest end of the pain.
    self->iPainTime = level.time;
    Actor_ClearPath(self);
    Actor_AnimPain(self);
    Scr_Notify(self->ent, scr_const.pain, 0);
    return true;
}

void Actor_Pain_Finish(actor_s* self, ai_state_t eNextState)
{
    // Covers a pain that ends before PAIN_EVENT_DELAY has passed, when the think function has not
    // broadcast yet.
    if (self->sentient->lastAttacker)
        BroadcastPain(self);
}

actor_think_result_t Actor_Pain_Think(actor_s* self)
{
    self->pszDebugInfo = "pain";
    // The strict comparison holds the state beyond its starting time, even if no anim script is
    // alive at that moment.
    if (level.time > self->iPainTime && !Actor_IsAnimScriptAlive(self))
    {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    // A pain begun at 10000 is broadcast by the first think at 10500 or later.
    if (self->sentient->lastAttacker && level.time - self->iPainTime >= PAIN_EVENT_DELAY)
        BroadcastPain(self);
    Actor_PreThink(self);
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    Actor_AnimPain(self);
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

bool Actor_Death_Start(actor_s* self, ai_state_t ePrevState)
{
    // The keep flag is dropped before the node itself is given up.
    Actor_ClearKeepClaimedNode(self);
    Sentient_ClaimNode(self->sentient, nullptr);
    gentity_s* ent = self->ent;
    // The corpse is laid along the ground only when nothing else controls its pose: not without
    // physics, attached to a tag, already prone or in ragdoll.
    if (self->eAnimMode != AI_ANIM_NOPHYSICS && !ent->tagInfo &&
        !BG_ActorIsProne(&self->ProneInfo, level.time) && !IsRagdoll(ent->s.lerp.pos.trType))
    {
        actor_prone_info_s& prone = self->ProneInfo;
        prone.iProneTime = level.time;
        prone.prone = true;
        prone.bCorpseOrientation = true;
        prone.iProneTrans = CORPSE_ORIENT_TRANSITION;
        prone.fBodyPitch = 0.0f;
        prone.fBodyRoll = 0.0f;
        Actor_OrientCorpseToGround(ent, 0);
    }
    // This substate means the cleanup is still due. Both places that run the cleanup check it and
    // then move on, so it happens once.
    Actor_SetSubState(self, STATE_DEATH_PRECLEANUP);
    return true;
}

actor_think_result_t Actor_Death_Think(actor_s* self)
{
    self->pszDebugInfo = "death";
    if (CurrentSubState(self) == STATE_DEATH_PRECLEANUP &&
        level.time - self->iStateTime >= DEATH_CLEANUP_DELAY)
    {
        Actor_Death_Cleanup(self);
        Actor_SetSubState(self, STATE_DEATH_POSTCLEANUP);
    }
    // A finished script counts only when it is the species' death script, so the end of an earlier
    // script does not send the actor to the body queue.
    if (self->pAnimScriptFunc == &g_animScriptTable[self->species]->death && !Actor_IsAnimScriptAlive(self))
    {
        // A death script shorter than DEATH_CLEANUP_DELAY gets here first, and the cleanup must
        // still run before the actor is handed over.
        if (CurrentSubState(self) == STATE_DEATH_PRECLEANUP)
        {
            Actor_Death_Cleanup(self);
            Actor_SetSubState(self, STATE_DEATH_POSTCLEANUP);
        }
        return ACTOR_THINK_MOVE_TO_BODY_QUEUE;
    }
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    Actor_AnimDeath(self);
    Actor_PostThink(self);
    // From this delay on, each think that gets here sets the contents again, then links the entity
    // so the world sees the new value.
    if (level.time >= self->iStateTime + DEATH_CONTENTS_DELAY)
    {
        self->ent->r.contents = CORPSE_CONTENTS;
        SV_LinkEntity(self->ent);
    }
    return ACTOR_THINK_DONE;
}

void Actor_Death_Cleanup(actor_s* self)
{
    // Sent before Sentient_Dissociate, while the sentient still takes part in play.
    Actor_BroadcastTeamEvent(self->sentient, AI_EV_DEATH);
    if (gentity_s* grenade = self->pGrenade.ent(); grenade && Actor_Grenade_InActorHands(grenade))
        Actor_Grenade_DropIfHeld(self);
    Sentient_Dissociate(self->sentient);
    Actor_ClearPath(self);
}
