// Least behaviour of the animation script and team names until the actors are built: ending the
// animation script only forgets it, and teams are named by their number.
// Least behaviour of the actor state stack until the actors are built: a push always lands on the
// simulated stack, a pop takes its top off (never below level 0), and ending the animation script only
// forgets it.
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"

#include "bgame/bg_public.h"

void Actor_KillAnimScript(actor_s* self)
{
    self->pAnimScriptFunc = nullptr;
}
