// The game module's life for a level: its start at a map spawn, its restart at a fast map restart, its
// stop, and the finish of a pending save load after the start.
#include "server/sv_game.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/telemetry.h"
#include "game/g_server.h"
#include "render/render.h"

namespace
{
// One millisecond short of a frame at the default rate, so the first real frame waits for one more
// millisecond of main-loop time.
constexpr int SV_RESIDUAL_AFTER_LOAD = 65;
constexpr int CON_CHANNEL_DVAR_DUMP = 6;
} // namespace

void SV_InitGameVM(int randomSeed, int restart, int savegame, SaveGame** save, int loadScripts)
{
    G_LoadMapEntity();
    G_ResetEntityParsePoint();
    G_InitGame(randomSeed, restart, sv.checksum, loadScripts, savegame, save);
    // The game connects the clients afresh.
    if (svs.clients)
    {
        for (int i = 0; i < sv_maxclients->current.integer; ++i)
            svs.clients[i].gentity = nullptr;
    }
    if (com_dedicated->current.integer)
        Com_DvarDump(CON_CHANNEL_DVAR_DUMP, nullptr);
    G_FreeMapEntity();
}

void SV_InitGameProgs(int randomSeed, int savegame, SaveGame** save)
{
    gameInitialized = 1;
    SV_InitGameVM(randomSeed, 0, savegame, save, 1);
}

void SV_ShutdownGameVM(int freeScripts)
{
    G_ShutdownGame(freeScripts);
}

void SV_RestartGameProgs(int randomSeed, int savegame, SaveGame** save, int loadScripts)
{
    R_BeginRemoteScreenUpdate();
    SV_ShutdownGameVM(loadScripts);
    Blackbox_LevelStart(Dvar_GetString("mapname"));
    if (loadScripts)
        Com_SetScriptSettings();
    com_fixedConsolePosition = 0;
    R_EndRemoteScreenUpdate();
    SV_InitGameVM(randomSeed, 1, savegame, save, loadScripts);
}

void SV_ShutdownGameProgs()
{
    Com_SyncThreads();
    sv.state = SS_DEAD;
    if (gameInitialized)
    {
        SV_ShutdownGameVM(1);
        gameInitialized = 0;
    }
}

void SV_CheckLoadLevel(SaveGame* save)
{
    G_CheckLoadGame(sv.checksum, save);
    sv.timeResidual = SV_RESIDUAL_AFTER_LOAD;
}

#ifdef BRANDVELL_TEST_HOOKS
void SV_ResetGameProgsForTest()
{
    gameInitialized = 0;
}
#endif
