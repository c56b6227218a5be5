// What the renderer's view pipeline asks of the effects' physics and the dynamic props, with the least
// behaviour until they are built: no piece or prop moves, and each step is recorded, so that the scene's
// order can be checked.
#include "effects/fx_scene.h"

#include "core/call_trace.h"

void DynEntPieces_AddDrawSurfs(int)
{
    COM_TRACE_CALL();
}

void DynEntCl_ProcessEntities(int)
{
    COM_TRACE_CALL();
}
