// The wind that effects are blown by.
#pragma once

struct FX_WindInfo
{
    float windVector[3];
    float lowWindAltitude;
    float hiWindAltitude;
    float lowWindStrengthPercent;
};

void FX_SetGlobalWind(const FX_WindInfo& info);
// The wind given last (all zero before the first).
const FX_WindInfo& FX_GetGlobalWind();
