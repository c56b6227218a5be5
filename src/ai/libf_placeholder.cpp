// Least behaviour of the actor state stack until the actors are built: a push always lands on the
// simulated stack, a pop takes its top off (never below level 0), and ending the animation script only
// forgets it.
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"

#include "bgame/bg_public.h"

bool Actor_PushState(actor_s* self, ai_state_t state)
{
    if (self->simulatedStateLevel + 1 >= MAX_AI_STATE_LEVELS)
        return false;
    self->eSimulatedState[++self->simulatedStateLevel] = state;
    return true;
}

void Actor_PopState(actor_s* self)
{
    if (self->simulatedStateLevel)
        --self->simulatedStateLevel;
}

void Actor_KillAnimScript(actor_s* self)
{
    self->pAnimScriptFunc = nullptr;
}
