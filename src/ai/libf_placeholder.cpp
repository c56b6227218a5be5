// Least behaviour of the team names until the sentients are built: teams are named by their number.
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"

#include "bgame/bg_public.h"

const char* Sentient_NameForTeam(team_t team)
{
    static const char* const names[] = {"invalid", "axis", "allies", "neutral", "dead"};
    return team >= 0 && team <= TEAM_DEAD ? names[team] : "invalid";
}
