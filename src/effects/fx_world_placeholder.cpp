// The effects' wind and one-shot plays with the least behaviour until effects are simulated: they keep what
// they were given.
#include "effects/fx_wind.h"

#include "core/call_trace.h"

static FX_WindInfo s_globalWind;

void FX_SetGlobalWind(const FX_WindInfo& info)
{
    s_globalWind = info;
}

const FX_WindInfo& FX_GetGlobalWind()
{
    return s_globalWind;
}

int fx_orientedEffectPlays;

void FX_PlayOrientedEffect(int localClientNum, const FxEffectDef* def, int startMsec, const float* origin,
                           const float (*axis)[3])
{
    ++fx_orientedEffectPlays;
    COM_TRACE_CALL_ARGS("%p %i %g %g %g", static_cast<const void*>(def), startMsec, origin[0], origin[1],
                        origin[2]);
}
