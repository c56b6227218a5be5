// The geometry streamer's defragmentation control, with the least behaviour until geometry streaming is
// built: no world stream set is active, so a suspension is done at once, nothing is held and no block
// can be lent out; the frame's updates stream nothing and are recorded.
#include "render/r_geomstream.h"

#include "core/call_trace.h"

bool R_GeomStreamSuspendDefrag(bool finishNow)
{
    return true;
}

bool R_GeomStreamIsDefragSuspended()
{
    return true;
}

void R_GeomStreamResumeDefrag() {}

bool R_GeomStreamExternalAllocAvailable()
{
    return false;
}

void R_GeomStreamExternalDealloc() {}

void R_GeomStreamUpdate(const float*, unsigned int)
{
    COM_TRACE_CALL();
}
