// The real client on the sample disc's levels, with the whole engine started and the server thread
// running: the map command joins it to the local server, the game state starts its client game, the
// first active snapshot starts its clock and the main loop's frames draw the client game; a map change
// and the quit shut the client game down again.
#include "../server/server_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main_services.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "host/movie/movie_control.h"
#include "game/g_client.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_level_change.h"
#include "game/g_local.h"
#include "game_script/scr_const.h"
#include "hud/cg_screen_effects.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "sound/snd_local.h"
#include "ui/ui_menus.h"
#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace
{
constexpr int MAX_FRAMES = 400;

class ClientLevelBootTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // No weapon is registered before the first level, whichever side an earlier test left owning
        // them: the level's server registers its own and lists them for the client.
        Com_FreeWeaponInfoMemory(1);
        Com_FreeWeaponInfoMemory(2);
        // Both controllers drive local client 0, as at start-up: a level start joins it.
        CL_AcceptInputFromAllControls();
        strayConnectResponse_ = false;
    }

    // One main-loop frame. The console history keeps only its last lines, which a level's frames soon
    // fill, so a stray connection answer is looked for after every frame, not once at the end.
    static void Frame()
    {
        Com_Frame();
        strayConnectResponse_ =
            strayConnectResponse_ || ServerConsoleHolds("connectResponse packet while not connecting");
    }

    static inline bool strayConnectResponse_ = false;

    // Runs main-loop frames until the client game has started; the calls of the frame that started it.
    static std::vector<std::string> RunUntilStarted()
    {
        for (int frames = 0; frames < MAX_FRAMES && !clientUIActives[0].cgameInitialized; ++frames)
        {
            Com_ClearCallTrace();
            Frame();
        }
        EXPECT_TRUE(clientUIActives[0].cgameInitialized);
        return Trace();
    }

    // Runs main-loop frames until the client is active and its client game has drawn `drawn` frames of
    // moving time; the frames it took.
    static int RunUntilActive(int drawn)
    {
        int frames = 0;
        int lastTime = 0;
        for (int seen = 0; frames < MAX_FRAMES && seen < drawn; ++frames)
        {
            Frame();
            if (clientUIActives[0].connectionState != CA_ACTIVE || !cgArray || cgArray->time <= lastTime)
                continue;
            lastTime = cgArray->time;
            ++seen;
        }
        return frames;
    }

    // The calls from the first of `first` on, up to and including the first of `last` after it, without
    // the remote console's flushes that the loading screen's updates make in between.
    static std::vector<std::string> Between(const std::vector<std::string>& trace, const char* first,
                                            const char* last)
    {
        std::vector<std::string> out;
        auto at = std::find(trace.begin(), trace.end(), first);
        for (; at != trace.end(); ++at)
        {
            if (*at != "RConsSendText")
                out.push_back(*at);
            if (*at == last)
                break;
        }
        return out;
    }
};

// The client game's start-up as the stand-ins it reaches record it, and the client's steps around it: the
// steps up to the game check (the screen effects' reset reaches the flame effects), then those after it
// (weapons, collision map and world, media with its items, rumbles and menus, entities, the level values
// from the config strings, the calls of the level's client script), to the map entity's release.
std::vector<std::string> ClientGameStart(const std::string& map)
{
    std::vector<std::string> calls = {
        "CG_ClearCompassPingData", "SND_FadeIn", "Phys_Init", "Ragdoll_Init",
        // The sound's client-game start: every sound stopped (which with one local client also drops
        // environment slots 1 and 2 and bus-volume groups 1 to 4), its pause settings and resets, the
        // master faded in last.
        "SND_ResetPauseSettingsToDefaults", "Snd_WhizbyReset", "Snd_AutoSimReset", "Snd_WaterInit",
        "SND_FadeIn", "CG_ParseAllObjectives", "CG_ParseAllMarkers", "UI_LoadIngameMenus",
        // Past the game check.
        // The media's item weapons are registered in between, which records nothing (the registration's own
        // tests are the view model's).
        "CL_CM_LoadMap", "Menu_Setup", "LoadWorld", "R_LoadWorld",
        // The render world's set-up, in the world load's order.
        "R_WorldLod_Init", "R_SimpleWaterSetupPostWorldLoad", "R_FoliageInitModels",
        "R_CopyParseParamsToDvars", "R_UpdateLightsFromDvars", "R_FlushSun", "R_ResetShadowCookies",
        "R_ClearSkyboxModel", "RB_SetBspImages", "DynEntCl_InitFilter", "R_GenerateShadowMapCasterCells",
        "R_VertexStream2_Init", "FX_InitSystem", "G_LoadMapEntity",
        // The flames start over with the media (their console variables are registered once).
        "Flame_Init_DVars", "UI_LoadMenus", "UI_AddMenuList",
        // The client-only entities spawned from the entity string, read from its start and rewound after.
        "G_ResetEntityParsePoint", "G_ResetEntityParsePoint", "DynEntCl_InitEntities",
        "R_StreamAllocThreadAndMemory",
        // The level values: the cull distance (which the renderer keeps without a record) and fog; then the
        // fog of the level.
        "R_SwitchFog"};
    // The yard's script menu (its orders), named by a config string, loaded with its own list; the yard's
    // fog, which its script sets, is taken from its config string before the switch to it (the walkable
    // level has none and switches to no fog).
    if (map == "sample_yard")
        calls.insert(calls.end(), {"Load_ScriptMenu", "UI_LoadMenus", "UI_AddMenuList", "R_SetFogFromServer"});
    calls.insert(calls.end(), {"R_SwitchFog", "Flame_Init_DVars"});
    // The client's structs from the rewound entity text; the level's client script: its loop sound on a
    // client-only slot fades in, then its effect and its sound, each sound picked from the sound system's
    // aliases by name. The yard's sounds are on its disc and play, the level's are not and fall silent.
    const bool heard = map == "sample_yard";
    calls.push_back("G_ResetEntityParsePoint");
    calls.push_back("Com_PickSoundAlias");
    if (heard)
    {
        calls.push_back("Com_PickSoundAliasFromList");
        calls.push_back("SND_FadeInSoundAlias");
    }
    if (map == "sample_level")
        calls.push_back("FX_PlayOrientedEffect");
    calls.push_back("Com_PickSoundAlias");
    if (heard)
    {
        calls.push_back("Com_PickSoundAliasFromList");
        calls.push_back("SND_PlaySoundAlias");
    }
    calls.push_back("G_FreeMapEntity");
    return calls;
}

// The client game's shutdown, each of its entities released in turn (the 1,024 network entities and the
// predicted player), its client-only entities each shut down and its object freed (the eight of the fire sounds,
// the yard's flag, which its map makes a client-side script model, and those of the level's client script;
// sample_level's second, its looped effect, lets go of the effect it holds), then the physics and the menus
// that stop with it as hunk users.
std::vector<std::string> ClientGameShutdown(const std::string& map)
{
    std::vector<std::string> calls = {"CG_ClearPredictionCollisionCache",
                                      // The sound's client-game end: the master faded in first.
                                      "SND_FadeIn",
                                      "SND_ResetPauseSettingsToDefaults",
                                      "Snd_WhizbyReset",
                                      "Snd_AutoSimReset",
                                      "Snd_WaterInit",
                                      "CG_StopAllRumbles",
                                      "CG_FreeClientDObjInfo",
                                      "CG_FreeEntityDObjInfo",
                                      "Ragdoll_Shutdown",
                                      "R_StreamFreeThreadAndMemory",
                                      "FX_KillAllEffects",
                                      "FX_ShutdownSystem",
                                      "DynEntCl_Shutdown"};
    const bool level = map == "sample_level";
    // The entities' shutdowns record nothing of their own but for the effect let go of after the first.
    if (level)
    {
        // The effects stopped before the entities, but a shutdown keeps the unique handles until the next
        // start: the handle still names its (emptied) record, which is let go of without effect.
        calls.push_back("UniqueHandleToEffect");
        calls.push_back("FX_ThroughWithEffect");
    }
    for (const char* call : {"CG_ClearCompassPingData", "UI_Shutdown"})
        calls.push_back(call);
    return calls;
}

// The calls from the client game's shutdown to the menus' shutdown, a run of one call as one entry.
std::vector<std::string> ShutdownCalls(const std::vector<std::string>& trace)
{
    std::vector<std::string> out;
    auto at = std::find(trace.begin(), trace.end(), "CG_ClearPredictionCollisionCache");
    while (at != trace.end())
    {
        auto run = std::find_if(at, trace.end(), [&](const std::string& call) { return call != *at; });
        const long count = run - at;
        if (*at != "RConsSendText")
            out.push_back(count > 1 ? *at + " x" + std::to_string(count) : *at);
        if (*at == "UI_Shutdown")
            break;
        at = run;
    }
    return out;
}

TEST_F(ClientLevelBootTest, TheSampleLevelsStartTheClientGameItsFramesRunOnTheSnapshotsAndItStopsAgain)
{
    bool levelRunning = false;
    for (const char* map : {"sample_level", "sample_yard"})
    {
        SCOPED_TRACE(map);
        Com_ClearCallTrace();
        Execute((std::string("devmap ") + map + "\n").c_str());
        // A map change stops the running client game before the new level loads.
        if (levelRunning)
        {
            EXPECT_EQ(ShutdownCalls(Trace()), ClientGameShutdown("sample_level"));
            EXPECT_FALSE(clientUIActives[0].cgameInitCalled);
            EXPECT_FALSE(clientUIActives[0].cgameInitialized);
        }
        EXPECT_FALSE(clientUIActives[0].cgameInitialized);

        cg_activeLocalEntities[0] = {};
        cg_freeLocalEntities[0] = nullptr;
        const std::vector<std::string> startup = RunUntilStarted();
        // Compared as lines, so that a difference shows where it is in the whole list.
        const auto lines = [](const std::vector<std::string>& calls)
        {
            std::string text;
            for (const std::string& call : calls)
                text += call + "\n";
            return text;
        };
        EXPECT_EQ(lines(Between(startup, "CG_ClearCompassPingData", "G_FreeMapEntity")),
                  lines(ClientGameStart(map)));
        // The sample disc's HUD layout was read: the compass takes its size from the layout's menu.
        EXPECT_FLOAT_EQ(cgsArray[0].compassWidth, 120.0f);
        EXPECT_FLOAT_EQ(cgsArray[0].compassHeight, 120.0f);
        // The level's client script holds a loop sound on its first client-only slot and finds its marker
        // by the name it gave it; the yard's map took the slots before it for its flag, a client-side
        // script model, and its two crates, client-only destructibles.
        const bool yard = std::string(map) == "sample_yard";
        const int soundSlot = yard ? 3 : 0;
        EXPECT_STREQ(cg_fakeEntitiesArray[0][soundSlot].soundAlias, yard ? "sample_yard_wind" : "sample_pit_hum");
        EXPECT_TRUE(cg_fakeEntitiesInuseArray[0][soundSlot]);
        if (yard)
        {
            for (int slot = 0; slot < 3; ++slot)
            {
                EXPECT_TRUE(cg_fakeEntitiesInuseArray[0][slot]) << slot;
                EXPECT_EQ(cg_fakeEntitiesArray[0][slot].cent.nextState.eType, ET_SCRIPTMOVER) << slot;
            }
            EXPECT_NE(cg_fakeEntitiesArray[0][1].cent.destructible, nullptr);
            EXPECT_NE(cg_fakeEntitiesArray[0][2].cent.destructible, nullptr);
        }
        if (std::string(map) == "sample_level")
        {
            EXPECT_EQ(cg_fakeEntitiesArray[0][1].cent.nextState.eType, ET_LOOP_FX);
            EXPECT_EQ(cg_fakeEntitiesArray[0][1].cent.nextState.lerp.u.loopFx.period, 3000);
        }
        // The start emptied the local entities: no tracer in flight, every record free.
        EXPECT_EQ(cg_activeLocalEntities[0].next, &cg_activeLocalEntities[0]);
        EXPECT_EQ(cg_activeLocalEntities[0].prev, &cg_activeLocalEntities[0]);
        EXPECT_EQ(cg_freeLocalEntities[0], &cg_localEntities[0][0]);
        EXPECT_EQ(clientUIActives[0].connectionState, CA_PRIMED);
        // The client registered the server's weapon list in its order.
        EXPECT_GT(BG_GetNumWeapons(), 1u);
        EXPECT_STREQ(BG_GetWeaponDef(1)->szInternalName, "defaultweapon");

        // The frames run the level's client script on: sample_level's client-only crate rises for 0.1 s
        // and its script, told "movedone", rings.
        bool crateRang = map != std::string("sample_level");
        for (int frames = 0; frames < MAX_FRAMES && !crateRang; ++frames)
        {
            Com_ClearCallTrace();
            Frame();
            for (int i = 0; i < com_callTraceCount && !crateRang; ++i)
                crateRang = std::string(com_callTrace[i]) == "Com_PickSoundAlias" &&
                            std::string(com_callTraceArgs[i]).rfind("sample_crate_risen", 0) == 0;
        }
        EXPECT_TRUE(crateRang);
        ASSERT_LT(RunUntilActive(10), MAX_FRAMES);
        EXPECT_EQ(clientUIActives[0].connectionState, CA_ACTIVE);
        // The frames drew the server's snapshots: the client game's time lies between the two it
        // interpolates, the later of which is the newest the client holds.
        ASSERT_NE(cgArray->snap, nullptr);
        EXPECT_GT(cgArray->snap->serverTime, 0);
        const snapshot_s* newest = cgArray->nextSnap ? cgArray->nextSnap : cgArray->snap;
        // The later is the newest the client holds, or the one before it: a snapshot parsed after the
        // client game took its pair waits for the next transition (the yard's vehicles and their
        // collision maps make its first snapshots large enough to arrive a frame apart).
        EXPECT_LE(newest->serverTime, clients[0].snap.serverTime);
        EXPECT_GE(newest->serverTime, clients[0].snap.serverTime - 100);
        EXPECT_LE(cgArray->time, newest->serverTime);
        EXPECT_GE(cgArray->time, cgArray->snap->serverTime - 100);
        EXPECT_FALSE(strayConnectResponse_) << "the client took no answer it did not ask for";
        // The level's soldiers wear a body with the eye their thinking looks from.
        EXPECT_FALSE(ServerConsoleHolds("Actor dobj doesn't have TAG_EYE"));
        levelRunning = true;
    }

    // The quit's client shutdown stops the client game too.
    Com_ClearCallTrace();
    CL_Shutdown(0);
    EXPECT_EQ(ShutdownCalls(Trace()), ClientGameShutdown("sample_yard"));
    EXPECT_FALSE(clientUIActives[0].cgameInitCalled);
    EXPECT_EQ(cgArray->time, 0) << "the client game's state is cleared";
}

// The bytes of the high end of the first bank that the client's per-local-client phase holds: from the
// end's position when the next phase opened (or the end's position, when it is the newest) up to its own.
struct PhaseSpan
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    bool Holds(const void* block, size_t size) const
    {
        const uint8_t* at = static_cast<const uint8_t*>(block);
        return at >= begin && at + size <= end;
    }
};

PhaseSpan PerLocalClientPhase()
{
    const PhysicalMemoryPrim& high = g_mem.prim[PHYS_ALLOC_HIGH];
    for (uint32_t i = 0; i < high.allocListCount; ++i)
    {
        if (!high.allocList[i].name || std::strcmp(high.allocList[i].name, "perLocalClient"))
            continue;
        const uint32_t below = i + 1 < high.allocListCount ? high.allocList[i + 1].pos : high.pos;
        return {g_mem.buf + below, g_mem.buf + high.allocList[i].pos};
    }
    return {};
}

// The client game's records are blocks of the client's per-local-client phase, at the high end of the
// first bank: each level start finds them in memory the phase holds (no zone a level load frees lies
// under them), and a server shutdown and respawn gives both ends of the bank back where they were.
// The disc's "video/cin_levels.txt" names each level's loading movie after it: the yard has its own,
// played from the disc while the level loads, a frame at a time in order; the sample level has none, so
// its open falls back to "default". Both are shown on the render thread while the main thread loads.
TEST_F(ClientLevelBootTest, EachLevelLoadsBehindItsLoadingMovieOrTheDefaultOne)
{
    for (const char* map : {"sample_yard", "sample_level"})
    {
        SCOPED_TRACE(map);
        MovieHostClearCallLog();
        Execute((std::string("devmap ") + map + "\n").c_str());
        RunUntilStarted();
        const std::vector<std::string> log = MovieHostCallLog();
        std::vector<std::string> opens;
        std::vector<int> decoded;
        for (const std::string& line : log)
        {
            if (line.rfind("BinkOpen ", 0) == 0)
                opens.push_back(line);
            else if (line.rfind("BinkDoFrame ", 0) == 0)
                decoded.push_back(std::stoi(line.substr(12)));
        }
        const bool yard = !std::strcmp(map, "sample_yard");
        const std::vector<std::string> wantOpens =
            yard ? std::vector<std::string>{"BinkOpen video/sample_yard.bik 0x01104400"}
                 : std::vector<std::string>{"BinkOpen video/sample_level.bik 0x01104400",
                                            "BinkOpen video/default.bik 0x01104400"};
        EXPECT_EQ(opens, wantOpens);
        ASSERT_FALSE(decoded.empty()) << "no frame of the loading movie was decoded";
        // In order; a movie that does not loop shows its last frame until it is stopped.
        const int lastFrame = yard ? 24 : 8;
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_EQ(decoded[i], std::min(int(i) + 1, lastFrame)) << "frame " << i;
    }

    // The disc's shared zone keeps a movie of its own, which plays from memory.
    MovieHostClearCallLog();
    R_Cinematic_StartPlayback("sample_intro", 0x8 | 0x20, 1.0f);
    for (int frames = 0; frames < 30; ++frames)
        Frame();
    const std::vector<std::string> log = MovieHostCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "BinkOpen (memory) 0x04104400"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BinkDoFrame 1"), log.end());
    R_Cinematic_StopPlayback();
    for (int frames = 0; frames < 5; ++frames)
        Frame();
    EXPECT_EQ(MovieHostCallLog().back(), "BinkClose");
}

TEST_F(ClientLevelBootTest, TheClientGamesRecordsStayInThePerLocalClientPhaseAcrossRespawns)
{
    for (const char* map : {"sample_yard", "sample_level"})
    {
        uint32_t ends[2] = {};
        for (int start = 0; start < 2; ++start)
        {
            SCOPED_TRACE(std::string(map) + (start ? " after a respawn" : ""));
            if (start)
                Execute("killserver\n");
            Execute((std::string("devmap ") + map + "\n").c_str());
            RunUntilStarted();
            const PhaseSpan phase = PerLocalClientPhase();
            ASSERT_NE(phase.begin, nullptr) << "the phase is open";
            EXPECT_TRUE(phase.Holds(cgDC, sizeof(*cgDC)));
            EXPECT_TRUE(phase.Holds(cgArray, sizeof(*cgArray)));
            EXPECT_TRUE(phase.Holds(cgsArray, sizeof(*cgsArray)));
            EXPECT_TRUE(phase.Holds(cg_weaponsArray[0], sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS));
            EXPECT_TRUE(phase.Holds(cg_entitiesArray[0], sizeof(centity_s) * CG_MAX_ENTITIES));
            EXPECT_TRUE(phase.Holds(cg_entityOriginArray[0], sizeof(float[3]) * CG_MAX_ENTITY_NUMBERS));
            if (!start)
            {
                ends[0] = g_mem.prim[PHYS_ALLOC_LOW].pos;
                ends[1] = g_mem.prim[PHYS_ALLOC_HIGH].pos;
                continue;
            }
            EXPECT_EQ(g_mem.prim[PHYS_ALLOC_LOW].pos, ends[0]) << "the low end";
            EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].pos, ends[1]) << "the high end";
        }
    }
}

// The level's client script carries the map's omni light over the pit on a client-only entity and makes
// it flicker: the entity holds the map light's values, its intensity goes between the compiled one and two
// fifths of it as the script's waits run out, and the scene's record of the light follows it.
TEST_F(ClientLevelBootTest, TheLevelsClientScriptLightsThePitAndMakesItFlicker)
{
    Execute("devmap sample_level\n");
    RunUntilStarted();
    ASSERT_LT(RunUntilActive(5), MAX_FRAMES);
    ASSERT_GT(comWorld.primaryLightCount, 2u);
    const ComPrimaryLight& map = comWorld.primaryLights[2];
    const centity_s* light = nullptr;
    for (int slot = 0; slot < cg_numFakeEntities[0] && !light; ++slot)
    {
        const centity_s& cent = cg_fakeEntitiesArray[0][slot].cent;
        if (cg_fakeEntitiesInuseArray[0][slot] && cent.nextState.eType == ET_PRIMARY_LIGHT)
            light = &cent;
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->nextState.index.primaryLight, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(light->pose.origin[i], map.origin[i]) << i;
    // The colour (0.55, 0.7, 1) of full intensity 1 in bytes.
    const LerpEntityStatePrimaryLight& values = light->nextState.lerp.u.primaryLight;
    EXPECT_EQ(values.colorAndExp[0], 140);
    EXPECT_EQ(values.colorAndExp[1], 179);
    EXPECT_EQ(values.colorAndExp[2], 255);
    EXPECT_EQ(values.radius, map.radius);

    // Frame by frame: the intensities the script set, in the order it set them, and the least and most of
    // the scene record's blue, which is the entity's blue at the frame's blend of its two last intensities.
    std::vector<float> set = {values.intensity};
    float leastBlue = 2.0f;
    float mostBlue = -1.0f;
    const GfxLight& record = cgArray->refdef.primaryLights[2];
    for (int frame = 0; frame < MAX_FRAMES && set.size() < 5; ++frame)
    {
        Com_Frame();
        if (values.intensity != set.back())
            set.push_back(values.intensity);
        leastBlue = std::min(leastBlue, record.color[2]);
        mostBlue = std::max(mostBlue, record.color[2]);
        EXPECT_EQ(record.radius, map.radius);
    }
    ASSERT_EQ(set.size(), 5u);
    // Whichever phase the first active frame met, the two intensities take turns.
    const float dim = 0.4f;
    EXPECT_FLOAT_EQ(std::min(set[0], set[1]), dim);
    EXPECT_FLOAT_EQ(std::max(set[0], set[1]), 1.0f);
    for (size_t i = 2; i < set.size(); ++i)
        EXPECT_EQ(set[i], set[i % 2]) << i;
    EXPECT_FLOAT_EQ(leastBlue, dim);
    EXPECT_FLOAT_EQ(mostBlue, 1.0f);
}

// The server game's senders of the client game's screen and sound commands (a respawn's reset, a
// mission's end with its fade and shell-shock sound) reach the client game's consumers over the real
// connection: the letters "q", "A", "X", "4", "0", "Y" and "U", "E".
TEST_F(ClientLevelBootTest, TheServerGamesCommandsReachTheClientGamesConsumers)
{
    Dvar_RegisterString("ui_deadquote", "", 0, "The quote shown when the player dies");
    Execute("devmap sample_level\n");
    RunUntilStarted();
    ASSERT_LT(RunUntilActive(5), MAX_FRAMES);
    // The game's records are the server thread's: it waits while they are changed here.
    Com_SyncThreads();
    const int sent = svs.clients[0].reliableSequence;
    Dvar_SetStringByName("ui_deadquote", "never again");
    respawn(&g_entities[0]);
    // A level end needs a living player who is not reloading; the client's entity here is none yet.
    Dvar_SetInt(g_reloading, 0);
    Scr_SetString(&g_entities[0].classname, scr_const.player, SCRIPTINSTANCE_SERVER);
    g_entities[0].health = 100;
    level.bMissionSuccess = 1;
    G_ChangeLevel();
    ASSERT_EQ(svs.clients[0].reliableSequence - sent, 8) << "the senders queued their commands";
    Dvar_SetStringByName("ui_deadquote", "");

    // Each consumer's effect, in the order the commands were sent: the time scale, the double vision and
    // the death quote's fade of the respawn, then the level end's fade-out and the shell shock's bus
    // volumes ("q 0" fades the sound out, "A" does nothing, "0" stops the water drops). The records start
    // from values no command gives, so that each command's effect shows in the frame that ran it. The
    // death quote's fade and the level end's arrive in one frame, where the later one holds the record;
    // the death quote shows in its start time below.
    cg_s* cg = cgArray;
    cg->timeScaleTimeStart = 0;
    cg->refdef.doubleVision.cur = cg->refdef.doubleVision.targ = 0.5f;
    s_screenFade[0] = {-1.0f, -1.0f, -1, -1};
    std::vector<std::string> reached;
    ScreenFade fade = s_screenFade[0];
    for (int frame = 0; frame < MAX_FRAMES && reached.size() < 4; ++frame)
    {
        Com_ClearCallTrace();
        Com_Frame();
        if (cg->timeScaleTimeStart && std::find(reached.begin(), reached.end(), "timescale") == reached.end())
        {
            reached.push_back("timescale");
            EXPECT_EQ(cg->timeScaleTimeEnd - cg->timeScaleTimeStart, g_deathDelay->current.integer);
            EXPECT_EQ(cg->timeScaleStart, 1.0f);
            EXPECT_FLOAT_EQ(cg->timeScaleEnd, 0.1f);
        }
        if (cg->refdef.doubleVision.targ == 0.0f &&
            std::find(reached.begin(), reached.end(), "double vision") == reached.end())
        {
            reached.push_back("double vision");
            EXPECT_EQ(cg->refdef.doubleVision.cur, 0.0f) << "no duration: at the target at once";
        }
        if (s_screenFade[0].alpha != fade.alpha || s_screenFade[0].startTime != fade.startTime)
        {
            fade = s_screenFade[0];
            reached.push_back("fade " + std::to_string(static_cast<int>(fade.alpha * 255.0f + 0.5f)));
        }
        if (g_snd.busVolGroups[1].active &&
            std::find(reached.begin(), reached.end(), "bus volumes 1") == reached.end())
            reached.push_back("bus volumes 1");
    }
    ASSERT_EQ(reached.size(), 4u) << ::testing::PrintToString(reached);
    EXPECT_EQ(reached[0], "timescale");
    EXPECT_EQ(reached[1], "double vision");
    EXPECT_EQ(reached[2], "fade 255") << "the level end's fade to black";
    EXPECT_EQ(reached[3], "bus volumes 1");
    EXPECT_EQ(g_snd.busVol, &g_snd.busVolGroups[1]);
    EXPECT_STREQ(Dvar_GetString("ui_deadquote"), "never again");
    EXPECT_GT(cgArray->deadquoteStartTime, 0);
    EXPECT_GT(cgArray->waterDropStopTime, 0);
}

// The level script's HUD message reaches the 2-D sink as its label with the count-down filled in at the
// label's placeholder, and its waypoint marks the door with the objective icon.
TEST_F(ClientLevelBootTest, TheLevelScriptsHudMessageAndDoorWaypointAreDrawn)
{
    Execute("devmap sample_level\n");
    RunUntilStarted();
    ASSERT_LT(RunUntilActive(5), MAX_FRAMES);
    const std::regex message("\ntext \"Time at the door [01]:[0-5][0-9] left\"");
    bool shown = false;
    bool marked = false;
    for (int frame = 0; frame < MAX_FRAMES && !(shown && marked); ++frame)
    {
        R_ClearDrawLog();
        Com_Frame();
        const std::string& log = R_DrawLog();
        shown = shown || std::regex_search(log, message);
        marked = marked || log.find("material=objective\n") != std::string::npos;
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(marked);
}

// A client game that fails before its client scripts load, after a level whose scripts ran and were
// freed: the error's shutdown starts no callback of the freed scripts, and the next level's client game
// starts. The weapon list's leading blank names an empty weapon first, which the client game
// refuses.
TEST_F(ClientLevelBootTest, AClientGameFailingBeforeItsScriptsLoadStartsNoCallbackOfTheLevelBefore)
{
    Execute("devmap sample_level\n");
    RunUntilStarted();
    ASSERT_LT(RunUntilActive(5), MAX_FRAMES);
    ASSERT_NE(cg_scr_data.localclientdisconnect, 0) << "the level's scripts found the callback";

    Execute("devmap sample_level\n");
    Com_SyncThreads();
    char weapons[1024];
    SV_GetConfigstring(CS_WEAPONS, weapons, sizeof(weapons));
    SV_SetConfigstring(CS_WEAPONS, (std::string(" ") + weapons).c_str());
    for (int frames = 0; frames < MAX_FRAMES && !ServerConsoleHolds("Weapon index mismatch for ''"); ++frames)
        Com_Frame();
    EXPECT_TRUE(ServerConsoleHolds("Weapon index mismatch for ''"));
    EXPECT_FALSE(clientUIActives[0].cgameInitialized);

    // Back at the menu, the controllers join the next level start again, whose client game starts.
    CL_AcceptInputFromAllControls();
    Execute("devmap sample_level\n");
    RunUntilStarted();
    EXPECT_NE(cg_scr_data.localclientdisconnect, 0) << "the new level's scripts found the callback";
}
} // namespace
