// Water sounds on real channels: the splashes and voices of diving and surfacing, the gulps, the two loops
// crossfaded by speed and faded out on leaving, the depth of the listener's eye, the records of other
// entities, and the simple play functions.
#include "tests/sound/snd_play_fixture.h"

#include "core/call_trace.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "sound/snd_init.h"
#include "sound/snd_levels.h"
#include "sound/snd_update.h"
#include "sound/snd_water.h"

#include <deque>
#include <string>
#include <vector>

namespace
{
using namespace sndtest;

const SndEntHandle PLAYER = SND_MakeEntHandle(0, 0, false);
constexpr float VIEW = 60.0f;    // eye height; the surface is at 0
constexpr float UNDER = -100.0f; // origin heights: the eye under the surface
constexpr float ABOVE = 10.0f;   // out of the water

const char* const kNames[] = {
    "dive_in_start", "dive_in", "surface",        "vx_surface_drown",
    "vx_surface",    "vx_gulp", "swim_idle_loop", "swim_loop",
};

class SndWater : public SndPlayTest
{
  protected:
    void SetUp() override
    {
        SndPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        OSHostSetVirtualClock(true);
        LoadWaterZone();
        SND_InitWaterSounds();
        Snd_WaterInit();
        memset(static_cast<void*>(g_snd_ent_water), 0, sizeof(g_snd_ent_water));
        // Sound time counts from its first reading; past the first second, which a fresh record's
        // transition at 0 holds.
        Sys_Milliseconds();
        Advance(5000);
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        g_snd_water_sounds_1p = {};
        g_snd_water_sounds_3p = {};
        Snd_WaterInit();
        memset(static_cast<void*>(g_snd_ent_water), 0, sizeof(g_snd_ent_water));
        OSHostSetVirtualClock(false);
        SndPlayTest::TearDown();
    }

    static void Advance(int ms) { OSHostAdvanceClock(OSTime(ms) * OS_TICKS_PER_MSEC); }
    static void Player(float z, float speed = 0.0f)
    {
        const float position[3] = {0.0f, 0.0f, z};
        SND_UpdateWaterPlayer(0, PLAYER, speed, position, VIEW, 0.0f);
    }
    static void Ent(int entity, float x, float z, float speed = 0.0f)
    {
        const float position[3] = {x, 0.0f, z};
        SND_UpdateWaterEnt(0, SND_MakeEntHandle(0, entity, false), speed, position, VIEW, 0.0f);
    }
    // The script volume a playback moves to.
    static float VolumeOf(int id)
    {
        const int index = SND_GetPlaybackChannel(id);
        EXPECT_GE(index, 0) << "playback " << id;
        return index < 0 ? -1.0f : g_snd.chaninfo[index].script_fade.get_goal();
    }
    // Under water since now.
    static void Dive()
    {
        Player(ABOVE);
        Player(UNDER);
    }

  private:
    std::deque<std::string> names_;
    std::deque<snd_alias_t> aliases_;
    std::vector<snd_alias_list_t> lists_;

    // The sixteen water lists: one-shots that play the fixture's 2,000 ms sound, loops its looping one.
    void LoadWaterZone()
    {
        for (const char* suffix : {"", "_plr"})
            for (const char* base : kNames)
            {
                const std::string& name = names_.emplace_back(std::string(base) + suffix);
                const bool loop = strstr(base, "loop") != nullptr;
                snd_alias_t& a = aliases_.emplace_back(*A(loop ? "hum" : "shot"));
                a.aliasName = name.c_str();
                a.aliasNameHash = int(DB_HashName(name.c_str()));
            }
        for (snd_alias_t& a : aliases_)
            lists_.push_back({a.aliasName, &a, 1});
        FFZone zone;
        for (snd_alias_list_t& list : lists_)
            zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = &list}});
        const CaughtComError caught =
            CatchComError([&] { FF_LoadZoneBytes(FF_WriteZone(zone), "water", 1); });
        ASSERT_FALSE(caught.raised) << caught.message;
    }
};

TEST_F(SndWater, TheListsAreFoundByTheirNamesAndThePlayersByTheirPlrForms)
{
    snd_alias_list_t* const* third = &g_snd_water_sounds_3p.dive_in_start;
    snd_alias_list_t* const* first = &g_snd_water_sounds_1p.dive_in_start;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_NE(third[i], nullptr) << kNames[i];
        ASSERT_NE(first[i], nullptr) << kNames[i];
        EXPECT_STREQ(third[i]->aliasName, kNames[i]);
        EXPECT_EQ(first[i]->aliasName, std::string(kNames[i]) + "_plr");
    }
}

TEST_F(SndWater, TheEntrySplashIsLouderTheFasterTheDive)
{
    const struct
    {
        float speed, volume;
    } cases[] = {{250.0f, 1.0f}, {500.0f, 1.0f}, {0.0f, 0.1f}, {125.0f, 0.325f}, {-20.0f, 0.1f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Snd_WaterInit();
        Com_ClearCallTrace();
        Player(ABOVE, c.speed);
        EXPECT_TRUE(StartedAliases().empty());
        Player(UNDER, c.speed);
        EXPECT_EQ(StartedAliases(), (std::vector<std::string>{"dive_in_start_plr", "dive_in_plr"}));
        EXPECT_NEAR(VolumeOf(g_snd_player_water.startId), c.volume, 1e-6f);
        EXPECT_EQ(VolumeOf(g_snd_player_water.enterId), 1.0f) << "the entry sound at its own volume";
        EXPECT_EQ(g_snd_player_water.lastTransition, unsigned(Sys_Milliseconds()));
    }
}

TEST_F(SndWater, SurfacingSplashesAndAfterALongDiveTheVoiceSurfacesToo)
{
    const struct
    {
        int underMs;
        float speed;
        std::vector<std::string> started;
        float splash;
    } cases[] = {
        {3000, 0.0f, {"surface_plr"}, 0.1f},
        {5000, 50.0f, {"surface_plr", "vx_surface_plr"}, 1.0f},
        {13000, 25.0f, {"surface_plr", "vx_surface_drown_plr"}, 0.325f},
        // Within a second of the dive the eye bobs up without a splash.
        {500, 0.0f, {}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.underMs);
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Snd_WaterInit();
        Dive();
        Advance(c.underMs);
        Com_ClearCallTrace();
        Player(ABOVE, c.speed);
        EXPECT_EQ(StartedAliases(), c.started);
        if (!c.started.empty())
        {
            EXPECT_NEAR(VolumeOf(g_snd_player_water.exitId), c.splash, 1e-6f);
        }
        Advance(2000);
    }
}

TEST_F(SndWater, UnderWaterTheSwimmerGulpsEveryThreeToSixSeconds)
{
    Dive();
    const int dived = Sys_Milliseconds();
    std::vector<int> gulps;
    for (int t = 0; t < 20000; t += 100)
    {
        Advance(100);
        Com_ClearCallTrace();
        Player(UNDER);
        for (const std::string& name : StartedAliases())
            if (name == "vx_gulp_plr")
                gulps.push_back(Sys_Milliseconds() - dived);
    }
    ASSERT_GE(gulps.size(), 3u);
    // Due more than 3,000 + (0..2,999) ms after the last, seen at the next 100 ms update.
    EXPECT_GT(gulps[0], 3000);
    EXPECT_LE(gulps[0], 6000);
    for (size_t i = 1; i < gulps.size(); ++i)
    {
        EXPECT_GT(gulps[i] - gulps[i - 1], 2900) << i;
        EXPECT_LT(gulps[i] - gulps[i - 1], 6100) << i;
    }
}

TEST_F(SndWater, TheLoopsCrossfadeBySpeedAndMoveAtOneASecond)
{
    const struct
    {
        float speed, idle, swim;
    } cases[] = {{0.0f, 1.0f, 0.0f},
                 {10.0f, 1.0f, 0.0f},
                 {20.0f, 0.70710677f, 0.70710677f},
                 {30.0f, 0.0f, 1.0f},
                 {45.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        Player(UNDER, c.speed);
        EXPECT_NEAR(g_snd_player_water.idleBlend.get_goal(), c.idle, 1e-6f);
        EXPECT_NEAR(g_snd_player_water.swimBlend.get_goal(), c.swim, 1e-6f);
    }
    // Treading water in the surface band: from silence the idle loop rises 0.5 in half a second.
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        Stop(i);
    Snd_WaterInit();
    Player(-20.0f);
    EXPECT_NEAR(g_snd_player_water.idleBlend.get_goal(), 1.0f, 1e-6f);
    SND_UpdateWater(0.5f);
    EXPECT_EQ(g_snd_player_water.idleBlend.get_value(), 0.5f);
    Com_ClearCallTrace();
    Player(-20.0f);
    EXPECT_EQ(StartedAliases(), (std::vector<std::string>{"swim_idle_loop_plr"}));
    const int idle = g_snd_player_water.idleId;
    EXPECT_EQ(VolumeOf(idle), 0.5f);
    EXPECT_EQ(g_snd_player_water.swimId, -1) << "the swim loop is silent";
    // Asked for again, the loop continues on its channel at its new volume.
    SND_UpdateWater(0.25f);
    Player(-20.0f);
    EXPECT_EQ(g_snd_player_water.idleId, idle);
    EXPECT_EQ(VolumeOf(idle), 0.75f);
}

TEST_F(SndWater, LeavingTheWaterFadesBothLoopsOutThenFreesTheRecord)
{
    Ent(30, 100.0f, UNDER, 20.0f);
    for (int i = 0; i < 4; ++i)
    {
        SND_UpdateWater(0.25f);
        Ent(30, 100.0f, UNDER, 20.0f);
    }
    snd_player_water& w = g_snd_ent_water[0];
    ASSERT_TRUE(w.in_use);
    EXPECT_NEAR(w.idleBlend.get_value(), 0.70710677f, 1e-6f);
    EXPECT_NEAR(w.swimBlend.get_value(), 0.70710677f, 1e-6f);
    EXPECT_NE(w.idleId, -1);
    EXPECT_NE(w.swimId, -1);
    // Out: both goals 0; the loops are asked for while they are heard.
    std::vector<std::vector<std::string>> asked;
    for (int i = 0; i < 4; ++i)
    {
        Ent(30, 100.0f, ABOVE);
        SND_UpdateWater(0.25f);
        Com_ClearCallTrace();
        Ent(30, 100.0f, ABOVE);
        std::vector<std::string> loops;
        for (const std::string& name : StartedAliases())
            if (name.find("loop") != std::string::npos)
                loops.push_back(name);
        asked.push_back(loops);
        EXPECT_EQ(w.in_use, !loops.empty()) << i;
    }
    const std::vector<std::string> both = {"swim_idle_loop", "swim_loop"};
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{both, both, {}, {}}));
    EXPECT_EQ(w.idleBlend.get_goal(), 0.0f);
    EXPECT_EQ(w.swimBlend.get_goal(), 0.0f);
}

TEST_F(SndWater, TheListenersEyeDepthIsPositiveExactlyWhileItIsUnderTheSurface)
{
    const struct
    {
        float z, depth;
    } cases[] = {{UNDER, 40.0f}, {-60.0f, 0.0f}, {-50.0f, -10.0f}, {ABOVE, -70.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        Player(c.z);
        EXPECT_EQ(Snd_ClientUnderWater(0), c.depth);
    }
    // A second local client has no record: never under water, and its updates change nothing.
    Player(UNDER);
    EXPECT_EQ(Snd_ClientUnderWater(1), 0.0f);
    const unsigned int transition = g_snd_player_water.lastTransition;
    Com_ClearCallTrace();
    const float position[3] = {0.0f, 0.0f, ABOVE};
    SND_UpdateWaterPlayer(1, SND_MakeEntHandle(1, 0, false), 100.0f, position, VIEW, 0.0f);
    EXPECT_TRUE(StartedAliases().empty());
    EXPECT_EQ(g_snd_player_water.position[2], UNDER);
    EXPECT_EQ(g_snd_player_water.lastTransition, transition);
    EXPECT_EQ(Snd_ClientUnderWater(0), 40.0f);
}

TEST_F(SndWater, AnEntityWithoutARecordTakesAFreeOneElseTheFarthest)
{
    // The listener is at the origin; entities 10..13 in the water at 100, 400, 300 and 200.
    const float xs[] = {100.0f, 400.0f, 300.0f, 200.0f};
    for (int i = 0; i < 4; ++i)
        Ent(10 + i, xs[i], UNDER);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(g_snd_ent_water[i].in_use);
        EXPECT_EQ(g_snd_ent_water[i].ent.field >> 2, unsigned(10 + i));
    }
    // The same entity keeps its record, whatever its kill-camera bit.
    const float pos[3] = {100.0f, 0.0f, UNDER};
    EXPECT_EQ(Snd_GetWaterState(kOrigin, pos, SND_MakeEntHandle(0, 10, true)), &g_snd_ent_water[0]);
    // All four in use: a fifth takes the record of the farthest, re-initialised.
    const float near[3] = {50.0f, 0.0f, UNDER};
    snd_player_water* taken = Snd_GetWaterState(kOrigin, near, SND_MakeEntHandle(0, 14, false));
    EXPECT_EQ(taken, &g_snd_ent_water[1]);
    EXPECT_TRUE(taken->in_use);
    EXPECT_EQ(taken->position[0], 0.0f);
    EXPECT_EQ(taken->idleId, -1);
    // A free record is taken before any in use.
    g_snd_ent_water[2].in_use = false;
    EXPECT_EQ(Snd_GetWaterState(kOrigin, near, SND_MakeEntHandle(0, 15, false)), &g_snd_ent_water[2]);
    // An entity of another local client is another entity.
    g_snd_ent_water[3].in_use = false;
    EXPECT_EQ(Snd_GetWaterState(kOrigin, pos, SND_MakeEntHandle(1, 10, false)), &g_snd_ent_water[3]);
}

TEST_F(SndWater, MissingListsPlayNothingAndTheStateStillMoves)
{
    g_snd_water_sounds_1p = {};
    Dive();
    EXPECT_TRUE(StartedAliases().empty());
    EXPECT_EQ(g_snd_player_water.startId, -1);
    EXPECT_EQ(g_snd_player_water.lastTransition, unsigned(Sys_Milliseconds()));
}

TEST_F(SndWater, TheSimplePlayFunctionsPickForTheWorldAndSetTheScriptVolume)
{
    const int id = SND_SimplePlayNameVolume("blip", PLAYER, kOrigin, 1.5f);
    ASSERT_NE(id, -1);
    EXPECT_EQ(VolumeOf(id), 1.0f) << "clamped to 1";
    EXPECT_EQ(SND_GetPlaybackAttenuation(id), 1.0f);
    bool pickedForWorld = false;
    for (int i = 0; i < com_callTraceCount; ++i)
        pickedForWorld |= std::string(com_callTrace[i]) == "Com_PickSoundAlias" &&
                          std::string(com_callTraceArgs[i]) == "blip 1022";
    EXPECT_TRUE(pickedForWorld);
    EXPECT_EQ(VolumeOf(SND_SimplePlayListVolume(Com_FindSoundAlias("shot"), PLAYER, kOrigin, 0.25f)), 0.25f);
    EXPECT_NE(SND_SimplePlayName("tail", PLAYER, kOrigin), -1);
    EXPECT_EQ(SND_SimplePlayName("no_such_alias", PLAYER, kOrigin), -1);
    EXPECT_EQ(SND_SimplePlayNameVolume("no_such_alias", PLAYER, kOrigin, 1.0f), -1);
    EXPECT_EQ(SND_SimplePlayList(nullptr, PLAYER, kOrigin), -1);
    // A loop played again on the same entity continues its channel.
    snd_alias_list_t* hum = Com_FindSoundAlias("hum");
    const int loop = SND_SimplePlayListVolume(hum, PLAYER, kOrigin, 0.5f);
    EXPECT_EQ(SND_SimplePlayListVolume(hum, PLAYER, kOrigin, 0.25f), loop);
    EXPECT_EQ(VolumeOf(loop), 0.25f);
}
} // namespace
