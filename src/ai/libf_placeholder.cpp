// Least behaviour of the animation script and team names until the actors are built: ending the
// animation script only forgets it, and teams are named by their number.
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"

#include "bgame/bg_public.h"

void Actor_KillAnimScript(actor_s* self)
{
    self->pAnimScriptFunc = nullptr;
}

const char* Sentient_NameForTeam(team_t team)
{
    static const char* const names[] = {"invalid", "axis", "allies", "neutral", "dead"};
    return team >= 0 && team <= TEAM_DEAD ? names[team] : "invalid";
}
