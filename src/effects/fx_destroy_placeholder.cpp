// Dynamic props destroyed by the server with the least behaviour until effects are built: the calls
// are recorded.
#include "core/call_trace.h"
#include "effects/effects.h"

void DynEntCl_DestroyEvent(int, unsigned short dynEntId, int drawType, const float* hitPos,
                           const float* hitDir)
{
    COM_TRACE_CALL_ARGS("%i %i %g %g %g %g %g %g", dynEntId, drawType, hitPos[0], hitPos[1], hitPos[2],
                        hitDir[0], hitDir[1], hitDir[2]);
}
