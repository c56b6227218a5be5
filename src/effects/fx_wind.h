// The wind that effects are blown by.
#pragma once

struct FxEffectDef;

struct FX_WindInfo
{
    float windVector[3];
    float lowWindAltitude;
    float hiWindAltitude;
    float lowWindStrengthPercent;
};

void FX_SetGlobalWind(const FX_WindInfo& info);
// The wind given last (before the first: still, with hiWindAltitude 1).
const FX_WindInfo& FX_GetGlobalWind();

// Plays a one-shot effect: spawned, and the spawner's reference released at once.
void FX_PlayOrientedEffect(int localClientNum, const FxEffectDef* def, int startMsec, const float* origin,
                           const float (*axis)[3]);
