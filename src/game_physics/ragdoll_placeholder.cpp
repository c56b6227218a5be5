// Ragdoll removal with the least behaviour until ragdolls are built: no ragdoll exists, and the call is
// recorded.
#include "game_physics/game_physics.h"

#include "core/call_trace.h"

void Ragdoll_Remove(int)
{
    COM_TRACE_CALL();
}
