// The effects' wind with the least behaviour until effects are blown by it: it keeps what it was given.
#include "effects/fx_wind.h"

static FX_WindInfo s_globalWind;

void FX_SetGlobalWind(const FX_WindInfo& info)
{
    s_globalWind = info;
}

const FX_WindInfo& FX_GetGlobalWind()
{
    return s_globalWind;
}
