// Server start-up, the map spawn and the shutdown: registration, the client slots' memory, the release
// of per-level memory, the spawn's steps in their order, and the final message to the clients.
#include "server/sv_local.h"
#include "server/sv_snapshot.h"

#include "bgame/bgame.h"
#include "client/client.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/memfile.h"
#include "core/pmem.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "game/g_server.h"
#include "game/game.h"
#include "platform/nand_save.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_db.h"
#include "render/render.h"
#include "script/scr_stringlist.h"
#include "ui/ui.h"

#include <cstring>
#include <new>

// Takes the server from start-up through map spawns to shutdown. SV_Init registers commands and
// variables once; SV_SpawnServer then tears down the old level, loads the new one, starts the game
// and reconnects the clients; SV_Shutdown says goodbye and releases everything. Two records carry
// the state: sv is rebuilt for each level by SV_ClearServer, while svs lasts across levels until a
// shutdown. The variable com_sv_running tells a first spawn, which needs SV_Startup, from a map
// change. The order of steps matters throughout, since memory is freed and reused between them.
uint8_t sv_serverId_value;

#ifdef BRANDVELL_TEST_HOOKS
char sv_lastShutdownMessage[1024];
#endif

namespace
{
// Includes the terminator, so a map name keeps at most 63 characters.
constexpr int SV_MAX_MAPNAME = 64;
// A spawn runs three settling frames on the main thread, each this far apart.
constexpr int SV_SETTLING_FRAMES = 3;
constexpr int SV_SETTLING_FRAME_MSEC = 132;
constexpr int SV_LOADINGNEWMAP_SLEEP_MSEC = 250;
// The memory-tree type of the config strings' canonical strings.
constexpr int SV_CONFIGSTRING_STRING_TYPE = 6;

// The client slots: taken from physical memory once and handed out zero-filled at every allocation, so
// that a shutdown and a new spawn, which forget and allocate them again, never take more memory.
client_t* s_clientSlotMemory;

bool SV_IsMap(const char* server, const char* name)
{
    return !I_stricmp(server, name);
}

// Only issues the request; a caller that needs the assets waits with DB_SyncXAssets. A null name
// names no zone to load, which leaves just the release described by freeFlags.
void SV_LoadZone(const char* name, int allocFlags, int freeFlags)
{
    XZoneInfo zone = {name, allocFlags, freeFlags};
    DB_LoadXAssets(&zone, 1, 0);
}

// The first active local client, or -1.
int SV_FirstActiveLocalClient()
{
    return CL_IsLocalClientActive(0) ? 0 : -1;
}

void SV_OpenBriefing()
{
    const int localClientNum = SV_FirstActiveLocalClient();
    if (localClientNum >= 0)
        UI_SetActiveMenu(localClientNum, UIMENU_BRIEFING);
}

// Adds 16 in a byte, so the low four bits never change and the high four count spawns. From 0 the
// values run 16, 32 and so on to 240; the next sum wraps to 0, and the second step makes it 16.
// The high half is thus never zero after a spawn.
void SV_AdvanceServerId()
{
    sv_serverId_value = (uint8_t)(sv_serverId_value + 16);
    if (!(sv_serverId_value & 0xF0))
        sv_serverId_value = (uint8_t)(sv_serverId_value + 16);
    Dvar_SetInt(sv_serverid, sv_serverId_value);
}

// The last snapshot message of a client; its buffer is the snapshot writer's.
void SV_SendFinalSnapshot(client_t* cl)
{
    msg_t msg = {};
    SV_SetServerStaticHeader();
    SV_BeginClientSnapshot(cl, &msg);
    // Clients in other states still get the message opened and closed around them, just without a
    // snapshot in it.
    if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
        SV_WriteSnapshotToClient(cl, &msg);
    SV_EndClientSnapshot(cl, &msg);
    SV_GetServerStaticHeader();
}
} // namespace

// ---- start-up ------------------------------------------------------------------------------------

void SV_Init()
{
    COM_TRACE_CALL();
    Memcard_InitializeSystem();
    SV_AddOperatorCommands();
    SV_RegisterDvars();
}

// Registers the variable again and replaces the handle. Clearing the modified mark keeps the
// registration itself from looking like a change made by a user.
void SV_BoundMaxClients(int minimum)
{
    sv_maxclients =
        Dvar_RegisterInt("sv_maxclients", 1, 1, 1, 0x4, "Maximum amount of clients on the server");
    Dvar_ClearModified(sv_maxclients);
    if (sv_maxclients->current.integer < minimum)
        Dvar_SetInt(sv_maxclients, minimum);
}

// Runs on the first spawn and on the first one after a shutdown, because SV_Shutdown wipes svs and
// these counts with it. A map change while the server runs skips it and keeps svs.
void SV_Startup()
{
    SV_BoundMaxClients(1);
    svs.numSnapshotEntities = NUM_SNAPSHOT_ENTITIES;
    svs.numSnapshotClients = NUM_SNAPSHOT_CLIENTS;
    svs.numSnapshotActors = NUM_SNAPSHOT_ACTORS;
    svs.initialized = 1;
    Dvar_SetBool(com_sv_running, true);
}

void SV_AllocateClientMemory()
{
    // The block is sized by MAX_CLIENTS and not by sv_maxclients, so the same memory serves
    // whatever the current limit is.
    if (!s_clientSlotMemory)
        s_clientSlotMemory =
            static_cast<client_t*>(PMem_AllocNamed(sizeof(client_t) * MAX_CLIENTS, 4, PHYS_MEM1,
                                                   PHYS_ALLOC_LOW, "svs.clients", TRACK_NETWORK_ENTITY));
    else
        memset(static_cast<void*>(s_clientSlotMemory), 0, sizeof(client_t) * MAX_CLIENTS);
    svs.clients = s_clientSlotMemory;
}

void SV_FreeClientMemory()
{
    svs.clients = nullptr;
}

// Runs twice in a spawn, once directly and once through SV_ClearServer, so each call in it has to
// cope with memory that is already free.
void SV_FreeIngameMemory()
{
    MemFile_FreeSaveBuffer();
    R_GeomStreamFreeMemory();
    R_StreamAlloc_FreeMemory();
}

void SV_ClearServer()
{
    // The references must go before the record is rebuilt: the handles live in sv, and once they
    // are wiped nothing could release the strings. A zero handle means the slot holds no
    // reference, as before the first spawn.
    for (uint16_t configstring : sv.configstrings)
    {
        if (configstring)
            SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, configstring);
    }
    if (sv.emptyConfigString)
        SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, sv.emptyConfigString);
    // Value-initialising a fresh record zeroes every field, the atomics included.
    sv.~server_t();
    // Built in place, so the address of sv stays the same for all code that refers to it.
    new (&sv) server_t();
    com_inServerFrame = 0;
    SV_FreeIngameMemory();
}

void SV_UnloadTempFastFile(const char* name)
{
    // 0x80 is the flag under which SV_SpawnServer loads the two temporary zones, so the release
    // matches them.
    XZoneInfo zone = {name, 0, 0x80};
    DB_UnloadXAssets(&zone, 1);
}

bool SV_Loaded()
{
    return sv.state == SS_GAME;
}

void SV_InitDvar()
{
    Dvar_ResetScriptInfo();
}

void SV_CreateBaseline() {}

void SV_InitArchivedSnapshot() {}

// ---- map spawn -----------------------------------------------------------------------------------

void SV_SpawnServer(const char* server, int savegame, bool mapRestart)
{
    // The name may live in a console variable that the spawn sets.
    char mapName[SV_MAX_MAPNAME];
    I_strncpyz(mapName, server, sizeof(mapName));

    if (savegame || SV_IsMap(mapName, "credits") || SV_IsMap(mapName, "intro_pac"))
        gInitialSaveState = 4;
    else
        gInitialSaveState = wii_nandStatus->current.integer == NAND_STATUS_NO_SAVING ? 4 : 0;

    Com_SyncThreads();
    HBM_SuspendForMapLoad();
    Dvar_SetStringByName("nextmap", "");
    SCR_StopCinematic(0);
    // A zone the database thread is still loading (the menus' at start-up, when the command line asks for
    // a map) holds its read ring on top of a physical stack until the load ends, and the ring is freed
    // from the top: the spawn frees and takes memory on those stacks only once the loads are done.
    DB_SyncXAssets();
    SV_FreeIngameMemory();
    CL_AllocatePerLocalClientMemory();

    // Indexes svs.clients without a test, so the slots have to be allocated by now, even on a
    // first spawn where SV_Startup has not run yet.
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
        svs.clients[i].header.clientReportedState = CA_DISCONNECTED;

    CL_InitLoad(mapName, sv_gametype->current.string);
    DB_UpdateDebugZone();
    R_BeginRemoteScreenUpdate();
    SV_ClearLoadGame();

    // True on a map change only. Clients that are loading or playing hear the new map and game
    // type while their addresses are still known, and the pause gives the packets time to leave
    // before the long load.
    if (com_sv_running->current.enabled)
    {
        for (int i = 0; i < sv_maxclients->current.integer; ++i)
        {
            const client_t* cl = &svs.clients[i];
            if (cl->header.state == CS_CLIENTLOADING || cl->header.state == CS_ACTIVE)
                NET_OutOfBandPrint(NS_SERVER, cl->header.netchan.remoteAddress,
                                   va("loadingnewmap\n%s\n%s", mapName, sv_gametype->current.string));
        }
        NET_Sleep(SV_LOADINGNEWMAP_SLEEP_MSEC);
    }

    Dvar_SetString(sv_mapname, mapName);
    R_EndRemoteScreenUpdate();
    CL_MapLoading(mapName, mapRestart);
    R_BeginRemoteScreenUpdate();
    R_EndRemoteScreenUpdate();
    CL_ShutdownAll();

    // The game stops while sv and its strings still exist; SV_ClearServer wipes them a few steps
    // later. On a first spawn gameInitialized is 0 and the game's own shutdown is skipped.
    SV_ShutdownGameProgs();
    SaveMemory_CleanupSaveMemory();
    SaveMemory_ShutdownSaveSystem();

    Com_Printf(CON_CHANNEL_SERVER, "------ Server Initialization ------\n");
    Com_Printf(CON_CHANNEL_SERVER, "Server: %s\n", mapName);

    SV_ClearServer();
    Com_Restart();

    if (SV_IsMap(mapName, "pby_fly"))
        SV_LoadZone(nullptr, 0, 0xF);
    else if (!DB_IsZoneLoaded("common"))
        SV_LoadZone("common", 0x1, 0xE);

    // The extra 8 bytes hold the suffix: 63 characters, "_load" and the terminator make 69 of 72.
    // The "_temp" name below is sized the same way.
    char loadZone[SV_MAX_MAPNAME + 8];
    if (Dvar_GetBool("resumelevel") || SV_IsMap(mapName, "pel2b"))
    {
        Com_sprintf(loadZone, sizeof(loadZone), "%s_load", mapName);
        SV_LoadZone(loadZone, 0x4, 0xE);
        Dvar_SetBoolByName("showLevelBriefing", true);
    }
    else
    {
        Dvar_SetBoolByName("showLevelBriefing", false);
    }

    if (!com_sv_running->current.enabled)
        SV_Startup();

    Dvar_SetInt(sv_privateClientsForClients, sv_privateClients->current.integer);
    I_strncpyz(sv.gametype, sv_gametype->current.string, sizeof(sv.gametype));

    Q_srand((unsigned int)Sys_MillisecondsRaw());
    // Shifting one draw by 16 spreads the random bits over the upper half too, and the clock is
    // mixed in on top.
    sv.checksumFeed = (Q_rand() ^ (Q_rand() << 16)) ^ Sys_Milliseconds();

    CL_StartLoading(mapName, sv.gametype);
    if (!mapRestart)
        SV_OpenBriefing();

    char tempZone[SV_MAX_MAPNAME + 8];
    Com_sprintf(tempZone, sizeof(tempZone), "%s_temp", mapName);
    // The release mask 0x82 is 0x2 | 0x80, the two flags these three zones are loaded with, so the
    // request also lets go of the previous level's set.
    XZoneInfo zones[3] = {{mapName, 0x2, 0x82}, {"common_level_temp", 0x80, 0}, {tempZone, 0x80, 0}};
    DB_LoadXAssets(zones, 3, 0);
    // The menus and the collision map below come from these zones, so the load has to be finished
    // here.
    DB_SyncXAssets();
    R_BeginRemoteScreenUpdate();
    UI_LoadIngameMenus(0);
    if (!mapRestart)
        SV_OpenBriefing();

    // Takes one reference for the shared handle and one more for each slot, although the string is
    // the same. SV_ClearServer removes exactly as many, so the counts stay balanced.
    sv.emptyConfigString = (uint16_t)SL_GetString_(SCRIPTINSTANCE_SERVER, "", 0, SV_CONFIGSTRING_STRING_TYPE);
    for (uint16_t& configstring : sv.configstrings)
        configstring = (uint16_t)SL_GetString_(SCRIPTINSTANCE_SERVER, "", 0, SV_CONFIGSTRING_STRING_TYPE);

    SV_InitDvar();

    for (int i = 0; i < MAX_CLIENTS; ++i)
    {
        svs.nextSnapshotEntities[i] = 0;
        svs.nextSnapshotClients[i] = 0;
        svs.nextSnapshotActors[i] = 0;
    }
    SV_InitSnapshot();
    // Flips one bit, 0 to 4 and back, so snapshots of two successive spawns differ in it. It works
    // because svs survives the map change.
    svs.snapFlagServerBit ^= 4;

    Dvar_SetStringByName("nextmap", "map_restart");
    Dvar_SetIntByName("cl_paused", 0);

    char bspName[SV_MAX_MAPNAME + 16];
    Com_GetBspFilename(bspName, sizeof(bspName), mapName);
    int checksum = 0;
    CM_LoadMap(bspName, &checksum);
    Com_LoadWorld(bspName);
    CM_LinkWorld();
    Dvar_SetInt(sv_mapcrc, checksum);

    SV_AdvanceServerId();

    sv.start_frameTime = com_frameTime;
    // From here until the state becomes SS_GAME, SV_Loaded is false and SV_GameCommand passes
    // nothing on.
    sv.state = SS_LOADING;

    SaveMemory_InitializeSaveSystem();
    // Comes after SV_ClearServer, which zeroed the stamp and the position, and before the game
    // starts and can ask for skeletons.
    SV_ResetSkeletonCache();

    // Filled in by the game's start through the pointer and handed on to the load check; it stays
    // null if the start sets nothing.
    SaveGame* loadGame = nullptr;
    SV_InitGameProgs(Sys_MillisecondsRaw(), savegame, &loadGame);
    SV_CheckLoadLevel(loadGame);

    // Moves svs.time on by 3 * 132 = 396 ms before any client is connected to the new level.
    for (int i = 0; i < SV_SETTLING_FRAMES; ++i)
    {
        svs.time += SV_SETTLING_FRAME_MSEC;
        SV_RunFrame();
    }

    if (!savegame)
        SV_CreateBaseline();

    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        // A non-null result is the reason for a refusal and goes to the client as the drop
        // message. Accepted clients fall back to CS_CONNECTED even if they were active on the old
        // map, since they have yet to enter this one.
        if (const char* denied = ClientConnect(i, cl->scriptId))
            SV_DropClient(cl, denied, true);
        else
            cl->header.state = CS_CONNECTED;
    }

    SV_SaveSystemInfo();
    sv.state = SS_GAME;
    SV_Heartbeat_f();

    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
    R_EndRemoteScreenUpdate();
}

#ifdef BRANDVELL_TEST_HOOKS
void SV_ResetForTest()
{
    // Forgets the block instead of freeing it, so the next allocation takes a new one.
    s_clientSlotMemory = nullptr;
    sv_serverId_value = 0;
    svs.~serverStatic_t();
    new (&svs) serverStatic_t();
    sv.~server_t();
    new (&sv) server_t();
    com_inServerFrame = 0;
    SV_ResetGameProgsForTest();
    SV_ResetOperatorCommandsForTest();
}
#endif

// ---- shutdown ------------------------------------------------------------------------------------

void SV_FinalMessage(const char* message)
{
    // Sends everything twice, since a single packet can be lost and the server will not be there
    // to repeat it.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < sv_maxclients->current.integer; ++i)
        {
            client_t* cl = &svs.clients[i];
            if (cl->header.state < CS_CONNECTED)
                continue;
            // A loopback client shares this process and gets no disconnect command, just the final
            // snapshot.
            if (cl->header.netchan.remoteAddress.type != NA_LOOPBACK)
                SV_SendDisconnect(cl, cl->header.state, message, true, cl->name);
            cl->nextSnapshotTime = -1;
            // A message still going out in fragments goes out whole first: a new message would take
            // over the channel and leave the client half of it.
            SV_FlushUnsentFragments(cl);
            SV_SendFinalSnapshot(cl);
        }
    }
}

void SV_DropAllClients()
{
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED)
            SV_DropClient(cl, "EXE_DISCONNECTED", true);
    }
}

void SV_Shutdown(const char* finalmsg)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    // Recorded before the running test, so a shutdown that returns early is noted as well.
    I_strncpyz(sv_lastShutdownMessage, finalmsg, sizeof(sv_lastShutdownMessage));
#endif
    // The handle may still be null if shutdown comes before registration. A second shutdown also
    // ends here, because the first one set the variable to false.
    if (!com_sv_running || !com_sv_running->current.enabled)
        return;
    Com_SyncThreads();
    Com_Printf(CON_CHANNEL_SERVER, "----- Server Shutdown -----\n");
    // Has to come first, while the slots, their channels and the game state needed for a snapshot
    // are all intact. The clients are dropped only after the game has stopped, and before their
    // slots are freed.
    SV_FinalMessage(finalmsg);
    SV_ShutdownGameProgs();
    SaveMemory_CleanupSaveMemory();
    SaveMemory_ShutdownSaveSystem();
    SV_DropAllClients();
    SV_FreeClients();
    SV_ClearServer();
    Dvar_SetBool(com_sv_running, false);
    G_FreeMapEntity();
    CL_FreePerLocalClientMemory();
    // Resets svs in place, client pointer and snapshot counts included. With com_sv_running now
    // false, the next spawn calls SV_Startup, which sets the counts again.
    svs.~serverStatic_t();
    new (&svs) serverStatic_t();
    bgs = nullptr;
    Dvar_SetIntByName("all_players_are_connected", 0);
    Com_Printf(CON_CHANNEL_SERVER, "---------------------------\n");
}

// The engine's network start is only the remote debug console's.
void NET_Init()
{
    COM_TRACE_CALL();
    NET_InitDebug();
}
