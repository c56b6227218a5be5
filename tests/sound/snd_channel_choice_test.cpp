// Channel choice on the driver's real channels: free channels first, the bus's voice limit, restricted
// buses, the priority-and-loudness contest of 2-D, 3-D and stream ranges, the 3-D global-priority steal;
// and the channel start: following the entity, the voice's raise, start faders and the motion of moving
// sounds.
#include "tests/sound/snd_driver_fixture.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "sound/snd_levels.h"
#include "sound/snd_start.h"
#include "support/cg_arrays.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace
{
using sndtest::SndDriverTest;

enum TestBus
{
    BUS_OPEN = 0,       // voices enough for every channel
    BUS_LIMITED = 1,    // three voices
    BUS_RESTRICTED = 2, // one sound per entity
    BUS_VOICE = 3,
    BUS_COUNT
};

constexpr int OTHER_PRIORITY = 20;

// What the console printed while it lived.
struct PrintCapture
{
    int start = com_consoleBufferCurLine;
    std::string Text() const
    {
        std::string text;
        for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
            text += com_consoleBuffer[line];
        return text;
    }
};

class SndChannelChoice : public SndDriverTest
{
  protected:
    snd_bus_info_t busInfo[BUS_COUNT] = {};
    std::deque<snd_alias_t> aliases;

    void SetUp() override
    {
        SndDriverTest::SetUp();
        const char* names[BUS_COUNT] = {"sfx", "limited", "restricted", "voice"};
        for (int b = 0; b < BUS_COUNT; ++b)
        {
            strcpy(busInfo[b].name, names[b]);
            busInfo[b].volumeMod = 1.0f;
            busInfo[b].maxVoices = SND_MAX_CHANNELS;
            g_snd.buses[b].info = &busInfo[b];
            g_snd.buses[b].scriptAttenuation.set_value(1.0f);
        }
        busInfo[BUS_LIMITED].maxVoices = 3;
        busInfo[BUS_RESTRICTED].restricted = 1;
        g_snd.voice_bus = BUS_VOICE;
        g_snd.volume.set_value(1.0f);
        g_snd.globalAttenuation = 1.0f;
        g_snd.listeners[0].active = true;
        AxisClear(g_snd.listeners[0].orient.axis);
    }
    void TearDown() override
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Frames(1);
        Dvar_ResetForTest();
        SndDriverTest::TearDown();
    }

    snd_alias_t* Alias(const char* name, int priority, int bus, int extraFlags = 0)
    {
        snd_alias_t& a = aliases.emplace_back(snd_alias_t{name, nullptr});
        a.aliasNameHash = int(aliases.size()) * 101;
        a.flags = (priority << 15) | (bus << 22) | extraFlags;
        a.volMin.raw = a.volMax.raw = 32768;
        a.pitchMin.raw = a.pitchMax.raw = 4096;
        a.slavePercentage.raw = 128;
        a.teamVolMod.raw = 128;
        a.cylOuterLevel.raw = 32768;
        a.teamPitchMod.raw = 16384;
        a.distMax = 1000.0f;
        return &a;
    }

    // The channel busy with the alias at the level, as a start leaves it; a 2-D one holds a voice.
    snd_channel_info_t& Occupy(int index, snd_alias_t* a, float dryLevel)
    {
        const int bus = SND_AliasFlagsBus(a->flags);
        if (index < SND_FIRST_3D_CHANNEL)
        {
            EXPECT_NE(AcquireChannelVoices(index, bus, false, SND_SAMPLE_PRIORITY), nullptr) << index;
        }
        snd_channel_info_t& c = g_snd.chaninfo[index];
        c.alias0 = c.alias1 = a;
        c.bus = bus;
        c.dryLevel = dryLevel;
        g_snd.channelAliasHash[index] = a->aliasNameHash;
        if (index >= SND_FIRST_STREAM_CHANNEL)
            c.soundFileInfo.loadingState = SFLS_LOADED;
        return c;
    }

    void OccupyRange(int first, int count, snd_alias_t* a, float dryLevel)
    {
        for (int i = first; i < first + count; ++i)
            if (!g_snd.chaninfo[i].alias0)
                Occupy(i, a, dryLevel);
    }

    void StopAll()
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        Frames(1);
        snd_runCounts = {};
    }

    static SndStartAliasInfo Request(const snd_alias_t* a, SndEntHandle ent = {0}, float x = 0.0f)
    {
        SndStartAliasInfo info{};
        info.alias0 = info.alias1 = a;
        info.sndEnt = ent;
        info.volModStart = 1.0f;
        info.org[0] = x;
        return info;
    }

    // Each channel of the list stopped or still playing as said; every other busy one untouched. A stopped
    // one is the one voice stolen since the last StopAll.
    static void ExpectOnlyStopped(int stopped, const std::vector<int>& busyBefore, const char* what)
    {
        EXPECT_EQ(snd_runCounts.voicesStolen, stopped >= 0 ? 1 : 0) << what << ": voices stolen";
        for (int i : busyBefore)
        {
            if (i == stopped)
            {
                EXPECT_EQ(g_snd.chaninfo[i].alias0, nullptr) << what << ": channel " << i << " stopped";
                EXPECT_EQ(g_snd.channelAliasHash[i], 0) << what;
            }
            else
                EXPECT_NE(g_snd.chaninfo[i].alias0, nullptr) << what << ": channel " << i << " plays on";
        }
    }

    static std::vector<int> Busy()
    {
        std::vector<int> busy;
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (g_snd.chaninfo[i].alias0)
                busy.push_back(i);
        return busy;
    }
};

struct Playing
{
    int index;
    int priority;
    float level;
};

TEST_F(SndChannelChoice, TwoDContestOfPriorityAndLoudness)
{
    struct Case
    {
        const char* what;
        int own;
        std::vector<Playing> playing;
        int freeChannel; // -1: the range is full
        int expect;
    };
    const Case cases[] = {
        {"0.5 > 0.3 + 3 x 0.05: the priority-3 sound gives way", 5, {{2, 0, 0.5f}, {5, 3, 0.3f}}, -1, 5},
        {"0.5 is not above 0.4 + 0.15: the priority-0 sound gives way",
         5,
         {{2, 0, 0.5f}, {5, 3, 0.4f}},
         -1,
         2},
        {"below every playing priority: no channel", 5, {}, -1, -1},
        {"equal priority contests; the quietest, first of equals",
         4,
         {{3, 4, 0.6f}, {7, 4, 0.2f}, {9, 4, 0.2f}},
         -1,
         7},
        {"a free channel is taken before any contest", 5, {{2, 0, 0.5f}}, 11, 11},
    };
    for (const Case& k : cases)
    {
        for (const Playing& p : k.playing)
            Occupy(p.index, Alias("low", p.priority, BUS_OPEN), p.level);
        // The rest is quieter still but of a priority above the request's.
        snd_alias_t* high = Alias("high", OTHER_PRIORITY, BUS_OPEN);
        for (int i = 0; i < SND_MAX_2D_CHANNELS; ++i)
            if (i != k.freeChannel && !g_snd.chaninfo[i].alias0)
                Occupy(i, high, 0.0f);
        const std::vector<int> busy = Busy();
        SndStartAliasInfo info = Request(Alias("new", k.own, BUS_OPEN));
        const int r = SND_FindFree2DChannel(&info);
        EXPECT_EQ(r, k.expect) << k.what;
        ExpectOnlyStopped(k.freeChannel >= 0 ? -1 : r, busy, k.what);
        if (r >= 0)
        {
            EXPECT_TRUE(SND_Is2DChannelFree(r)) << k.what << ": its voice is released";
        }
        StopAll();
    }
}

TEST_F(SndChannelChoice, ABusAtItsVoiceLimitGivesUpOneOfItsOwnOrNone)
{
    struct Case
    {
        const char* what;
        snd_limit_type_t type;
        int channels[3];
        int expect;
    };
    // Of the three: levels 0.7, 0.2, 0.2; played 100, 300 and 500 ms.
    const Case cases[] = {
        {"reject: nothing stopped", SND_LIMIT_REJECT, {1, 4, 6}, -1},
        {"softest: the quieter of equals first", SND_LIMIT_SOFTEST, {1, 4, 6}, 4},
        {"oldest: the one that played longest", SND_LIMIT_OLDEST, {1, 4, 6}, 6},
        {"no type: as oldest", SND_LIMIT_NONE, {1, 4, 6}, 6},
        {"the bus's voices all in the 3-D range: none for a 2-D sound", SND_LIMIT_OLDEST, {16, 17, 18}, -1},
    };
    const float levels[3] = {0.7f, 0.2f, 0.2f};
    const int played[3] = {100, 300, 500};
    g_snd.time = 10000;
    for (const Case& k : cases)
    {
        busInfo[BUS_LIMITED].voiceLimitType = k.type;
        snd_alias_t* limited = Alias("limited", OTHER_PRIORITY, BUS_LIMITED);
        for (int n = 0; n < 3; ++n)
            Occupy(k.channels[n], limited, levels[n]).startTime = g_snd.time - played[n];
        const std::vector<int> busy = Busy();
        SndStartAliasInfo info = Request(Alias("new", 0, BUS_LIMITED));
        const int r = SND_FindFree2DChannel(&info);
        EXPECT_EQ(r, k.expect) << k.what << ": free channels are not taken past the limit";
        ExpectOnlyStopped(r, busy, k.what);
        StopAll();
    }
}

TEST_F(SndChannelChoice, ARestrictedBusPlaysOneSoundPerEntity)
{
    struct Case
    {
        const char* what;
        int first; // of the range
        unsigned entity;
        int expect; // from the range's first channel
        bool stolen;
    };
    const Case cases[] = {
        {"the entity's own sound on the bus gives way", 0, 7, 5, true},
        {"another entity takes the first free channel", 0, 9, 0, false},
        {"a stream: the entity's own gives way", SND_FIRST_STREAM_CHANNEL, 7, 5, true},
        {"a stream of another entity: the first free", SND_FIRST_STREAM_CHANNEL, 9, 0, false},
    };
    for (const Case& k : cases)
    {
        Occupy(k.first + 1, Alias("other bus", OTHER_PRIORITY, BUS_OPEN), 1.0f).sndEnt =
            SND_MakeEntHandle(0, 7, false);
        Occupy(k.first + 3, Alias("other entity", OTHER_PRIORITY, BUS_RESTRICTED), 1.0f).sndEnt =
            SND_MakeEntHandle(0, 8, false);
        Occupy(k.first + 5, Alias("radio", OTHER_PRIORITY, BUS_RESTRICTED), 1.0f).sndEnt =
            SND_MakeEntHandle(0, 7, false);
        const std::vector<int> busy = Busy();
        SndStartAliasInfo info =
            Request(Alias("new", 0, BUS_RESTRICTED), SND_MakeEntHandle(0, int(k.entity), false));
        const int r = k.first == 0 ? SND_FindFree2DChannel(&info) : SND_FindFreeStreamChannel(&info);
        EXPECT_EQ(r, k.first + k.expect) << k.what;
        ExpectOnlyStopped(k.stolen ? r : -1, busy, k.what);
        StopAll();
    }
}

TEST_F(SndChannelChoice, ThreeDStealNeedsMoreThanTheLowestPriorityAndItsBoost)
{
    Dvar_RegisterFloat("snd_playing_priority_boost", 10.0f, 0.0f, 100.0f, 0x80,
                       "priority penalty for new sounds");
    struct Case
    {
        float priority;
        int expect;
    };
    // Channels 30 and 40 play at global priority 55, the rest at 80.
    const Case cases[] = {{60.0f, -1}, {65.0f, -1}, {66.0f, 30}};
    for (const Case& k : cases)
    {
        snd_alias_t* playing = Alias("playing", OTHER_PRIORITY, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED);
        OccupyRange(SND_FIRST_3D_CHANNEL, SND_MAX_3D_CHANNELS, playing, 1.0f);
        for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_STREAM_CHANNEL; ++i)
            g_snd.chaninfo[i].globalPriority = i == 30 || i == 40 ? 55.0f : 80.0f;
        snd_alias_t* a = Alias("new", 0, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED);
        a->minPriority.raw = a->maxPriority.raw = uint16_t(k.priority * 512.0f);
        const std::vector<int> busy = Busy();
        SndStartAliasInfo info = Request(a);
        const int r = SND_FindFree3DChannel(&info);
        EXPECT_EQ(r, k.expect) << k.priority;
        ExpectOnlyStopped(r, busy, "3-D steal");
        StopAll();
    }
    snd_alias_t* a = Alias("new", 0, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED);
    Occupy(16, a, 1.0f);
    SndStartAliasInfo info = Request(a);
    EXPECT_EQ(SND_FindFree3DChannel(&info), 17) << "a free channel needs no priority";
}

TEST_F(SndChannelChoice, AThreeDAliasWithoutPrioritiesContestsByLoudness)
{
    // The quietest lower-priority sound is on channel 50, though its global priority is the highest.
    snd_alias_t* loud = Alias("loud", OTHER_PRIORITY, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED);
    OccupyRange(SND_FIRST_3D_CHANNEL, SND_MAX_3D_CHANNELS, loud, 0.1f);
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_STREAM_CHANNEL; ++i)
        g_snd.chaninfo[i].globalPriority = 5.0f;
    Stop(50);
    Occupy(50, Alias("minor", 2, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED), 0.9f).globalPriority = 90.0f;
    const std::vector<int> busy = Busy();
    SndStartAliasInfo info = Request(Alias("new", 10, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED));
    EXPECT_EQ(SND_FindFree3DChannel(&info), 50);
    ExpectOnlyStopped(50, busy, "contest");
}

TEST_F(SndChannelChoice, TheSameStreamNearerItsListenerIsKept)
{
    struct Case
    {
        const char* what;
        bool sameAlias;
        float playingAt, newAt;
        int expect;
    };
    const Case cases[] = {
        {"the playing one is nearer: kept", true, 100.0f, 500.0f, -1},
        {"the new one is nearer: stolen", true, 500.0f, 100.0f, 75},
        {"as near: stolen", true, 300.0f, 300.0f, 75},
        {"another alias, nearer: stolen", false, 100.0f, 500.0f, 75},
    };
    for (const Case& k : cases)
    {
        snd_alias_t* music = Alias("music", 5, BUS_OPEN);
        snd_alias_t* requested = k.sameAlias ? music : Alias("other music", 5, BUS_OPEN);
        Occupy(75, music, 0.5f).position[0] = k.playingAt;
        OccupyRange(SND_FIRST_STREAM_CHANNEL, SND_MAX_STREAM_CHANNELS,
                    Alias("high", OTHER_PRIORITY, BUS_OPEN), 0.0f);
        const std::vector<int> busy = Busy();
        SndStartAliasInfo info = Request(requested, {0}, -k.newAt);
        const int r = SND_FindFreeStreamChannel(&info);
        EXPECT_EQ(r, k.expect) << k.what;
        ExpectOnlyStopped(r, busy, k.what);
        if (r >= 0)
        {
            EXPECT_TRUE(SND_IsStreamChannelFree(r)) << k.what;
        }
        StopAll();
    }
}

// ---- the channel start ---------------------------------------------------------------------------------

class SndChannelStart : public SndChannelChoice
{
  protected:
    CgArrays arrays;
    static constexpr int ENTITY = 12;
    static constexpr int EVENT_ENTITY = 13;

    void SetUp() override
    {
        SndChannelChoice::SetUp();
        cgArray = arrays.cg.get();
        Place(ENTITY, 100.0f, 200.0f, 0.0f, 90.0f);
        Place(ENTITYNUM_WORLD, 100.0f, 200.0f, 0.0f, 90.0f);
        Place(EVENT_ENTITY, 100.0f, 200.0f, 0.0f, 90.0f);
        arrays.entities[EVENT_ENTITY].nextState.eType = ET_EVENTS + 3;
    }
    void TearDown() override
    {
        SndChannelChoice::TearDown();
        cgArray = nullptr;
    }

    void Place(int entity, float x, float y, float z, float yaw)
    {
        centity_s& cent = arrays.entities[entity];
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = z;
        cent.pose.angles[1] = yaw;
    }

    snd_channel_info_t& Start(int index, snd_alias_t* a, int entity, const float* org, float fadetime = 0.0f)
    {
        SndStartAliasInfo info = Request(a, SND_MakeEntHandle(0, entity, false));
        memcpy(info.org, org, sizeof(info.org));
        info.fadetime = fadetime;
        SND_SetChannelStartInfo(index, &info);
        return g_snd.chaninfo[index];
    }
};

TEST_F(SndChannelStart, WhichSoundsFollowTheirEntity)
{
    struct Case
    {
        const char* what;
        int entity;
        int flags;
        snd_entity_update expect;
    };
    constexpr int SPATIAL = SND_ALIAS_FLAG_SPATIALIZED;
    const Case cases[] = {
        {"a 3-D sound of an entity", ENTITY, SPATIAL, SND_ENTITY_ALWAYS},
        {"the world entity", ENTITYNUM_WORLD, SPATIAL, SND_ENTITY_NEVER},
        {"an event entity", EVENT_ENTITY, SPATIAL, SND_ENTITY_NEVER},
        {"a moving sound", ENTITY, SPATIAL | (2 << 28), SND_ENTITY_NEVER},
        {"a 2-D sound", ENTITY, 0, SND_ENTITY_NEVER},
    };
    const float org[3] = {110.0f, 200.0f, 0.0f};
    for (const Case& k : cases)
    {
        snd_channel_info_t& c = Start(20, Alias("a", 0, BUS_OPEN, k.flags), k.entity, org);
        EXPECT_EQ(c.entity_update, k.expect) << k.what;
        Place(k.entity, 0.0f, 0.0f, 0.0f, 0.0f);
        SND_UpdateChannel(&c, 0.016f);
        if (k.flags & SPATIAL)
        {
            const float x = k.expect == SND_ENTITY_ALWAYS ? 0.0f : 110.0f;
            EXPECT_NEAR(c.position[0], x, 1e-3f) << k.what;
        }
        else
            EXPECT_EQ(c.offset[0], 0.0f) << k.what;
        Place(k.entity, 100.0f, 200.0f, 0.0f, 90.0f);
        StopAll();
    }
}

TEST_F(SndChannelStart, AVoiceSoundsFromSixtyFourUnitsAboveWhereItStarted)
{
    struct Case
    {
        int bus;
        float rise;
    };
    const Case cases[] = {{BUS_VOICE, 64.0f}, {BUS_OPEN, 0.0f}};
    // 10 units ahead along the world's x, which is the right of an entity turned 90 degrees.
    const float org[3] = {110.0f, 200.0f, 5.0f};
    for (const Case& k : cases)
    {
        snd_channel_info_t& c = Start(30, Alias("v", 0, k.bus, SND_ALIAS_FLAG_SPATIALIZED), ENTITY, org);
        EXPECT_EQ(c.position[0], 110.0f) << k.bus;
        EXPECT_EQ(c.position[2], 5.0f) << k.bus << ": the start itself is where it was asked";
        EXPECT_NEAR(c.offset[0], 0.0f, 1e-4f) << k.bus;
        EXPECT_NEAR(c.offset[1], -10.0f, 1e-4f) << k.bus;
        EXPECT_NEAR(c.offset[2], 5.0f + k.rise, 1e-4f) << k.bus;
        // The entity turns to face along x and moves: the offset turns with it.
        Place(ENTITY, 0.0f, 0.0f, 0.0f, 0.0f);
        SND_UpdatePosition(&c, nullptr);
        EXPECT_NEAR(c.position[0], 0.0f, 1e-4f) << k.bus;
        EXPECT_NEAR(c.position[1], -10.0f, 1e-4f) << k.bus;
        EXPECT_NEAR(c.position[2], 5.0f + k.rise, 1e-4f) << k.bus;
        Place(ENTITY, 100.0f, 200.0f, 0.0f, 90.0f);
        StopAll();
    }
}

TEST_F(SndChannelStart, StartFades)
{
    struct Case
    {
        float fadetime;
        float value, rate;
    };
    const Case cases[] = {
        {500.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 5.0f}, {-20.0f, 1.0f, 5.0f}, {1e-5f, 1.0f, 5.0f}};
    for (const Case& k : cases)
    {
        snd_channel_info_t c{};
        c.losOcclusion = snd_fader{0.7f, 0.7f, 0.0f};
        SND_SetChannelStartFades(k.fadetime, &c);
        EXPECT_EQ(c.fade.get_value(), k.value) << k.fadetime;
        EXPECT_EQ(c.fade.rate, k.rate) << k.fadetime;
        EXPECT_EQ(c.fade.get_goal(), 1.0f) << k.fadetime;
        EXPECT_EQ(c.losOcclusion.get_value(), 0.0f) << "an occlusion left over is gone";
        c.fade.update(0.25f);
        EXPECT_EQ(c.fade.get_value(), k.fadetime == 500.0f ? 0.5f : 1.0f) << k.fadetime;
    }
}

TEST_F(SndChannelStart, MovingSoundsSetOffInTheirDirection)
{
    struct Case
    {
        const char* what;
        int moveType;
        bool spatialised;
        float dir[3];
        uint16_t moveTime;
        float velocity[3];
        const char* message;
    };
    // From (100, 0, 0) to the listener at the origin; separation 0.3; 2,000 units over 1,000: speed 2.
    const float a = 2.0f * 0.7f / sqrtf(0.58f), b = 2.0f * 0.3f / sqrtf(0.58f);
    const Case cases[] = {
        {"no move type", 0, true, {}, 1000, {0, 0, 0}, nullptr},
        {"toward the listener, turned by -z", 1, true, {}, 1000, {-a, -b, 0}, nullptr},
        {"toward the listener, turned by +z", 2, true, {}, 1000, {-a, b, 0}, nullptr},
        {"a shot along its direction, by -z", 3, true, {0, 5, 0}, 1000, {-b, a, 0}, nullptr},
        {"a shot along its direction, by +z", 4, true, {0, 5, 0}, 1000, {b, a, 0}, nullptr},
        {"the higher types as 2", 6, true, {}, 1000, {-a, b, 0}, nullptr},
        {"no move time: no speed", 2, true, {}, 0, {0, 0, 0}, nullptr},
        {"a shot without a direction",
         4,
         true,
         {},
         1000,
         {0, 0, 0},
         "has move_type of shot but has no direction"},
        {"a 2-D alias", 2, false, {}, 1000, {0, 0, 0}, "has move_type but is not 3d"},
    };
    float listener[3] = {0.0f, 0.0f, 0.0f};
    for (const Case& k : cases)
    {
        snd_alias_t* moving =
            Alias("flux", 0, BUS_OPEN, (k.moveType << 28) | (k.spatialised ? SND_ALIAS_FLAG_SPATIALIZED : 0));
        moving->distReverbMax = 2000.0f;
        moving->moveTime = k.moveTime;
        snd_channel_info_t c{};
        c.alias0 = moving;
        c.position[0] = 100.0f;
        memcpy(c.direction, k.dir, sizeof(c.direction));
        const PrintCapture capture;
        const int errors = com_errorPrintsCount;
        SND_SetChannelStartFlux(&c, listener);
        for (int n = 0; n < 3; ++n)
            EXPECT_NEAR(c.fluxVelocity[n], k.velocity[n], 1e-5f) << k.what << " [" << n << "]";
        EXPECT_EQ(com_errorPrintsCount, errors + (k.message ? 1 : 0)) << k.what;
        if (k.message)
        {
            EXPECT_NE(capture.Text().find(std::string("Alias flux ") + k.message), std::string::npos)
                << k.what << ": " << capture.Text();
        }
    }
}

TEST_F(SndChannelStart, AMovingSoundSetsOffTowardTheListenerNearestIt)
{
    g_snd.listeners[1].active = true;
    AxisClear(g_snd.listeners[1].orient.axis);
    g_snd.listeners[1].orient.origin[1] = 1000.0f;
    Dvar_RegisterFloat("snd_flux_separation", 0.0f, 0.0f, 1.0f, 0x80, "");
    snd_alias_t* a = Alias("flyby", 0, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED | (2 << 28));
    a->distReverbMax = 3000.0f;
    a->moveTime = 1000;
    const float org[3] = {0.0f, 900.0f, 0.0f};
    const snd_channel_info_t& c = Start(20, a, ENTITY, org);
    EXPECT_NEAR(c.fluxVelocity[0], 0.0f, 1e-5f);
    EXPECT_NEAR(c.fluxVelocity[1], 3.0f, 1e-5f) << "toward listener 1, 100 units off";
}

TEST_F(SndChannelStart, TheStartFillsTheRecordForTheChannel)
{
    struct Case
    {
        const char* what;
        bool systemPaused;
        bool busPausable;
        bool expectPaused;
    };
    const Case cases[] = {
        {"paused system, pausable bus: starts paused", true, true, true},
        {"paused system, bus not pausable", true, false, false},
        {"running system", false, true, false},
    };
    g_snd.time = 5000;
    g_snd.looptime = 7;
    for (const Case& k : cases)
    {
        g_snd.paused = k.systemPaused;
        busInfo[BUS_OPEN].pausable = k.busPausable;
        snd_alias_t* a = Alias("shot", 0, BUS_OPEN, SND_ALIAS_FLAG_SPATIALIZED);
        snd_channel_info_t& c = g_snd.chaninfo[40];
        c.lengthNotifyInfo.count = 2;
        SndStartAliasInfo info = Request(a, SND_MakeEntHandle(0, ENTITY, false), 300.0f);
        info.startDelay = 30;
        info.dir[1] = 1.0f;
        SND_SetChannelStartInfo(40, &info);
        EXPECT_EQ(c.paused, k.expectPaused) << k.what;
        EXPECT_EQ(g_snd.channelAliasHash[40], a->aliasNameHash) << k.what;
        EXPECT_EQ(c.lengthNotifyInfo.count, 0) << k.what;
        EXPECT_EQ(c.startTime, 5030) << k.what;
        EXPECT_EQ(c.looptime, 7) << k.what << ": refreshed for the current loop";
        EXPECT_EQ(c.direction[1], 1.0f) << k.what;
        EXPECT_GT(c.dryLevel, 0.0f) << k.what << ": levels of the fresh state";
        SND_SetSoundFileChannelInfo(40, 1, 32000, 2030, 30, SFLS_LOADED);
        EXPECT_EQ(c.soundFileInfo.endtime, 7000) << k.what;
        EXPECT_EQ(c.soundFileInfo.loadingState, SFLS_LOADED) << k.what;
        StopAll();
    }
}
} // namespace
