#include "effects/flame_local.h"

#include "core/call_trace.h"
#include "effects/fx_cgame.h"

flameSource_t* Flame_Source_Get(int entityNum)
{
    return nullptr;
}

flameSource_t* SV_Flame_Source_Get(int entityNum)
{
    return nullptr;
}

flameSource_t* Flame_Source_Alloc(int entityNum, int time)
{
    return nullptr;
}

flameSource_t* SV_Flame_Source_Alloc(int entityNum, int time)
{
    return nullptr;
}

void Flame_Source_Update(flameSource_t* source, flameWeaponConfig_t* config, int time)
{
}

void SV_Flame_Update_Source_Internal(flameSource_t* source, int entityNum, flameWeaponConfig_t* config, int time)
{
}

void CG_Flame_Update_Source_Internal(flameSource_t* source, int entityNum, flameWeaponConfig_t* config, int time, flameRender_s* rend)
{
}

void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time)
{
}

void CG_Flame_Update_Source(int localClientNum)
{
    COM_TRACE_CALL();
}
