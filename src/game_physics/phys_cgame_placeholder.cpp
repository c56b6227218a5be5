// The ragdolls' client-game entry points with the least behaviour until ragdolls are built: no ragdoll
// exists; each records its call.
#include "game_physics/phys_cgame.h"

#include "core/call_trace.h"

void Ragdoll_Init()
{
    COM_TRACE_CALL();
}

void Ragdoll_Shutdown()
{
    COM_TRACE_CALL();
}
