// Least behaviour of the actor behaviour states until they are built: exposed (human and dog) perceives
// and moves by the shared pre- and post-think and stays; turret and grenade response refuse to start;
// bad-place flee, cover arrival and negotiation end themselves at their first think; pain plays the
// species' pain script and ends with it; death plays the death script and hands the body to the corpse
// queue once it has ended; the generic handlers do nothing and resume.
#include "ai/actor.h"
#include "ai/actor_states.h"
#include "ai/ai_state.h"

namespace
{
actor_think_result_t Actor_EndState(actor_s* self)
{
    Actor_PopState(self);
    return ACTOR_THINK_REPEAT;
}

actor_think_result_t Actor_StayExposed(actor_s* self)
{
    Actor_PreThink(self);
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
} // namespace

bool Actor_Exposed_Start(actor_s* self, ai_state_t ePrevState)
{
    return true;
}
void Actor_Exposed_Finish(actor_s* self, ai_state_t eNextState) {}
bool Actor_Exposed_Resume(actor_s* self, ai_state_t ePrevState)
{
    return true;
}
actor_think_result_t Actor_Exposed_Think(actor_s* self)
{
    return Actor_StayExposed(self);
}
void Actor_Exposed_Touch(actor_s* self, gentity_s* pOther) {}

bool Actor_Turret_Start(actor_s* self, ai_state_t ePrevState)
{
    return false;
}
void Actor_Turret_Finish(actor_s* self, ai_state_t eNextState) {}
void Actor_Turret_Suspend(actor_s* self, ai_state_t eNextState) {}
actor_think_result_t Actor_Turret_Think(actor_s* self)
{
    return Actor_EndState(self);
}
void Actor_Turret_Touch(actor_s* self, gentity_s* pOther) {}
void Actor_Turret_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                       const float* vDir, hitLocation_t hitLoc)
{
}

bool Actor_Grenade_Start(actor_s* self, ai_state_t ePrevState)
{
    return false;
}
void Actor_Grenade_Finish(actor_s* self, ai_state_t eNextState) {}
void Actor_Grenade_Suspend(actor_s* self, ai_state_t eNextState) {}
bool Actor_Grenade_Resume(actor_s* self, ai_state_t ePrevState)
{
    return true;
}
actor_think_result_t Actor_Grenade_Think(actor_s* self)
{
    return Actor_EndState(self);
}

bool Actor_Death_Start(actor_s* self, ai_state_t ePrevState)
{
    Actor_AnimDeath(self);
    return true;
}
actor_think_result_t Actor_Death_Think(actor_s* self)
{
    Actor_PostThink(self);
    return Actor_IsAnimScriptAlive(self) ? ACTOR_THINK_DONE : ACTOR_THINK_MOVE_TO_BODY_QUEUE;
}

bool Actor_Pain_Start(actor_s* self, ai_state_t ePrevState)
{
    self->iPainTime = level.time;
    Actor_AnimPain(self);
    return true;
}
void Actor_Pain_Finish(actor_s* self, ai_state_t eNextState) {}
actor_think_result_t Actor_Pain_Think(actor_s* self)
{
    Actor_PreThink(self);
    Actor_PostThink(self);
    if (!Actor_IsAnimScriptAlive(self))
        return Actor_EndState(self);
    return ACTOR_THINK_DONE;
}

bool Actor_Dog_Exposed_Start(actor_s* self, ai_state_t ePrevState)
{
    return true;
}
void Actor_Dog_Exposed_Finish(actor_s* self, ai_state_t eNextState) {}
void Actor_Dog_Exposed_Suspend(actor_s* self, ai_state_t eNextState) {}
actor_think_result_t Actor_Dog_Exposed_Think(actor_s* self)
{
    return Actor_StayExposed(self);
}

