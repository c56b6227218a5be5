// What the renderer's view pipeline asks of the effects and the dynamic props, with the least behaviour
// until they are built: no piece or prop moves, and each step is recorded, so that the scene's order can be
// checked.
#include "effects/fx_scene.h"

#include "core/call_trace.h"

void DynEntPieces_AddDrawSurfs(int)
{
    COM_TRACE_CALL();
}

void FX_RunPhysics(int)
{
    COM_TRACE_CALL();
}

void DynEntCl_ProcessEntities(int)
{
    COM_TRACE_CALL();
}

void FX_GenerateMarkVertsForStaticModels(int, unsigned int, const uint8_t*)
{
    COM_TRACE_CALL();
}

void FX_BeginGeneratingMarkVertsForEntModels(int, FxMarkDObjUpdateContext*)
{
    COM_TRACE_CALL();
}

void FX_GenerateMarkVertsForEntDObj(int, int entnum, FxMarkDObjUpdateContext*, uint16_t, unsigned int,
                                    const DObj_s*, const cpose_t*)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}

void FX_GenerateMarkVertsForEntXModel(int, int entnum, FxMarkDObjUpdateContext*, uint16_t, unsigned int,
                                      const GfxScaledPlacement*)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}

void FX_GenerateMarkVertsForEntBrush(int, int entnum, FxMarkDObjUpdateContext*, unsigned int, const GfxPlacement*)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}

void FX_EndGeneratingMarkVertsForEntModels(int)
{
    COM_TRACE_CALL();
}
