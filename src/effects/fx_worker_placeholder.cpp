// The effects frame's control and the update steps of the renderer's worker commands, with the least
// behaviour until the frame update is built: nothing is updated; each step records its call.
#include "effects/fx_worker.h"
#include "effects/fx_cgame.h"

#include "core/call_trace.h"

void FX_UpdateSpotLight(FxCmd* cmd)
{
    COM_TRACE_CALL();
}

void FX_UpdateNonDependent(FxCmd* cmd)
{
    COM_TRACE_CALL();
}

void FX_UpdateRemaining(FxCmd* cmd)
{
    COM_TRACE_CALL();
}

void FX_EndUpdate(int localClientNum)
{
    COM_TRACE_CALL();
}

void FX_AddNonSpriteDrawSurfs(FxCmd* cmd)
{
    COM_TRACE_CALL();
}

void FX_BeginUpdate(int localClientNum)
{
    COM_TRACE_CALL();
}

void FX_RewindTo(int localClientNum, int time)
{
    COM_TRACE_CALL();
}

void FX_SetNextUpdateTime(int localClientNum, int time)
{
    COM_TRACE_CALL();
}

void FX_FillUpdateCmd(int localClientNum, FxCmd* cmd)
{
    COM_TRACE_CALL();
    cmd->localClientNum = localClientNum;
}

void FX_SetNextUpdateCamera(int localClientNum, const refdef_s* refdef, float zfar)
{
    COM_TRACE_CALL();
}
