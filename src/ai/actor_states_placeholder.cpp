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

} // namespace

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

