// What the renderer's view pipeline asks of the effects' physics and the dynamic props, with the least
// behaviour until they are built: no piece or prop moves, and each step is recorded, so that the scene's
// order can be checked. The props' frame already runs the physics to the client game's time.
#include "effects/fx_scene.h"

#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "game_physics/phys_world.h"

void DynEntPieces_AddDrawSurfs(int)
{
    COM_TRACE_CALL();
}

// Once a frame: for the first active local client, with its client game's time.
void DynEntCl_ProcessEntities(int localClientNum)
{
    COM_TRACE_CALL();
    if (!cgArray)
        return;
    for (int i = 0; i < CG_MAX_LOCAL_CLIENTS; ++i)
    {
        if (!CL_IsLocalClientActive(i))
            continue;
        if (i == localClientNum)
            Phys_RunToTime(cgArray[i].time);
        return;
    }
}
