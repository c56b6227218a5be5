// The owner draws of HUD pieces not built yet, with the least behaviour until they are: each draws nothing
// and records its call with the arguments that tell its cases apart.
#include "hud/cg_ownerdraw_drawers.h"

#include "core/call_trace.h"

void CG_DrawCenterString(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawTankBody(int, const rectDef_s*, Material*, float*)
{
    COM_TRACE_CALL();
}

void CG_DrawTankBarrel(int, const rectDef_s*, Material*, float*)
{
    COM_TRACE_CALL();
}

void CG_CompassDrawBattleMarkers(int, CompassType compassType, const rectDef_s*, const rectDef_s*,
                                 const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_DrawZapperMenu_Top(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawZapperMenu_Left(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawZapperMenu_Right(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_DrawZapperMenu_Bottom(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

void CG_CompassDrawPlayer(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                          const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerBack(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                              const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerMap(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                             const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerNorthCoord(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Font_s*,
                                    Material*, const float*, int)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerEastCoord(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Font_s*,
                                   Material*, const float*, int)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerNCoordScroll(int, CompassType compassType, const rectDef_s*, const rectDef_s*,
                                      Font_s*, Material*, const float*, int)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerECoordScroll(int, CompassType compassType, const rectDef_s*, const rectDef_s*,
                                      Font_s*, Material*, const float*, int)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawPlayerMapLocationSelector(int, CompassType compassType, const rectDef_s*, const rectDef_s*,
                                             Material*, const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDrawBorder(int, CompassType compassType, const rectDef_s*, const rectDef_s*, Material*,
                          const float*)
{
    COM_TRACE_CALL_ARGS("%i", compassType);
}

void CG_CompassDraw(int, const rectDef_s*, const rectDef_s*, Material*, const float*)
{
    COM_TRACE_CALL();
}

void CG_DrawVehicleReticle(int, const rectDef_s*, const float*)
{
    COM_TRACE_CALL();
}

void CG_DrawVehicleTargets(int, const rectDef_s*, const float*, Material*)
{
    COM_TRACE_CALL();
}

void CG_DrawJavelinTargets(int, const rectDef_s*, const float*, Material*)
{
    COM_TRACE_CALL();
}

