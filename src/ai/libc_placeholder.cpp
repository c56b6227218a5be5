// Least behaviour of the AI services the script library calls until the AI is built:
// a grenade toss lands on its target, and only the minimum-energy toss finds a path,
// the straight one that covers the distance in one second; no turret is firing.
#include "ai/ai_actor.h"
#include "ai/ai_turret.h"

void Actor_Grenade_GetTossPositions(const float* from, const float* target, float* land, int weapon)
{
    for (int i = 0; i < 3; ++i)
        land[i] = target[i];
}

int Actor_Grenade_CheckMinimumEnergyToss(actor_s* self, const float* from, const float* land, float* vel)
{
    for (int i = 0; i < 3; ++i)
        vel[i] = land[i] - from[i];
    return 1;
}

int Actor_Grenade_CheckMaximumEnergyToss(actor_s* self, const float* from, const float* land, int form,
                                         float* vel)
{
    return 0;
}

int Actor_Grenade_CheckGrenadeHintToss(actor_s* self, const float* from, const float* land, float* vel)
{
    return 0;
}

int turret_IsFiring(gentity_s* turret)
{
    return 0;
}
