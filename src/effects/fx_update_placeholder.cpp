// The frame update's pieces that spawning and retriggering reach, with the least behaviour until the
// update is built: a partial update brings nothing forward, and no bolt carries temporal bits.
#include "effects/fx_system.h"

void FX_UpdateEffectPartial(FxSystem*, FxEffect*, int, int, float, float, unsigned short*, unsigned short*,
                            unsigned short*, unsigned short*)
{
}

unsigned int FX_GetBoltTemporalBits(int, int)
{
    return 0;
}
