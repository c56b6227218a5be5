// The frame's vertex generation, with the least behaviour until effects are drawn: nothing is
// generated; each step records its call.
#include "effects/fx_worker.h"

#include "core/call_trace.h"

#include <cstring>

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
