// The server game as the server loop sees it, with the least behaviour until the server game is built:
// a level of empty entity slots with one player and no actor in use, whose frame only keeps the level
// time, whose clients connect without refusal, where a save is always possible, and whose entry points
// leave their call in the call trace.
#include "game/g_server.h"

#include "game/g_fire.h"

#include "core/call_trace.h"
#include "core/q_shared.h"
#include "server/sv_snapshot.h"
#include "server/sv_world_data.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
// The layout the collision model and the snapshots reach through the registered offsets.
struct PlaceholderEntity
{
    entityState_s s;
    entityShared_t r;
    void* client;
    void* sentient;
    bool inuse;
    int sessConnected;
};

struct PlaceholderClient
{
    playerState_s ps;
    clientState_s cs;
};

// The actor record as the snapshots reach it: the state they copy and the in-use word.
struct PlaceholderActor
{
    actorState_s state;
    int inuse;
};

constexpr int PLACEHOLDER_ACTORS = 32;

PlaceholderEntity g_placeholderEntities[CM_SV_ENTITY_COUNT];
PlaceholderClient g_placeholderClients[1];
PlaceholderActor g_placeholderActors[PLACEHOLDER_ACTORS];
int g_numEntities;
int g_levelTime;
int g_savePersist;
#ifdef BRANDVELL_TEST_HOOKS
const char* g_failFrames;
const char* g_refuseConnects;
std::atomic<void (*)(int)> g_frameHook;
#endif

PlaceholderEntity* G_PlaceholderEntity(gentity_s* ent)
{
    return reinterpret_cast<PlaceholderEntity*>(ent);
}

// The level's tables as the server reaches them; the entity count grows as entities are spawned.
void G_LocatePlaceholderData()
{
    SV_LocateGameData(g_placeholderEntities, g_numEntities, sizeof(PlaceholderEntity),
                      &g_placeholderClients[0].ps, sizeof(PlaceholderClient),
                      reinterpret_cast<actor_s*>(g_placeholderActors), sizeof(PlaceholderActor));
}
} // namespace

void G_InitGame(int randomSeed, int restart, int checksum, int loadScripts, int savegame, SaveGame** save)
{
    COM_TRACE_CALL();
    G_srand((unsigned)randomSeed);
    std::memset(g_placeholderEntities, 0, sizeof(g_placeholderEntities));
    std::memset(g_placeholderClients, 0, sizeof(g_placeholderClients));
    std::memset(g_placeholderActors, 0, sizeof(g_placeholderActors));
    for (int i = 0; i < CM_SV_ENTITY_COUNT; ++i)
        g_placeholderEntities[i].s.number = i;
    g_placeholderClients[0].ps.clientNum = 0;
    for (PlaceholderActor& actor : g_placeholderActors)
        actor.state.actorIndex = -1;
    // The player's entity and the world are the only entities of the level.
    g_numEntities = 1;
    G_LocatePlaceholderData();
    SV_LocateGameEntityParts(offsetof(PlaceholderEntity, s), offsetof(PlaceholderEntity, r));
    SV_LocateGameClients(offsetof(PlaceholderEntity, client));
    SV_LocateGameSentients(offsetof(PlaceholderEntity, sentient));
    SV_LocateGameActorsInUse(offsetof(PlaceholderActor, inuse));
}

void G_ShutdownGame(int freeScripts)
{
    COM_TRACE_CALL();
}

void G_RunFrame(int levelTime)
{
    COM_TRACE_CALL();
    g_levelTime = levelTime;
#ifdef BRANDVELL_TEST_HOOKS
    if (g_failFrames)
        Com_Error(ERR_DROP, "%s", g_failFrames);
    if (void (*hook)(int) = g_frameHook.load())
        hook(levelTime);
#endif
}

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
    g_placeholderEntities[clientNum].client = &g_placeholderClients[clientNum];
    g_placeholderEntities[clientNum].inuse = true;
    g_placeholderClients[clientNum].cs.clientIndex = clientNum;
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
    g_placeholderEntities[clientNum].client = nullptr;
}

void ClientCommand(int clientNum)
{
    COM_TRACE_CALL();
}

int ConsoleCommand()
{
    return 0;
}

void G_SetLastServerTime(int clientNum, int serverTime) {}

clientState_s* G_GetClientState(int clientNum)
{
    return &g_placeholderClients[clientNum].cs;
}

actorState_s* G_GetActorState(int actorNum)
{
    return &g_placeholderActors[actorNum].state;
}

playerState_s* G_GetPlayerState(int clientNum)
{
    return &g_placeholderClients[clientNum].ps;
}

int G_GetClientSize()
{
    return sizeof(PlaceholderClient);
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
    return 3.4028235e38f;
}

bool GetFollowPlayerState(int clientNum, playerState_s* ps)
{
    return false;
}

int G_GetSavePersist()
{
    return g_savePersist;
}

void G_SetSavePersist(int savepersist)
{
    g_savePersist = savepersist;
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

void G_SaveError(errorParm_t level, int saveErrorType, const char* fmt, ...)
{
    char text[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_PrintError(CON_CHANNEL_SERVER, "%s", text);
    Com_Error(level, "%s", text);
    Com_ErrorAbort();
}

void SaveMemory_InitializeSaveSystem()
{
    COM_TRACE_CALL();
}

void G_SetClientSessionConnected(gentity_s* ent, int connected)
{
    G_PlaceholderEntity(ent)->sessConnected = connected;
}

#ifdef BRANDVELL_TEST_HOOKS
void G_PlaceholderFailFrames(const char* message)
{
    g_failFrames = message;
}

void G_PlaceholderRefuseConnects(const char* reason)
{
    g_refuseConnects = reason;
}

int G_PlaceholderLevelTime()
{
    return g_levelTime;
}

void G_PlaceholderSetFrameHook(void (*hook)(int levelTime))
{
    g_frameHook = hook;
}

gentity_s* G_PlaceholderSpawnEntity()
{
    if (g_numEntities >= CM_SV_ENTITY_COUNT)
        return nullptr;
    PlaceholderEntity* e = &g_placeholderEntities[g_numEntities++];
    e->inuse = true;
    G_LocatePlaceholderData();
    return reinterpret_cast<gentity_s*>(e);
}

void G_PlaceholderSetActorInUse(int actorNum, bool inuse)
{
    g_placeholderActors[actorNum].inuse = inuse;
}
#endif
