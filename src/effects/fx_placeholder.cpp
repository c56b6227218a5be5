// The effects and flames entry points, with the least behaviour until they are built: no flame class
// or source to set up and no effect loaded; the profile timers exist so the frame can advance them.
#include "effects/effects.h"

cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

void Flame_Init() {}

const FxEffectDef* FX_Register(const char* name)
{
    return nullptr;
}
