// The effects and flames entry points, with the least behaviour until they are built: no flame class
// or source to set up and no effect loaded; the profile timers exist so the frame can advance them.
#include "effects/effects.h"
#include "effects/fx_wind.h"

cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

void Flame_Init() {}

// No effect blocks the view yet.
float FX_GetClientVisibility(int localClientNum, const float* start, const float* end)
{
    return 1.0f;
}
