// The server game's connection and client entry points as the server loop sees them, with the least
// behaviour until the player's server code is built: clients connect without refusal (the player's entity
// taken into use with its client record), think does nothing, a save is always possible, and the entry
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

#ifdef BRANDVELL_TEST_HOOKS
namespace
{
const char* g_refuseConnects;
} // namespace
#endif

void G_CheckLoadGame(int checksum, SaveGame* save)
{
    COM_TRACE_CALL();
}

void G_ResetWeaponUsedMasks() {}

const char* ClientConnect(int clientNum, unsigned short scriptPersId)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    if (g_refuseConnects)
        return g_refuseConnects;
#endif
    gentity_s* ent = &g_entities[clientNum];
    if (!ent->r.inuse)
        G_InitGentity(ent);
    ent->s.number = clientNum;
    ent->client = &g_clients[clientNum];
    ent->client->sess.cs.clientIndex = clientNum;
    return nullptr;
}

void ClientBegin(int clientNum, bool)
{
    COM_TRACE_CALL();
}

void ClientThink(int clientNum)
{
    COM_TRACE_CALL();
}

void ClientUserinfoChanged(int clientNum) {}

void ClientDisconnect(int clientNum)
{
    COM_TRACE_CALL();
    g_entities[clientNum].client = nullptr;
}

void G_SetLastServerTime(int clientNum, int serverTime) {}

bool GetFollowPlayerState(int clientNum, playerState_s* ps)
{
    return false;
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

#ifdef BRANDVELL_TEST_HOOKS
void G_PlaceholderRefuseConnects(const char* reason)
{
    g_refuseConnects = reason;
}
#endif
