// The map commands and map restarts: the names the map commands take and refuse, the restart requests,
// a full restart as a new spawn and a fast restart of the game module alone.
#include "server_fixture.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_server.h"

#include <string>
#include <vector>

namespace
{
class SvMapTest : public ServerTest
{
  protected:
    // Lets a restart count as one of a later main-loop frame than the spawn before it.
    static void NextMainLoopFrame() { com_frameTime += 16; }
};

struct MapNameCase
{
    const char* line;
    const char* spawned;
};

TEST_F(SvMapTest, TheMapCommandsSpawnTheNamedMap)
{
    const MapNameCase cases[] = {
        {"map sample_level\n", "sample_level"},
        {"devmap sample_level\n", "sample_level"},
        {"spmap SAMPLE_LEVEL\n", "sample_level"},
        {"spdevmap sample_level.d3dbsp\n", "sample_level"},
        {"map pel2\n", "pel2a"},
    };
    for (const MapNameCase& c : cases)
    {
        Dvar_SetBool(sv_cheats, false);
        Dvar_SetStringByName("mapname", "");
        ProvideWorld(c.spawned);
        CaughtComError caught = CatchComError([&] { Execute(c.line); });
        EXPECT_FALSE(caught.raised) << c.line << caught.message;
        EXPECT_STREQ(Dvar_GetString("mapname"), c.spawned) << c.line;
        EXPECT_EQ(sv.state, SS_GAME) << c.line;
        EXPECT_TRUE(Dvar_GetBool("sv_cheats")) << c.line;
        EXPECT_TRUE(Dvar_GetBool("com_introPlayed")) << c.line;
        EXPECT_FALSE(Dvar_GetBool("resumelevel")) << c.line;
    }
}

TEST_F(SvMapTest, MapNamesThatArePathsAreRefusedBeforeAnyFileIsTouched)
{
    const char* const names[] = {
        "../sample_level", "maps/sample_level", "maps\\sample_level", "c:sample_level", "/sample_level", "..",
        "x/../y.svg",      "/save.svg",         "0\\savegame.svg",    "d:savegame.svg"};
    for (const char* name : names)
    {
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        Com_ClearCallTrace();
        CaughtComError caught = CatchComError([&] { Execute((std::string("map ") + name + "\n").c_str()); });
        EXPECT_FALSE(caught.raised) << name;
        EXPECT_TRUE(ServerConsoleHolds(std::string("Bad map name: ") + name)) << name;
        EXPECT_EQ(TraceOf({"ExtractMapStringFromSaveGame", "DB_LoadXAssets", "CL_InitLoad"}),
                  std::vector<std::string>{})
            << name;
        EXPECT_FALSE(Dvar_GetBool("sv_running")) << name;
    }
    // An empty name does nothing, silently.
    Com_ClearCallTrace();
    Execute("map \"\"\n");
    EXPECT_TRUE(TraceOf({"CL_InitLoad"}).empty());
}

TEST_F(SvMapTest, ASaveInTheProfileFolderIsAcceptedAndAnUnreadableOneEndsTheLevel)
{
    // The player is told the save could not be read; the reason goes to the console.
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE", Execute("map 0/savegame.svg\n"));
    EXPECT_TRUE(ServerConsoleHolds(PLAIN_TEXT "Unable to extract map string name from save game."));
    EXPECT_TRUE(ServerConsoleHolds("Can't find savegame 0/savegame.svg"));
    EXPECT_EQ(TraceOf({"CL_InitLoad"}), std::vector<std::string>{});
}

TEST_F(SvMapTest, RestartCommandsQueueTheirRequestForTheNextFrame)
{
    Spawn("sample_level");
    Com_ClearCallTrace();
    Execute("fast_restart\n");
    EXPECT_EQ(sv_map_restart, 1);
    EXPECT_EQ(sv_loadScripts, 0);
    Execute("map_restart\n");
    EXPECT_EQ(sv_map_restart, 1);
    EXPECT_EQ(sv_loadScripts, 1);
    // Nothing restarts until the next server frame takes the request.
    EXPECT_TRUE(TraceOf({"G_InitGame", "G_ShutdownGame"}).empty());

    Execute("checkpoint_restart\n");
    EXPECT_EQ(sv_map_restart, 0);
    EXPECT_EQ(sv_loadScripts, 0);
    // The load request is taken at once and lapses: there is no such save.
    EXPECT_STREQ(sv_save_filename, "");
    EXPECT_TRUE(ServerConsoleHolds("Can't find savegame savegame.svg"));

    // Without a next map the level's end disconnects the local player, who was still joining.
    EXPECT_COM_ERROR(ERR_DISCONNECT, "PLATFORM_DISCONNECTED_FROM_SERVER", Execute("nextlevel\n"));
    EXPECT_EQ(TraceCount("G_LoadNextMap"), 1);
}

TEST_F(SvMapTest, AFullRestartSpawnsTheMapAgainAndDropsTheSavePersistence)
{
    Spawn("sample_level");
    G_SetSavePersist(1);
    NextMainLoopFrame();
    sv_map_restart = 1;
    Com_ClearCallTrace();
    // As the next frame carries out "map_restart".
    SV_MapRestart(0, 1, 0);
    EXPECT_EQ(TraceOf({"CL_MapLoading", "G_ShutdownGame", "Com_Restart", "DB_LoadXAssets", "G_InitGame"}),
              (std::vector<std::string>{"CL_MapLoading", "G_ShutdownGame", "Com_Restart", "DB_LoadXAssets",
                                        "G_InitGame"}));
    EXPECT_EQ(G_GetSavePersist(), 0);
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 32);
    EXPECT_EQ(sv.state, SS_GAME);
}

TEST_F(SvMapTest, AFastRestartRestartsOnlyTheGameAndAdvancesTheLowNibble)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    G_SetSavePersist(1);
    const int time = svs.time;
    NextMainLoopFrame();
    Com_ClearCallTrace();
    SV_MapRestart(0, 0, 1);
    EXPECT_EQ(TraceOf({"CL_MapLoading", "Com_Restart", "DB_LoadXAssets", "G_ShutdownGame", "G_LoadMapEntity",
                       "G_ResetEntityParsePoint", "G_InitGame", "G_FreeMapEntity", "G_CheckLoadGame",
                       "ClientConnect"}),
              (std::vector<std::string>{"G_ShutdownGame", "G_LoadMapEntity", "G_ResetEntityParsePoint",
                                        "G_InitGame", "G_ResetEntityParsePoint", "G_ResetEntityParsePoint",
                                        "G_FreeMapEntity", "G_CheckLoadGame", "ClientConnect"}));
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 0x11);
    // The restarted level starts without it: the reconnection took the value before.
    EXPECT_EQ(G_GetSavePersist(), 0);
    EXPECT_EQ(sv.state, SS_GAME);
    EXPECT_EQ(sv.restarting, 0);
    EXPECT_EQ(sv.numSoftRestarts, 1);
    EXPECT_EQ(sv.timeResidual.load(), 65);
    EXPECT_EQ(svs.time.load(), time);
    EXPECT_EQ(svs.snapFlagServerBit, 0);
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
    EXPECT_EQ(cl->header.clientReportedState, CA_DISCONNECTED);
}

TEST_F(SvMapTest, AClientTheRestartedGameRefusesIsDroppedAndTheRestartGoesOn)
{
    Spawn("sample_level");
    // A remote client without the server's password.
    SetUpClient(CS_ACTIVE, NA_IP);
    Dvar_SetStringByName("g_password", "secret");
    NextMainLoopFrame();
    SV_MapRestart(0, 0, 1);
    EXPECT_TRUE(ServerConsoleHolds("SV_MapRestart_f: dropped client 0 - denied!"));
    EXPECT_EQ(sv.state, SS_GAME);
    EXPECT_EQ(sv.restarting, 0);
}

TEST_F(SvMapTest, TheLowNibbleOfTheServerIdWraps)
{
    Spawn("sample_level");
    sv_serverId_value = 0x1F;
    NextMainLoopFrame();
    SV_MapRestart(0, 0, 1);
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 0x10);
}

TEST_F(SvMapTest, ASecondFastRestartInTheSameMainLoopFrameDoesNothing)
{
    Spawn("sample_level");
    Com_ClearCallTrace();
    SV_MapRestart(0, 0, 1);
    EXPECT_TRUE(TraceOf({"G_InitGame", "G_ShutdownGame"}).empty());
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 16);
    NextMainLoopFrame();
    SV_MapRestart(0, 0, 1);
    Com_ClearCallTrace();
    SV_MapRestart(0, 0, 1);
    EXPECT_TRUE(TraceOf({"G_InitGame", "G_ShutdownGame"}).empty());
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 17);
}

TEST_F(SvMapTest, AFastRestartAfterTheGameTypeChangedIsAFullOne)
{
    Spawn("sample_level");
    G_SetSavePersist(1);
    I_strncpyz(sv.gametype, "other", sizeof(sv.gametype));
    NextMainLoopFrame();
    Com_ClearCallTrace();
    SV_MapRestart(0, 0, 1);
    EXPECT_EQ(TraceCount("Com_Restart"), 1);
    EXPECT_EQ(G_GetSavePersist(), 0);
    EXPECT_STREQ(sv.gametype, "cmp");
    EXPECT_EQ(Dvar_GetInt("sv_serverid"), 32);
}

TEST_F(SvMapTest, AFastRestartFromAMissingSaveEndsAtTheLoadWithoutTheRestoredCallback)
{
    Spawn("sample_level");
    NextMainLoopFrame();
    Com_ClearCallTrace();
    // With no save to restore, the restart ends at the load and no restored callback runs.
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE", SV_MapRestart(1, 0, 1));
    EXPECT_EQ(TraceCount("Scr_SaveRestored"), 0);
}

TEST_F(SvMapTest, RestartingWithoutAServerOnlySaysSo)
{
    Com_ClearCallTrace();
    SV_MapRestart(0, 0, 1);
    EXPECT_TRUE(ServerConsoleHolds("Server is not running."));
    EXPECT_TRUE(TraceOf({"G_InitGame", "CL_MapLoading"}).empty());
}
} // namespace
