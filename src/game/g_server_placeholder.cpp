// The server game's client entry points as the server loop sees them, with the least behaviour until the
// player's server code is built: a save is always possible, and the entry
// points leave their call in the call trace.
#include "game/g_server.h"

#include "game/actor_local.h"
#include "game/g_entity.h"
#include "game/g_fire.h"
#include "game/g_local.h"

#include "core/call_trace.h"
#include "core/q_shared.h"

#include <cstdarg>
#include <cstdio>

void G_CheckLoadGame(int checksum, SaveGame* save)
{
    COM_TRACE_CALL();
}

void G_ResetWeaponUsedMasks() {}

void G_LoadNextMap()
{
    COM_TRACE_CALL();
}

bool G_IsSavePossible(SaveType saveType)
{
    return true;
}

void G_SaveError(errorParm_t errorLevel, int saveErrorType, const char* fmt, ...)
{
    char text[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_PrintError(CON_CHANNEL_SERVER, "%s", text);
    Com_Error(errorLevel, "%s", text);
    Com_ErrorAbort();
}

void G_SetClientSessionConnected(gentity_s* ent, int connected)
{
    if (ent->client)
        ent->client->sess.connected = static_cast<clientConnected_t>(connected);
}
