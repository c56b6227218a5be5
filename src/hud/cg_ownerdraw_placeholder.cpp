// The owner draws of HUD pieces not built yet, with the least behaviour until they are: each draws nothing
// and records its call with the arguments that tell its cases apart.
#include "hud/cg_ownerdraw_drawers.h"

#include "core/call_trace.h"

void CG_DrawCenterString(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawObjectiveHeader(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawObjectiveList(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawObjectiveBackdrop(const cg_s*, const float*)
{
    COM_TRACE_CALL();
}

void CG_DrawPausedMenuLine(int, const rectDef_s*, Font_s*, float, const float*)
{
    COM_TRACE_CALL();
}

void CG_CompassDrawTickertape(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                              const float*, Font_s*, float, int, bool drawObjectives)
{
    COM_TRACE_CALL_ARGS("%i %i", compassType, drawObjectives ? 1 : 0);
}

void CG_CompassDrawPlayerPointers_SP(int, CompassType compassType, const rectDef_s*, const rectDef_s*,
                                     Material*, const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawActors(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                          const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawVehicles(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                            const float* color, int vehicleType)
{
    COM_TRACE_CALL_ARGS("%i %i %g %g %g", compassType, vehicleType, color[0], color[1], color[2]);
}

void CG_CompassDrawGoalDistance(int, const rectDef_s*, Font_s*, float, const float*, int)
{
    COM_TRACE_CALL();
}

