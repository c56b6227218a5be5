// The frame update's operations that spawning and retriggering reach, with the least behaviour until the
// update is built: a partial update brings nothing forward (its time range is recorded), and no bolt
// carries temporal bits.
#include "effects/fx_system.h"

#include "core/call_trace.h"

void FX_UpdateEffectPartial(FxSystem*, FxEffect*, int msecUpdateBegin, int msecUpdateEnd, float, float,
                            unsigned short*, unsigned short*, unsigned short*, unsigned short*)
{
    COM_TRACE_CALL_ARGS("%d %d", msecUpdateBegin, msecUpdateEnd);
}

unsigned int FX_GetBoltTemporalBits(int, int)
{
    return 0;
}
