// The play request's priorities and the water depth, with the least behaviour until they are built: every
// sound has its alias's lowest priority, and no listener is under water.
#include "sound/snd_levels.h"

float Snd_GetGlobalPriorityVolume(const snd_alias_t*, const float*)
{
    return 1.0f;
}

float Snd_GetGlobalPriority(const snd_alias_t* alias, float)
{
    return alias->minPriority.get();
}

float Snd_ClientUnderWater(int)
{
    return 0.0f;
}
