// The client scene's entry points with the least behaviour until the renderer front end is built: no
// scene data exists and no entity is linked, and each call is recorded.
#include "render/render.h"

#include "core/call_trace.h"

void R_InitSceneData(int)
{
    COM_TRACE_CALL();
}

void R_UnlinkEntity(int, int)
{
    COM_TRACE_CALL();
}
