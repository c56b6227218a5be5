// The two callback sets through which the move reaches its caller's world: the client game's
// prediction (handler 0) and the server game (handler 1).
#include "bgame/bg_public.h"
#include "cgame/cg_pmove.h"
#include "collision/sv_world.h"
#include "game/g_pmove.h"
#include "hud/hud_pmove.h"
#include "vehicle/veh_pmove.h"

const pmoveHandler_t pmoveHandlers[PMOVE_HANDLER_COUNT] = {
    {CG_TraceCapsule, CG_GetWaterHeight, nullptr, CG_GetEntityAngles, CG_GetVehicleTypeString, nullptr,
     CG_GetPlayerWeapon, CG_SetVehDriverInputs, CG_IsEntWalkable},
    {G_TraceCapsule, SV_GetWaterHeight, G_PlayerEvent, G_GetEntityAngles, G_GetVehicleTypeString,
     G_EntityLinkFromPMove, G_GetPlayerWeapon, G_SetVehDriverInputs, G_IsEntWalkable},
};

#ifdef BRANDVELL_TEST_HOOKS
void (*pm_traceHook)(trace_t* results, const float* start, const float* mins, const float* maxs,
                     const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                     int nprims);
float (*pm_waterHeightHook)(const float* position);
#endif
