// Least behaviour of the turrets the script library asks about until they are built: no turret is firing.
#include "ai/ai_actor.h"
#include "ai/ai_turret.h"

int turret_IsFiring(gentity_s* turret)
{
    return 0;
}
