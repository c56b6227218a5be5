// The effects and flames entry points, with the least behaviour until they are built: no flame class
// or source to set up and no effect loaded; the profile timers exist so the frame can advance them.
#include "effects/effects.h"
#include "effects/fx_wind.h"

cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

void Flame_Init() {}

#ifdef BRANDVELL_TEST_HOOKS
const FxEffectDef* (*fx_registerHook)(const char* name);
#endif

const FxEffectDef* FX_Register(const char* name)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (fx_registerHook)
        return fx_registerHook(name);
#endif
    return nullptr;
}
