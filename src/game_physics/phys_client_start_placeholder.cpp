// The client's physics start and stop, with the least behaviour until physics and ragdolls are built: no
// ragdoll runs, so none of its variables is read, and no physics world exists to stop. The calls are
// recorded for the client's tests.
#include "game_physics/phys_client_start.h"

#include "core/call_trace.h"

void Ragdoll_Register()
{
    COM_TRACE_CALL();
}

