// The server game's client entry points as the server loop sees them, with the least behaviour until the
// player's server code is built.
#include "game/g_server.h"

#include "ai/actor_local.h"
#include "game/g_entity.h"
#include "game/g_fire.h"
#include "game/g_local.h"

#include "core/call_trace.h"
#include "core/q_shared.h"

#include <cstdarg>
#include <cstdio>

void G_ResetWeaponUsedMasks() {}

void G_SetClientSessionConnected(gentity_s* ent, int connected)
{
    if (ent->client)
        ent->client->sess.connected = static_cast<clientConnected_t>(connected);
}
