// The articulated bodies of destructible pieces with the least behaviour until they are built: none is
// made, so a piece never swings. Each records its call.
#include "game_physics/destructible.h"

#include "core/call_trace.h"

int XDoll_CreateXDoll(int client_index, int entity_index, int model_index, int piece_index, const char*,
                      int health)
{
    COM_TRACE_CALL_ARGS("%d %d %d %d %d", client_index, entity_index, model_index, piece_index, health);
    return 0;
}
void XDoll_UpdateHealth(int handle, int health)
{
    COM_TRACE_CALL_ARGS("%d %d", handle, health);
}
void XDoll_ApplyForce(int handle, const float*, const float*)
{
    COM_TRACE_CALL_ARGS("%d", handle);
}
void XDoll_DestroyXDoll(int handle)
{
    COM_TRACE_CALL_ARGS("%d", handle);
}
