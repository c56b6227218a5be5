// The geometry streamer's external block and the texture streamer's frame update, with the least
// behaviour until they are built: no block can be lent out; the frame's texture update streams nothing
// and is recorded.
#include "render/r_geomstream.h"

#include "core/call_trace.h"

bool R_GeomStreamExternalAllocAvailable()
{
    return false;
}

void R_GeomStreamExternalDealloc() {}

void R_StreamUpdate(const float*, unsigned int)
{
    COM_TRACE_CALL();
}
