// What the player's server frame asks of the rest of the server game, with the least behaviour until
// each is built: an offhand throw only leaves its call in the call trace, and a thrown grenade is not
// launched.
#include "game/g_client_services.h"

#include "core/call_trace.h"
#include "game/g_client.h"
#include "game/g_entity.h"

void G_UseOffHand(gentity_s* ent)
{
    COM_TRACE_CALL();
}

gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time)
{
    COM_TRACE_CALL();
    return nullptr;
}
