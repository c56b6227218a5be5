// The server game's client entry points as the server loop sees them, with the least behaviour until the
// player's server code is built: think and commands do nothing, a save is always possible, and the entry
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

void ClientThink(int clientNum)
{
    COM_TRACE_CALL();
}

void ClientCommand(int clientNum)
{
    COM_TRACE_CALL();
}

int ConsoleCommand()
{
    return 0;
}

clientState_s* G_GetClientState(int clientNum)
{
    return &g_clients[clientNum].sess.cs;
}

actorState_s* G_GetActorState(int actorNum)
{
    return &g_actors[actorNum].as;
}

playerState_s* G_GetPlayerState(int clientNum)
{
    return &g_clients[clientNum].ps;
}

int G_GetClientSize()
{
    return sizeof(gclient_s);
}

int G_GetClientScore(int clientNum)
{
    return 0;
}

int G_GetClientArchiveTime(int clientNum)
{
    return 0;
}

float G_GetFogOpaqueDistSqrd()
{
    return level.fFogOpaqueDistSqrd;
}

int G_GetSavePersist()
{
    return level.savepersist;
}

void G_SetSavePersist(int savepersist)
{
    level.savepersist = savepersist;
}

void G_LoadNextMap()
{
    COM_TRACE_CALL();
}

void G_SetPendingLoadName(const char* filename) {}

void SV_DisplaySaveErrorUI() {}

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

void SaveMemory_InitializeSaveSystem()
{
    COM_TRACE_CALL();
}

void G_SetClientSessionConnected(gentity_s* ent, int connected)
{
    if (ent->client)
        ent->client->sess.connected = static_cast<clientConnected_t>(connected);
}
