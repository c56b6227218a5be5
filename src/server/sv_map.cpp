// The map commands and map restarts: a map or a saved game started from the console, restart requests,
// and the restart itself, either as a new spawn or as a fast restart of the game module alone.
#include "server/sv_local.h"
#include "server/sv_world_data.h"

#include "bgame/bg_weapons_def.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/q_shared.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "platform/sys_services.h"
#include "script/scr_vm.h"

#include <cstring>

namespace
{
constexpr int SV_MAX_MAPNAME = 64;
constexpr int SV_SAVE_ERROR_NONE = 0;
constexpr int SV_WORLD_ENTITY = 1022;
constexpr int SV_ENTITY_COUNT = 1024;

// A map named on the console or in a save is a name, never a path: the zone and map file names are
// built from it, so no folder, parent reference or absolute name may reach the file layers.
bool SV_IsMapName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

// A save's name may hold the player profile's folder ("0/savegame.svg", as a load request names it),
// but no parent reference, no other separator and no absolute name.
bool SV_IsSaveName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_IN_FOLDER);
}

bool SV_RefuseBadName(const char* name, bool valid)
{
    if (valid)
        return false;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad map name: %s\n", name);
    return true;
}

gentity_s* SV_GentityNum(int num)
{
    return reinterpret_cast<gentity_s*>(sv.gentities + (size_t)num * sv.gentitySize);
}

// A fast restart puts every connected client back into the new game without a reload.
void SV_ReconnectClients(int savegame, int savePersist)
{
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
        {
            gentity_s* ent = SV_GentityNum(i);
            if (G_EntityInUse(ent))
            {
                G_SetClientSessionConnected(ent, 0);
                Scr_NotifyNum(SCRIPTINSTANCE_SERVER, i, 0, scr_const.disconnect, 0);
                Scr_NotifyNum(SCRIPTINSTANCE_SERVER, i, 0, scr_const.death, 0);
                G_FreeEntity(ent);
            }
            continue;
        }
        const char letter = savePersist ? 'n' : 'B';
        SV_AddServerCommand(cl, SV_CMD_RELIABLE, savegame ? va("%c 1", letter) : va("%c", letter));
        const bool wasActive = cl->header.state == CS_ACTIVE;
        if (const char* denied = ClientConnect(i, cl->scriptId))
        {
            SV_DropClient(cl, denied, true);
            Com_Printf(CON_CHANNEL_DONT_FILTER, "SV_MapRestart_f: dropped client %i - denied!\n", i);
            continue;
        }
        if (wasActive)
            SV_ClientEnterWorld(cl, &cl->lastUsercmd);
    }
}
} // namespace

const char* SV_GetMapBaseName(const char* mapname)
{
    return FS_GetMapBaseName(mapname);
}

void ShowLoadErrorsSummary(const char* mapName, unsigned int count)
{
    // Nothing to summarise after a load without error prints.
    if (count)
        Com_Error(ERR_MAPLOADERRORSUMMARY, "%s", "");
}

void SV_Map_f()
{
    char map[SV_MAX_MAPNAME];
    SV_Cmd_ArgvBuffer(1, map, sizeof(map));
    if (!map[0])
        return;
    if (SV_RefuseBadName(map, strstr(map, ".svg") ? SV_IsSaveName(map) : SV_IsMapName(map)))
        return;
    if (!strcmp(map, "pel2"))
        I_strncpyz(map, "pel2a", sizeof(map));
    com_errorPrintsCount = 0;
    I_strlwr(map);

    const bool savegame = strstr(map, ".svg") != nullptr;
    char mapName[256];
    if (savegame)
    {
        char saveName[SV_MAX_MAPNAME];
        I_strncpyz(saveName, map, sizeof(saveName));
        if (!ExtractMapStringFromSaveGame(saveName, mapName))
            G_SaveError(ERR_DROP, SV_SAVE_ERROR_NONE,
                        PLAIN_TEXT "Unable to extract map string name from save game.\n");
    }
    else
    {
        I_strncpyz(mapName, map, sizeof(mapName));
    }
    char baseName[SV_MAX_MAPNAME];
    I_strncpyz(baseName, SV_GetMapBaseName(mapName), sizeof(baseName));
    I_strlwr(baseName);
    FS_ConvertPath(baseName);
    // A save's header names its map: it is held to the same rule.
    if (SV_RefuseBadName(baseName, SV_IsMapName(baseName)))
        return;
    Dvar_SetBoolByName("resumelevel", savegame);
    SV_SpawnServer(baseName, savegame, false);

    Dvar_SetBool(sv_cheats, true);
    Dvar_SetBoolByName("com_introPlayed", true);
    ShowLoadErrorsSummary(map, (unsigned int)com_errorPrintsCount);
}

void SV_RequestMapRestart(int loadScripts)
{
    sv_map_restart = 1;
    sv_loadScripts = loadScripts;
    if (!com_sv_running->current.enabled)
        SV_CheckLoadGame();
}

void SV_MapRestart_f()
{
    SV_RequestMapRestart(1);
}

void SV_FastRestart_f()
{
    SV_RequestMapRestart(0);
}

void SV_CheckpointRestart_f()
{
    sv_map_restart = 0;
    sv_loadScripts = 0;
    I_strncpyz(sv_save_filename, "savegame.svg", sizeof(sv_save_filename));
    SV_CheckLoadGame();
}

void SV_NextLevel_f()
{
    G_LoadNextMap();
}

void SV_MapRestart(int savegame, int loadScripts, int fast_restart)
{
    Com_SyncThreads();
    Dvar_SetIntByName("all_players_are_connected", 0);
    if (!com_sv_running->current.enabled)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Server is not running.\n");
        return;
    }
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
        svs.clients[i].header.clientReportedState = CA_DISCONNECTED;
    if (sv_map_restart)
    {
        BG_ResetWeaponUsedMasks();
        sv.numSoftRestarts = 0;
    }
    ++sv.numSoftRestarts;
    SV_ClearLoadGame();

    const bool gametypeChanged = I_stricmp(sv.gametype, sv_gametype->current.string) != 0;
    I_strncpyz(sv.gametype, sv_gametype->current.string, sizeof(sv.gametype));
    const int savePersist = G_GetSavePersist();

    if (!fast_restart || gametypeChanged)
    {
        G_SetSavePersist(0);
        char mapname[SV_MAX_MAPNAME];
        I_strncpyz(mapname, Dvar_GetString("mapname"), sizeof(mapname));
        FS_ConvertPath(mapname);
        SV_SpawnServer(mapname, 0, true);
        return;
    }
    // At most one fast restart per main-loop frame.
    if (com_frameTime == sv.start_frameTime)
        return;

    SV_InitDvar();
    Dvar_Reset(com_timescale, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(dev_timescale, DVAR_SOURCE_INTERNAL);

    SaveGame* save = nullptr;
    SV_RestartGameProgs(Sys_Milliseconds(), savegame, &save, loadScripts);
    cCurveManager::Init();
    SV_CheckLoadLevel(save);

    SV_InitArchivedSnapshot();
    SV_InitSnapshot();
    svs.snapFlagServerBit ^= 4;

    sv_serverId_value = (uint8_t)((sv_serverId_value & 0xF0) + ((sv_serverId_value + 1) & 0xF));
    Dvar_SetInt(sv_serverid, sv_serverId_value);

    sv.start_frameTime = com_frameTime;
    sv.state = SS_LOADING;
    sv.restarting = 1;

    SV_ReconnectClients(savegame, savePersist);

    if (savegame)
        Scr_SaveRestored(SV_GentityNum(SV_WORLD_ENTITY));
    sv.state = SS_GAME;
    sv.restarting = 0;

    for (int i = 0; i < SV_ENTITY_COUNT; ++i)
    {
        gentity_s* ent = SV_GentityNum(i);
        if (G_EntityInUse(ent) && SV_GEntityState(ent)->eType == ET_ACTOR_CORPSE)
            G_FreeEntity(ent);
    }
}
