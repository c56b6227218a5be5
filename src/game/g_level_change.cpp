// The end of a mission and the reload after the player's death, turned from the requests scripts and the
// player's death leave in the level into fades, the victory screen or movie, the next map command or a
// continue from the last save; and the server's check after a level or a save game has loaded.
#include "game/g_level_change.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_save_game.h"
#include "game_script/scr_const.h"
#include "platform/sys_services.h"
#include "server/sv_game.h"

#include <cstddef>

char g_nextMap[64];
bool NotifySPClientOfLoadGame;

namespace
{
void SendToAll(const char* text)
{
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}
} // namespace

bool G_IsSafeMapName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

void G_ClearNextMapName()
{
    g_nextMap[0] = 0;
}

void G_SetNextMap(const char* mapname)
{
    // The name becomes part of a command: one that could end it or start another is not kept.
    char name[sizeof(g_nextMap)];
    I_strncpyz(name, mapname, sizeof(name));
    if (name[0] && !G_IsSafeMapName(name))
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "G_SetNextMap: bad map name '%s'\n", name);
        g_nextMap[0] = 0;
        return;
    }
    I_strncpyz(g_nextMap, name, sizeof(g_nextMap));
}

void G_ChangeLevel()
{
    const gentity_s* player = G_Find(nullptr, int(offsetof(gentity_s, classname)), scr_const.player);
    if (!player || player->health <= 0 || g_reloading->current.integer)
        return;
    SendToAll(va("%c 1 %i %i", 'U', level.time + 250, level.exitTime + 750));
    if (level.bMissionSuccess)
    {
        const int index =
            G_FindConfigstringIndex("victoryscreen", CS_SHELLSHOCKS, MAX_SHELLSHOCKS, 0, nullptr);
        // The client reads the fade as seconds: the whole exit delay.
        SendToAll(va("%c %i %i %g", 'E', 1, index, double(level.exitTime + 1000) * 0.001));
    }
    else
        SendToAll(va("%c 0 %i\n", 'q', level.exitTime + 1000));
    level.reloadDelayTime = level.time + level.exitTime + 1000;
    Dvar_SetInt(g_reloading, 4);
}

void G_LoadNextMap()
{
    COM_TRACE_CALL();
    if (!g_nextMap[0] || !G_IsSafeMapName(g_nextMap))
    {
        Cbuf_AddText(0, "disconnect\n");
        return;
    }
    Cbuf_AddText(0, va(Dvar_GetBool("sv_cheats") ? "spdevmap %s\n" : "spmap %s\n", g_nextMap));
}

void G_CheckReloadStatus()
{
    if (level.changelevel)
    {
        level.changelevel = 0;
        G_ChangeLevel();
    }
    if (level.reloadDelayTime && level.reloadDelayTime < level.time)
    {
        level.reloadDelayTime = 0;
        if (level.bMissionSuccess)
        {
            level.bMissionSuccess = 0;
            if (level.cinematic[0] && G_IsSafeMapName(level.cinematic))
                Cbuf_AddText(0, va("cinematic %s 0\n", level.cinematic));
            else
                SendToAll(va("%c", '1'));
            level.cinematic[0] = 0;
        }
        else if (level.bMissionFailed)
        {
            level.bMissionFailed = 0;
            Cbuf_AddText(0, "loadgame_continue\n");
        }
        else
            G_LoadNextMap();
    }
    if (level.absoluteReloadDelayTime && level.absoluteReloadDelayTime - Sys_Milliseconds() < 0)
    {
        level.absoluteReloadDelayTime = 0;
        Cbuf_AddText(0, "loadgame_continue\n");
    }
}

void G_CheckLoadGame(int checksum, SaveGame* save)
{
    COM_TRACE_CALL();
    NotifySPClientOfLoadGame = false;
    if (level.loading == LOADING_SAVEGAME)
    {
        SV_ClearPendingSaves();
        G_LoadGame(checksum, save);
        NotifySPClientOfLoadGame = true;
    }
    SendToAll(va("%c 1 0", 'q'));
    SendToAll(va("%c 0 0 0", 'U'));
    SendToAll(va("%c 0 0 0 0", 'A'));
    SendToAll(va("%c 0 1 1", 'X'));
    SendToAll(va("%c 0", 'Y'));
    SendToAll(va("%c 0 0", '4'));
    SendToAll(va("%c 0", '0'));
    level.absoluteReloadDelayTime = 0;
    Dvar_SetInt(g_reloading, 0);
    level.loading = LOADING_DONE;
}
