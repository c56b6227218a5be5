// The ragdolls' registration at the client's start, with the least behaviour until ragdolls are built: no
// ragdoll runs, so none of its variables is read. The call is recorded for the client's tests.
#include "game_physics/phys_client_start.h"

#include "core/call_trace.h"

void Ragdoll_Register()
{
    COM_TRACE_CALL();
}
