// The effects' one-shot plays with the least behaviour until effects are spawned: they count the plays.
#include "effects/fx_wind.h"

#include "core/call_trace.h"

int fx_orientedEffectPlays;

void FX_PlayOrientedEffect(int localClientNum, const FxEffectDef* def, int startMsec, const float* origin,
                           const float (*axis)[3])
{
    ++fx_orientedEffectPlays;
    COM_TRACE_CALL_ARGS("%p %i %g %g %g", static_cast<const void*>(def), startMsec, origin[0], origin[1],
                        origin[2]);
}
