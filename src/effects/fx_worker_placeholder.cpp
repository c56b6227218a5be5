// The effects steps of the renderer's worker commands, with the least behaviour until the effects are
// built: nothing is updated or generated; each step records its call.
#include "effects/fx_worker.h"

#include "core/call_trace.h"

#include <cstring>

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

void FX_FillGenerateVertsCmd(int localClientNum, FxGenerateVertsCmd* cmd)
{
    COM_TRACE_CALL();
    memset(cmd, 0, sizeof(*cmd));
    cmd->localClientNum = localClientNum;
}

void FX_GenerateVerts(FxGenerateVertsCmd* cmd)
{
    COM_TRACE_CALL();
}
