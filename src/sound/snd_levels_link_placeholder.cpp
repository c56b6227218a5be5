// The channel start's position update and the water depth, with the least behaviour until they are built:
// nothing moves, and no listener is under water.
#include "sound/snd_levels.h"

void SND_UpdatePosition(snd_channel_info_t*, const float*) {}

float Snd_ClientUnderWater(int)
{
    return 0.0f;
}
