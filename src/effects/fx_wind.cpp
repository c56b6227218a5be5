// The global wind that effects are blown by, as the shared player simulation last gave it.
#include "effects/fx_wind.h"

// Before the first wind update: still air, with a high altitude of 1 so that no height band is empty.
static FX_WindInfo s_globalWind = {{0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f};

void FX_SetGlobalWind(const FX_WindInfo& info)
{
    s_globalWind = info;
}

const FX_WindInfo& FX_GetGlobalWind()
{
    return s_globalWind;
}
