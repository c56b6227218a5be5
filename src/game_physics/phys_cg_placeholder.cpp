// The client game's physics with the least behaviour until the game physics and ragdolls are built:
// a ragdoll is a handle whose root stays at the origin; every call is recorded.
#include "game_physics/phys_cg.h"

#include "core/call_trace.h"

namespace
{
int g_ragdollCount;
} // namespace

int Ragdoll_CreateRagdollForDObj(int localClientNum, int def, int dobjHandle, bool reset, bool share)
{
    COM_TRACE_CALL_ARGS("%d %d %d %d %d", localClientNum, def, dobjHandle, static_cast<int>(reset),
                        static_cast<int>(share));
    return ++g_ragdollCount;
}

void Ragdoll_SetFlag(int handle, int flag, bool value)
{
    COM_TRACE_CALL_ARGS("%d %d %d", handle, flag, static_cast<int>(value));
}

void Ragdoll_GetRootOrigin(int handle, float* origin)
{
    COM_TRACE_CALL_ARGS("%d", handle);
    origin[0] = origin[1] = origin[2] = 0.0f;
}
