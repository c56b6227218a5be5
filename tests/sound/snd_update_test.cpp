// The per-frame sound update: sound time and the frame's clamp, the channel pass and its count, the slave
// fader under a master sound, the cut of looping sounds nobody continued, the rules of the stop of every
// sound, the physics impact sounds, and a frame without heap allocation.
#include "tests/sound/snd_frame_fixture.h"

#include "cgame/cg_dvars.h"
#include "client/cl_local.h"
#include "core/telemetry.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "sound/snd_update.h"
#include "support/cg_arrays.h"
#include "support/heap_count.h"

#include <cmath>

namespace
{
using sndtest::HALF_LEVEL;
using sndtest::SndFrameTest;

// Advancing the virtual clock by 40 * 60750 = 2,430,000 ticks moves the sound time by exactly 40
// ms.
constexpr OSTime TICKS_PER_MS = 60750;

class SndUpdate : public SndFrameTest
{
  protected:
    snd_alias_t oneShot{"one_shot", nullptr};
    snd_bus_info_t busInfo{};

    void SetUp() override
    {
        SndFrameTest::SetUp();
        // The copy must come before the looping flag is set on alias, otherwise oneShot would loop
        // as well. It overwrites the name too, so the name is given again.
        oneShot = alias;
        oneShot.aliasName = "one_shot";
        alias.flags |= SND_ALIAS_FLAG_LOOPING;
    }
    void TearDown() override
    {
        OSHostSetVirtualClock(false);
        SndFrameTest::TearDown();
    }

    snd_channel_info_t& PlayOneShot(int index)
    {
        snd_channel_info_t& c = Play(index, false);
        c.alias0 = &oneShot;
        return c;
    }

    // Every channel of the three ranges stopped, and their voices handed back.
    void StopAll()
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (Busy(i))
                Stop(i);
        Frames(1);
    }
};

// A loop's stamp says in which pass its owner last asked for it. The pass cuts loops whose stamp
// is behind g_snd.looptime, then moves g_snd.looptime up to g_snd.time. While paused it does
// neither, so the stamps do not age.
TEST_F(SndUpdate, LoopsNobodyContinuedAreCutAndAPauseKeepsThemAll)
{
    struct Case
    {
        const char* what;
        int index;
        bool looping, continued;
        snd_alias_system_t system;
        bool paused, kept;
    };
    // Menu loops are spared on the stream channel alone: the same SASYS_UI loop is cut on channel
    // 3 and kept on channel 72. The one-shot row shows that an old stamp counts only for loops.
    const Case cases[] = {
        {"a 3-D loop continued", 20, true, true, SASYS_CGAME, false, true},
        {"a 3-D loop not continued", 20, true, false, SASYS_CGAME, false, false},
        {"a 3-D one-shot of an old stamp", 20, false, false, SASYS_CGAME, false, true},
        {"a 2-D loop continued", 3, true, true, SASYS_CGAME, false, true},
        {"a 2-D loop not continued", 3, true, false, SASYS_CGAME, false, false},
        {"a 2-D menu loop not continued", 3, true, false, SASYS_UI, false, false},
        {"a stream loop not continued", 72, true, false, SASYS_CGAME, false, false},
        {"a stream menu loop not continued", 72, true, false, SASYS_UI, false, true},
        {"a 3-D loop through a pause", 20, true, false, SASYS_CGAME, true, true},
        {"a stream loop through a pause", 72, true, false, SASYS_CGAME, true, true},
    };
    for (const Case& k : cases)
    {
        g_snd.time = 1000;
        g_snd.looptime = 984;
        g_snd.paused = k.paused;
        snd_channel_info_t& c = k.looping ? Play(k.index, false) : PlayOneShot(k.index);
        c.system = k.system;
        // The first pass compares with 984, so 984 is current and 968 is one 16 ms frame late.
        // That pass sets g_snd.looptime to 1000, so a continued loop needs a new stamp before the
        // second.
        c.looptime = k.continued ? 984 : 968;
        for (int frame = 0; frame < 3; ++frame)
        {
            SND_UpdateLoopingSounds();
            if (k.continued)
                c.looptime = g_snd.looptime; // its owner continued it in the next frame
        }
        EXPECT_EQ(Busy(k.index), k.kept) << k.what;
        EXPECT_EQ(g_snd.looptime, k.paused ? 984 : 1000) << k.what;
        g_snd.paused = false;
        StopAll();
    }
}

// SND_STOP_STREAMED turns the choice round: with it the stream stops and the rest plays on,
// without it the game's 2-D sounds and the 3-D sounds stop and the stream plays on. The two keep
// bits act on the rooms and bus volumes alone and can be joined with it.
TEST_F(SndUpdate, TheStopOfEverySoundFollowsItsRules)
{
    struct Case
    {
        const char* what;
        int which;
        bool gameSounds, menuSound, stream; // what keeps playing
        bool effectsReset, busesReset;
    };
    const Case cases[] = {
        {"stop all", SND_STOP_ALL, false, true, true, true, true},
        {"streams only", SND_STOP_STREAMED, true, true, false, true, true},
        {"music and ambient bits change nothing", SND_KEEP_MUSIC_AND_AMBIENT, false, true, true, true, true},
        {"reverb kept", SND_KEEP_REVERB, false, true, true, false, true},
        {"bus volumes kept", SND_KEEP_BUS_VOLUMES, false, true, true, true, false},
        {"streams, reverb and bus volumes", SND_STOP_STREAMED | SND_KEEP_REVERB | SND_KEEP_BUS_VOLUMES, true,
         true, false, false, false},
    };
    // The rooms and bus-volume groups drop only while the one local client plays.
    const clientUIActive_t savedClient = clientUIActives[0];
    clientUIActives[0].active = true;
    for (const Case& k : cases)
    {
        // Every slot is switched on and the current pointers are set away from slot 0, so that a
        // reset shows both in the active flags and in the pointers.
        for (int group = 0; group < SND_BUS_VOL_GROUPS; ++group)
            g_snd.busVolGroups[group].active = true;
        g_snd.busVol = &g_snd.busVolGroups[4];
        for (int slot = 0; slot < SND_ENVEFFECT_SLOTS; ++slot)
            g_snd.envEffects[slot].active = true;
        g_snd.effect = &g_snd.envEffects[2];
        Play(2, false).system = SASYS_CGAME;
        Play(3, false).system = SASYS_UI;
        Play(20, false).system = SASYS_UI; // a 3-D sound stops whatever its system
        Play(72, false).system = SASYS_CGAME;
        SND_StopSounds(snd_stopsounds_arg_t(k.which));
        EXPECT_EQ(Busy(2), k.gameSounds) << k.what;
        EXPECT_EQ(Busy(20), k.gameSounds) << k.what;
        EXPECT_EQ(Busy(3), k.menuSound) << k.what;
        EXPECT_EQ(Busy(72), k.stream) << k.what;
        // Slot 0 here, and group 0 in the next loop, are left out because they stay active with or
        // without a reset; they are checked on their own below.
        for (int slot = 1; slot < SND_ENVEFFECT_SLOTS; ++slot)
            EXPECT_EQ(g_snd.envEffects[slot].active, !k.effectsReset) << k.what << ", room " << slot;
        EXPECT_EQ(g_snd.effect, &g_snd.envEffects[k.effectsReset ? 0 : 2]) << k.what;
        for (int group = 1; group < SND_BUS_VOL_GROUPS; ++group)
            EXPECT_EQ(g_snd.busVolGroups[group].active, !k.busesReset) << k.what << ", group " << group;
        EXPECT_EQ(g_snd.busVol, &g_snd.busVolGroups[k.busesReset ? 0 : 4]) << k.what;
        EXPECT_TRUE(g_snd.envEffects[0].active && g_snd.busVolGroups[0].active) << k.what;
        StopAll();
    }
    clientUIActives[0] = savedClient;
}

TEST_F(SndUpdate, NothingIsStoppedBeforeTheDriverRuns)
{
    Play(2, false);
    g_snd.Initialized2d = false;
    // Cleared after Play, so that the count of 0 covers the two calls under test and nothing from
    // the set-up.
    Com_ClearCallTrace();
    SND_StopSounds(SND_STOP_ALL);
    SND_UpdateLoopingSounds();
    EXPECT_TRUE(Busy(2));
    EXPECT_EQ(com_callTraceCount, 0);
    g_snd.Initialized2d = true;
}

// While the master plays, the fader rises to 1 at 1 / 0.15 a second; in the master's last quarter
// second the goal turns to 0 at a rate of 4. At 9744 there are 256 ms left and it holds, at 9760
// there are 240 and it falls.
TEST_F(SndUpdate, TheSlaveFaderFollowsATenSecondMaster)
{
    alias.flags = SND_ALIAS_FLAG_MASTER;
    snd_channel_info_t& master = Play(20, false, 10000);
    // 16 ms frames from the start to past the end: the goal and rate at each, and the value reached.
    struct Point
    {
        int time;
        float goal, rate, value;
    };
    // The frame at time 0 already steps the fader, so the one at 144 is the tenth: 10 * 0.016 /
    // 0.15 = 1.07, held at 1. From 9760 to 10000 there are 16 steps of 0.064, or 1.024, just
    // enough to reach 0.
    const Point points[] = {
        {0, 1.0f, 1.0f / 0.15f, 0.016f / 0.15f},
        {144, 1.0f, 1.0f / 0.15f, 1.0f}, // up within 0.15 s
        {9744, 1.0f, 1.0f / 0.15f, 1.0f},
        {9760, 0.0f, 4.0f, 1.0f - 0.064f}, // 240 ms left: falling at 1 / 0.25 a second
        {10000, 0.0f, 4.0f, 0.0f},         // down 250 ms after it began to fall
        {10400, 0.0f, 4.0f, 0.0f},
    };
    size_t next = 0;
    for (int time = 0; time <= 10400 && next < std::size(points); time += 16)
    {
        g_snd.time = time;
        SND_UpdateSlaveLerp(0.016f);
        if (time != points[next].time)
            continue;
        const Point& p = points[next++];
        EXPECT_EQ(g_snd.slave.get_goal(), p.goal) << p.time;
        EXPECT_NEAR(g_snd.slave.rate, p.rate, 1e-4f) << p.time;
        EXPECT_NEAR(g_snd.slave.get_value(), p.value, 1e-5f) << p.time;
    }
    // A point whose time is not a multiple of 16 would never be met and would block those after
    // it; this count catches that.
    EXPECT_EQ(next, std::size(points));
    EXPECT_EQ(master.totalMsec, 10000);
}

TEST_F(SndUpdate, WhatDucksTheSlavesAndHowFast)
{
    struct Case
    {
        const char* what;
        int flags;
        int startDelay, totalMsec;
        int time, pausetime;
        const char* dvar; // a fade time set to 0
        float value;      // after one 16 ms frame from 0
    };
    // A master counts only once its delay has run out, its length is known and its end is further
    // off than the fade-out time: at 9800 of 10000 only 200 ms are left, fewer than 250. In the
    // pause row the time that counts is 5000; judged by 20000 the master would be over.
    const Case cases[] = {
        {"a master", SND_ALIAS_FLAG_MASTER, 0, 10000, 5000, 0, nullptr, 0.016f / 0.15f},
        {"a master still waiting for its delay", SND_ALIAS_FLAG_MASTER, 30, 10000, 5000, 0, nullptr, 0.0f},
        {"a master of unknown length", SND_ALIAS_FLAG_MASTER, 0, 0, 5000, 0, nullptr, 0.0f},
        {"not a master", 0, 0, 10000, 5000, 0, nullptr, 0.0f},
        {"a master past its time", SND_ALIAS_FLAG_MASTER, 0, 10000, 9800, 0, nullptr, 0.0f},
        {"a master held by a pause in time", SND_ALIAS_FLAG_MASTER, 0, 10000, 20000, 5000, nullptr,
         0.016f / 0.15f},
        {"fade-in time 0 jumps", SND_ALIAS_FLAG_MASTER, 0, 10000, 5000, 0, "snd_slaveFadeInTime", 1.0f},
    };
    for (const Case& k : cases)
    {
        Dvar_ResetForTest();
        if (k.dvar)
            Dvar_RegisterFloat(k.dvar, 0.0f, 0.0f, 5.0f, 0, "");
        alias.flags = k.flags;
        // Sound time is 0 when the channel starts and moves on afterwards, so k.time is also the
        // time since its start.
        g_snd.time = 0;
        snd_channel_info_t& c = Play(20, false, k.totalMsec);
        c.startDelay = k.startDelay;
        g_snd.time = k.time;
        g_snd.pausetime = k.pausetime;
        g_snd.slave.set_value(0.0f);
        SND_UpdateSlaveLerp(0.016f);
        EXPECT_NEAR(g_snd.slave.get_value(), k.value, 1e-6f) << k.what;
        g_snd.pausetime = 0;
        StopAll();
    }
    // StopAll has left no master, so the goal is 0. With a fade-out time of 0 one 16 ms frame
    // covers the whole way from 1, where the default rate would leave the fader at 0.936.
    g_snd.slave.set_value(1.0f);
    Dvar_RegisterFloat("snd_slaveFadeOutTime", 0.0f, 0.0f, 5.0f, 0, "");
    SND_UpdateSlaveLerp(0.016f);
    EXPECT_EQ(g_snd.slave.get_value(), 0.0f) << "fade-out time 0: down within one frame";
}

// Faders see at most 250 ms of a frame, so one long frame cannot finish a slow fade, while a start
// delay is counted down by all of it. A frame of 2000 ms moves the fader by 0.25 and takes the
// delay from 3000 to 1000.
TEST_F(SndUpdate, ALongFrameGivesTheChannelsAQuarterSecondAndTheDriverTheWholeFrame)
{
    struct Case
    {
        int frametime;
        float fade;     // of a fader rising at 1 a second from 0
        int startDelay; // of a channel waiting 3 s
    };
    const Case cases[] = {{2000, 0.25f, 1000}, {100, 0.1f, 2900}, {0, 0.0f, 3000}};
    for (const Case& k : cases)
    {
        snd_channel_info_t& rising = Play(3, false);
        rising.fade = snd_fader{0.0f, 1.0f, 1.0f};
        snd_channel_info_t& waiting = Play(4, false);
        waiting.startDelay = 3000;
        GetChannel(4)->driverVoices[0]->state.store(VOICE_STATE_STOPPED);
        SND_UpdateAllChannels(k.frametime);
        EXPECT_NEAR(rising.fade.get_value(), k.fade, 1e-6f) << k.frametime;
        EXPECT_EQ(waiting.startDelay, k.startDelay) << k.frametime;
        StopAll();
    }
}

TEST_F(SndUpdate, EveryBusyChannelIsHandedToTheDriverAndCounted)
{
    // The mark keeps the highest value met, so one left by an earlier test could hide the 3
    // expected here.
    Blackbox_HighWaterMarkReset(SND_HIGHWATER_BUSY_CHANNELS);
    Play(3, false);
    Play(20, true); // stereo: to the mixer
    Play(72, false);
    g_snd.chaninfo[5].alias0 = &alias; // a record without a hash is not busy
    // Both channels start from a wrong level, so HALF_LEVEL is read back only if the update has
    // sent it.
    for (int i : {3, 20})
        MIXSetInput(GetChannel(i)->driverVoices[0]->voice.load(), -500);
    SND_UpdateAllChannels(16);
    EXPECT_EQ(Input(3, 0), HALF_LEVEL);
    EXPECT_EQ(Input(20, 0), HALF_LEVEL);
    EXPECT_EQ(Input(20, 1), HALF_LEVEL);
    EXPECT_EQ(highWaterMark[SND_HIGHWATER_BUSY_CHANNELS].value, 3u);
    g_snd.chaninfo[5].alias0 = nullptr;
}

TEST_F(SndUpdate, TheUpdateKeepsSoundTimeAndTheGlobalAttenuation)
{
    OSHostSetVirtualClock(true);
    busInfo.volumeMod = 1.0f;
    strcpy(busInfo.name, "sfx");
    g_snd.buses[0].info = &busInfo;
    g_snd.buses[0].scriptAttenuation = snd_fader{0.0f, 1.0f, 1.0f};
    g_snd.Initialized2d = false;
    SND_Update();
    EXPECT_EQ(g_snd.time, 0) << "nothing before the driver runs";
    g_snd.Initialized2d = true;
    SND_Update();
    EXPECT_EQ(g_snd.time, Sys_Milliseconds());
    // A level in dB becomes the factor 10^(dB / 20): -8 gives 0.398107, and the -20 registered
    // below gives 0.1.
    EXPECT_NEAR(g_snd.globalAttenuation, 0.398107f, 1e-6f) << "-8 dB until the setting exists";
    Dvar_RegisterFloat("snd_global_attenuation", -20.0f, -60.0f, 0.0f, 0, "");
    // The update above may have moved this fader, so it starts from 0 again; 40 ms at 1 a second
    // then give 0.04.
    g_snd.buses[0].scriptAttenuation = snd_fader{0.0f, 1.0f, 1.0f};
    const int before = g_snd.time;
    OSHostAdvanceClock(40 * TICKS_PER_MS);
    SND_Update();
    EXPECT_EQ(g_snd.time, before + 40);
    EXPECT_NEAR(g_snd.globalAttenuation, 0.1f, 1e-7f);
    EXPECT_NEAR(g_snd.buses[0].scriptAttenuation.get_value(), 0.04f, 1e-6f) << "the bus's script volume";
    g_snd.buses[0].info = nullptr;
}

// The queue is emptied either way: impacts that meet no listener are dropped, not held back until
// there is one.
TEST_F(SndUpdate, PhysicsImpactSoundsPlayOnTheWorldOnlyWithAListener)
{
    snd_alias_list_t list{"impact_metal", &oneShot, 1};
    cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
    for (bool listener : {false, true})
    {
        Com_ClearCallTrace();
        g_snd.listeners[0].active = listener;
        g_sndPhysics.count = 2;
        g_sndPhysics.info[0] = {&list, {1, 2, 3}};
        g_sndPhysics.info[1] = {&list, {4, 5, 6}};
        SND_UpdatePhysics();
        EXPECT_EQ(g_sndPhysics.count, 0) << listener;
        const std::vector<std::string> played = Calls("SND_PlaySoundAlias");
        // The world's handle: entity 1022 of local client 0; time shift 0; a client-game sound.
        const std::vector<std::string> both = {"one_shot 4088 0 1", "one_shot 4088 0 1"};
        EXPECT_EQ(played, listener ? both : std::vector<std::string>()) << listener;
    }
    g_snd.listeners[0].active = false;
    cg_mature = nullptr;
}

TEST_F(SndUpdate, AFrameAllocatesNothing)
{
    OSHostSetVirtualClock(true);
    CgArrays arrays;
    cgArray = arrays.cg.get();
    g_snd.listeners[0].active = true;
    g_snd.listeners[0].orient.axis[0][0] = 1.0f;
    g_snd.listeners[0].orient.axis[1][1] = 1.0f;
    g_snd.listeners[0].orient.axis[2][2] = 1.0f;
    for (int i = 0; i < 4; ++i)
        Play(i, i == 1);
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + 8; ++i)
    {
        snd_channel_info_t& c = Play(i, false);
        c.entity_update = SND_ENTITY_ALWAYS;
        c.sndEnt = SND_MakeEntHandle(0, i, false);
        Articulate(i);
    }
    Play(SND_FIRST_STREAM_CHANNEL, false);
    alias.flags |= SND_ALIAS_FLAG_SPATIALIZED;
    // Counting starts after the channels, entities and listener are set up, so allocations made
    // for them are left out.
    HeapCount_Start();
    for (int frame = 0; frame < 10; ++frame)
    {
        for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + 8; ++i)
            arrays.entities[i].pose.origin[0] = float(frame * 10 + i);
        // The shared alias loops, so each record needs a current stamp before the loop pass.
        // Without it the sounds would be cut and the later frames would measure silence.
        for (snd_channel_info_t& c : g_snd.chaninfo)
            c.looptime = g_snd.looptime;
        SND_UpdateLoopingSounds();
        OSHostAdvanceClock(33 * TICKS_PER_MS);
        SND_Update();
        Frames(1);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_TRUE(Busy(SND_FIRST_3D_CHANNEL)) << "the frames ran with the sounds playing";
    // cgArray points into the local arrays, which are destroyed when the test returns.
    cgArray = nullptr;
}
} // namespace
