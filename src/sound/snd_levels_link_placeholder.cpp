// The water depth, with the least behaviour until the water sounds are built: no listener is under water.
#include "sound/snd_levels.h"

float Snd_ClientUnderWater(int)
{
    return 0.0f;
}
