// The play request: loops continued, fades, probability, earshot with the secondary alias, the voice
// limits, the travel time of sound, secondary chains, the refusals before a channel is taken, the queue of
// effect sounds, and finding and stopping one entity's sounds.
#include "tests/sound/snd_play_fixture.h"

#include "core/q_math.h"
#include "sound/snd_levels.h"
#include "support/heap_count.h"

#include <set>
#include <string>

namespace
{
using namespace sndtest;

// Asks for sounds under one condition at a time and checks the id returned, the channels left busy
// and, for faults, the console text. Most tests change an alias or a bus of the loaded zone in
// place, ask once or more through Play, and look the id up with Playing or AliasOf. Table-driven
// tests call StopAll between cases so that earlier sounds do not count towards limits or channel
// totals. Changes to aliases are not undone within a test, so the order of the cases can matter.
class SndPlayRequest : public SndPlayTest
{
  protected:
    static void StopAll()
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (SND_IsChannelBusy(i))
                Stop(i);
    }
    static std::string AliasOf(int id)
    {
        const int index = ChannelOf(id);
        // Gives an empty name when the id no longer has a channel, so a comparison fails instead
        // of following a bad index.
        return index >= 0 && g_snd.chaninfo[index].alias0 ? g_snd.chaninfo[index].alias0->aliasName : "";
    }
};

SndEntHandle Ent(int entity)
{
    // Must match the handle that Play makes, so that sounds started by entity number can be found
    // and stopped through it.
    return SND_MakeEntHandle(0, entity, false);
}

TEST_F(SndPlayRequest, ALoopAskedTwiceForOneEntityStartsOnce)
{
    const int first = Play("hum", 5);
    ASSERT_NE(first, -1);
    // The id of the running loop comes back, not -1: a caller may ask every frame and keep one id.
    EXPECT_EQ(Play("hum", 5), first);
    EXPECT_EQ(Busy(), 1);
    const int other = Play("hum", 6);
    EXPECT_NE(other, -1);
    EXPECT_NE(other, first) << "another entity's loop is its own";
    EXPECT_EQ(Busy(), 2);
}

TEST_F(SndPlayRequest, ANegativeFadeOnlyActsOnALoopThatPlays)
{
    // With no such loop playing, a negative fade starts nothing, whether or not the alias loops.
    // Once the loop runs, the same request finds it and returns its id.
    EXPECT_EQ(SND_FadeInSoundAlias(A("hum"), Ent(5), kOrigin, 0, -500, SASYS_CGAME), -1);
    EXPECT_EQ(SND_FadeInSoundAlias(A("shot"), Ent(5), kOrigin, 0, -500, SASYS_CGAME), -1);
    EXPECT_EQ(Busy(), 0);
    const int loop = Play("hum", 5);
    ASSERT_NE(loop, -1);
    EXPECT_EQ(SND_FadeInSoundAlias(A("hum"), Ent(5), kOrigin, 0, -500, SASYS_CGAME), loop);
    EXPECT_EQ(Busy(), 1);
}

TEST_F(SndPlayRequest, ProbabilityIsDrawnAgainstTheNextRandomNumber)
{
    A("blip")->probability.raw = 32; // 0.25
    bool played = false, refused = false;
    for (unsigned seed = 1; seed < 400 && !(played && refused); ++seed)
    {
        Q_srand(seed);
        const float draw = Q_random();
        // Seeding again makes the request see the very number just drawn, which holds only while
        // the probability check is the request's first use of the generator. A draw equal to the
        // probability still plays.
        Q_srand(seed);
        const int id = Play("blip");
        EXPECT_EQ(id != -1, draw <= 0.25f) << "seed " << seed << " drew " << draw;
        played |= id != -1;
        refused |= id == -1;
        StopAll();
    }
    EXPECT_TRUE(played && refused);

    // Zero stands for no limit on chance, the opposite of what the number suggests.
    A("blip")->probability.raw = 0; // always
    for (unsigned seed = 1; seed < 50; ++seed)
    {
        Q_srand(seed);
        EXPECT_NE(Play("blip"), -1) << "seed " << seed;
        StopAll();
    }
}

TEST_F(SndPlayRequest, OutOfEarshotTheSecondaryStillPlays)
{
    snd_alias_t* shot = A("shot3d");
    // The fixture's reach is far larger; lowering it to 500 puts the shot at 1000 out of earshot
    // while distMax stays as it was. The secondary is not spatialized, so distance does not refuse
    // it.
    shot->distReverbMax = 500.0f;
    shot->secondaryAliasName = "tail";
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    const int id = Play("shot3d", 1, far);
    ASSERT_NE(id, -1);
    EXPECT_EQ(AliasOf(id), "tail");
    EXPECT_EQ(Busy(), 1);

    StopAll();
    const float near[3] = {400.0f, 0.0f, 0.0f};
    const int both = Play("shot3d", 1, near);
    EXPECT_EQ(Busy(), 2);
    // The shot lasts 2000 ms and the tail 200, so the returned id follows the sound that will be
    // heard last.
    EXPECT_EQ(AliasOf(both), "shot3d") << "of the two, the longer sound's id";
}

TEST_F(SndPlayRequest, AliasLimitsCountInstancesOnAnyEntity)
{
    struct Case
    {
        const char* what;
        snd_limit_type_t type;
        bool thirdStarts;
        bool oldestStops;
    };
    const Case cases[] = {
        {"reject", SND_LIMIT_REJECT, false, false},
        {"oldest", SND_LIMIT_OLDEST, true, true},
        {"softest is for buses only", SND_LIMIT_SOFTEST, true, false},
        {"none", SND_LIMIT_NONE, true, false},
    };
    snd_alias_t* shot = A("shot");
    for (const Case& k : cases)
    {
        StopAll();
        shot->limitType = k.type;
        shot->limitCount = 2;
        g_snd.time = 200;
        const int later = Play("shot", 1);
        // The clock is turned back so that the second request has the earlier start time. The
        // oldest sound is thus told by its time and not by the order of requests or its channel.
        g_snd.time = 100; // the second started earlier
        const int older = Play("shot", 2);
        g_snd.time = 300;
        const int third = Play("shot", 3);
        EXPECT_EQ(third != -1, k.thirdStarts) << k.what;
        EXPECT_EQ(Playing(older), !k.oldestStops) << k.what;
        EXPECT_TRUE(Playing(later)) << k.what;
    }
}

TEST_F(SndPlayRequest, AnEntityPriorityLimitNeedsMoreThanTheBoost)
{
    snd_alias_t* shot = A("shot");
    shot->entityLimitType = SND_LIMIT_PRIORITY;
    shot->entityLimitCount = 1;
    const int first = Play("shot", 7);
    ASSERT_NE(first, -1);
    // Set by hand to give the running sound a known priority to beat. The newcomer's minimum and
    // maximum are equal below, so its own loudness plays no part.
    g_snd.chaninfo[ChannelOf(first)].globalPriority = 50.0f;

    shot->minPriority.raw = shot->maxPriority.raw = 60 * 512; // 50 + the boost of 10: not above it
    EXPECT_EQ(Play("shot", 7), -1);
    EXPECT_TRUE(Playing(first));
    const int elsewhere = Play("shot", 8);
    EXPECT_NE(elsewhere, -1) << "another entity has its own count";
    Stop(ChannelOf(elsewhere));

    // 61 is above 50 + 10, so the newcomer starts and the running sound makes room for it.
    shot->minPriority.raw = shot->maxPriority.raw = 61 * 512;
    const int second = Play("shot", 7);
    EXPECT_NE(second, -1);
    EXPECT_FALSE(Playing(first));
}

TEST_F(SndPlayRequest, ANewSoundsPriorityFollowsItsLoudnessAtTheNearestListener)
{
    snd_alias_t* a = A("shot3d");
    a->distMax = 1000.0f;
    a->minPriorityThreshold.raw = 1; // 0.25
    a->maxPriorityThreshold.raw = 3; // 0.75
    a->minPriority.raw = 10 * 512;
    a->maxPriority.raw = 50 * 512;
    g_snd.listeners[1].active = true;
    g_snd.listeners[1].orient.origin[0] = 3000.0f;
    struct Case
    {
        float x;
        float volume, priority;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 50.0f},    {500.0f, 0.5f, 30.0f},  {800.0f, 0.2f, 10.0f},
        {1000.0f, 0.0f, 10.0f}, {2900.0f, 0.9f, 50.0f}, // the second listener is nearer
    };
    for (const Case& k : cases)
    {
        const float org[3] = {k.x, 0.0f, 0.0f};
        // The alias uses the flat falloff curve, yet the volume here still falls with distance:
        // the priority volume goes by distMax and not by the alias's curve.
        const float volume = Snd_GetGlobalPriorityVolume(a, org);
        EXPECT_FLOAT_EQ(volume, k.volume) << k.x;
        EXPECT_FLOAT_EQ(Snd_GetGlobalPriority(a, volume), k.priority) << k.x;
    }
}

TEST_F(SndPlayRequest, RealDelayAddsTheTravelTimeOfSound)
{
    Dvar_RegisterFloat("snd_realDelay", 1.0f, 0.0f, 10.0f, 0, "");
    struct Case
    {
        const char* alias;
        float distance;
        uint16_t aliasDelay;
        int startDelay;
    };
    const Case cases[] = {
        {"shot3d", 13397.0f, 0, 999},
        {"shot3d", 100.0f, 0, 0},  // 7 ms is not worth waiting for
        {"shot3d", 100.0f, 5, 12}, // but with the alias's 5 it is
        {"shot", 13397.0f, 0, 0},  // heard everywhere alike: nothing travels
    };
    for (const Case& k : cases)
    {
        StopAll();
        snd_alias_t* a = A(k.alias);
        // The flag stays on the alias for later cases, while the delay is set again in each.
        a->flags |= SND_FLAG_REAL_DELAY;
        a->startDelay = k.aliasDelay;
        const float org[3] = {k.distance, 0.0f, 0.0f};
        const int id = Play(k.alias, 1, org);
        ASSERT_NE(id, -1) << k.alias << " at " << k.distance;
        EXPECT_EQ(g_snd.chaninfo[ChannelOf(id)].startDelay, k.startDelay) << k.alias << " at " << k.distance;
    }
}

TEST_F(SndPlayRequest, SecondaryFaultsNeverStopThePrimary)
{
    struct Case
    {
        const char* primary;
        const char* secondary;
        const char* message;
        int busy;
    };
    const Case cases[] = {
        {"chain_a", "chain_b", "Error: Infinite recursion in secondary aliases sequenced together.", 1},
        {"shot", "never_made", "Error: unable to find secondary alias 'never_made'", 1},
        {"blip", "hum", "Error: a non-looping alias cannot have a looping secondary alias.", 2},
    };
    // Closes the ring: chain_a leads to chain_b, which leads back. The fault is found before
    // chain_b starts, so only chain_a is heard.
    A("chain_b")->secondaryAliasName = "chain_a";
    for (const Case& k : cases)
    {
        StopAll();
        A(k.primary)->secondaryAliasName = k.secondary;
        const int id = Play(k.primary);
        ASSERT_NE(id, -1) << k.primary;
        EXPECT_EQ(Busy(), k.busy) << k.primary;
        EXPECT_TRUE(ConsoleHistoryHolds(k.message)) << k.message;
        // With two sounds the id belongs to the longer one, here the looping secondary, so the
        // primary's name is checked only when it plays alone.
        if (k.busy == 1)
        {
            EXPECT_EQ(AliasOf(id), k.primary);
        }
    }
    EXPECT_TRUE(ConsoleHistoryHolds("Alias sequence start: 'chain_a'->'chain_b'"));
}

TEST_F(SndPlayRequest, RequestsRefusedBeforeAChannelIsTaken)
{
    Dvar_RegisterBool("snd_skip_muted_sounds", true, 0, "");
    struct Case
    {
        const char* what;
        const char* alias;
        void (*spoil)(snd_alias_t*);
        const char* message; // null: refused without a word
    };
    // Nothing is put back between cases, so each spoils a different alias. The case that switches
    // the listener off comes last, since it would refuse any spatialized alias after it.
    const Case cases[] = {
        {"a sound file named null", "silent", [](snd_alias_t*) {}, nullptr},
        {"a bad volume curve", "shot", [](snd_alias_t* a) { a->volumeFalloffCurve = 255; },
         "Error: 'shot' had bad volume curve"},
        {"a muted bus", "chain_a",
         [](snd_alias_t* a)
         {
             a->flags |= BusFlags(2);
             // The record sees the bus through a pointer to const, but the bus itself lives in the
             // fixture's own table, which may be changed.
             const_cast<snd_bus_info_t*>(g_snd.buses[2].info)->volumeMod = 0.0f;
         },
         nullptr},
        {"no sound file", "fileless", [](snd_alias_t*) {}, nullptr},
        {"a file that does not exist", "blip", [](snd_alias_t* a) { a->soundFile->exists = 0; }, nullptr},
        {"a loaded start of a streamed file", "tail",
         [](snd_alias_t* a)
         {
             a->soundFile->type = SAT_STREAMED;
             // The file's data is a union: writing the streamed member replaces the pointer to the
             // loaded sound, so the type has to change along with it.
             a->soundFile->u.streamSnd = StreamedSound{};
             a->soundFile->u.streamSnd.filename.info.raw.dir = "music";
             a->soundFile->u.streamSnd.filename.info.raw.name = "tail";
         },
         nullptr},
        {"an unknown file state", "chain_b", [](snd_alias_t* a) { a->soundFile->type = 7; },
         "Error: Invalid sound file state 7"},
        {"a 3-D sound without a listener", "shot3d", [](snd_alias_t*) { g_snd.listeners[0].active = false; },
         "attempted to play spatialized alias 'shot3d' while there is no active listener."},
    };
    for (const Case& k : cases)
    {
        snd_alias_t* a = A(k.alias);
        k.spoil(a);
        // Starts at a value no refusal reports, so a -1 afterwards must have been written by the
        // request.
        int channel = 5;
        EXPECT_EQ(PlayReporting(k.alias, &channel), -1) << k.what;
        EXPECT_EQ(channel, -1) << k.what;
        EXPECT_EQ(Busy(), 0) << k.what;
        for (const DriverVoice& slot : g_DriverVoices)
            EXPECT_NE(slot.state.load(), VOICE_STATE_STOPPED) << k.what << ": a voice was bound";
        if (k.message)
        {
            EXPECT_TRUE(ConsoleHistoryHolds(k.message)) << k.what;
        }
    }
}

TEST_F(SndPlayRequest, ARestrictedBusPlaysOneSoundPerEntity)
{
    const_cast<snd_bus_info_t*>(g_snd.buses[1].info)->restricted = 1;
    A("blip")->flags |= BusFlags(1);
    A("tail")->flags |= BusFlags(1);
    const int first = Play("blip", 7);
    const int elsewhere = Play("blip", 8);
    // A different alias on the same bus and entity still replaces the first: the rule counts the
    // bus and the entity, not the alias. Entity 8 keeps its sound.
    const int second = Play("tail", 7);
    EXPECT_NE(second, -1);
    EXPECT_FALSE(Playing(first));
    EXPECT_TRUE(Playing(elsewhere));
}

TEST_F(SndPlayRequest, TheFiftySeventhEffectSoundIsDropped)
{
    SND_InitFXSounds();
    // Entities 0 to 55 fill the queue, and entity 56 asks when it is full.
    for (int i = 0; i < 57; ++i)
        SND_AddPlayFXSoundAlias(A("shot3d"), Ent(i), kOrigin);
    EXPECT_TRUE(ConsoleHistoryHolds("ERROR: too many FX sounds 56"));
    EXPECT_EQ(Busy(), 0) << "queued, not played";
    SND_PlayFXSounds();
    // The queue holds more requests than there are 3-D channels, so the channel count sets how
    // many sound at once.
    EXPECT_EQ(Busy(), SND_MAX_3D_CHANNELS);
    EXPECT_EQ(SND_FindPlaybackId(Ent(56), "shot3d"), -1);
    EXPECT_EQ(g_snd.chaninfo[SND_FIRST_3D_CHANNEL].system, SASYS_CGAME);
    // Empties the queue only; the channels already started go on, which is why the busy count does
    // not change.
    SND_InitFXSounds();
    SND_PlayFXSounds();
    EXPECT_EQ(Busy(), SND_MAX_3D_CHANNELS) << "an emptied queue plays nothing";
}

TEST_F(SndPlayRequest, AFrameOfRequestsAllocatesNothing)
{
    // Looked up once, as the client game holds its aliases.
    const snd_alias_t* shot = A("shot3d");
    const snd_alias_t* hum = A("hum");
    const snd_alias_t* stereo = A("stereo");
    // The loop is started before counting begins, so the requests for it inside the frames take
    // the path that continues a running loop.
    Play("hum", 3);
    HeapCount_Start();
    for (int frame = 0; frame < 3; ++frame)
    {
        SND_InitFXSounds();
        for (int i = 0; i < 8; ++i)
            SND_AddPlayFXSoundAlias(shot, Ent(10 + i), kOrigin);
        SND_PlayFXSounds();
        SND_PlaySoundAlias(hum, Ent(3), kOrigin, 0, SASYS_CGAME);
        SND_PlaySoundAlias(stereo, Ent(4), kOrigin, 0, SASYS_CGAME);
        // Stops the stereo sound so that every frame has to start it afresh, and likewise the
        // eight effects below; starting and stopping are both counted.
        SND_StopSoundsOnEnt(Ent(4));
        for (int i = 0; i < 8; ++i)
            SND_StopSoundAliasOnEnt(Ent(10 + i), "shot3d");
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}

TEST_F(SndPlayRequest, StoppingAnEntitysSoundsSparesOneShotsOfBusesThatPlayOn)
{
    A("blip")->flags |= BusFlags(BUS_KEEPS_PLAYING);
    A("hum")->flags |= BusFlags(BUS_KEEPS_PLAYING);
    const int shot = Play("shot", 7);
    const int blip = Play("blip", 7);
    const int hum = Play("hum", 7);
    const int otherHum = Play("hum", 8);
    // Found despite the capitals: alias names are compared without regard to case.
    EXPECT_EQ(SND_FindPlaybackId(Ent(7), "HUM"), hum);
    EXPECT_EQ(SND_FindPlaybackId(Ent(9), "hum"), -1);

    SND_StopSoundAliasOnEnt(Ent(7), "shot");
    EXPECT_FALSE(Playing(shot));
    EXPECT_TRUE(Playing(hum));

    const int again = Play("shot", 7);
    // The blip and the loop share a bus that does not stop on death, yet only the blip survives: a
    // loop would never end by itself.
    SND_StopSoundsOnEnt(Ent(7));
    EXPECT_FALSE(Playing(again));
    EXPECT_FALSE(Playing(hum));
    EXPECT_TRUE(Playing(blip)) << "a one-shot of a bus without stop-on-death plays to its end";
    EXPECT_TRUE(Playing(otherHum));
    EXPECT_EQ(SND_FindPlaybackId(Ent(7), "hum"), -1);
}

TEST_F(SndPlayRequest, ALocalSoundByNamePlaysAtTheListener)
{
    g_snd.listeners[0].orient.origin[0] = 50.0f;
    // A null name and an unknown one are both answered with -1, so callers need not check first.
    EXPECT_EQ(SND_PlayLocalSoundAliasByName(0, nullptr, SASYS_UI), -1);
    EXPECT_EQ(SND_PlayLocalSoundAliasByName(0, "never_made", SASYS_UI), -1);
    const int id = SND_PlayLocalSoundAliasByName(0, "shot3d", SASYS_UI);
    ASSERT_NE(id, -1);
    const snd_channel_info_t& c = g_snd.chaninfo[ChannelOf(id)];
    // The sound takes its position from the listener's origin, moved to 50 above so that it
    // differs from the zero of a cleared record.
    EXPECT_EQ(c.position[0], 50.0f);
    EXPECT_EQ(c.system, SASYS_UI);
    EXPECT_EQ(c.sndEnt.field, 0u);
}

TEST_F(SndPlayRequest, NothingPlaysBeforeTheDriverRuns)
{
    g_snd.Initialized2d = false;
    int channel = 5;
    EXPECT_EQ(PlayReporting("shot", &channel), -1);
    // Here the request returns before it writes to channel, unlike the refusals made while the
    // driver runs, which set it to -1.
    EXPECT_EQ(channel, 5) << "untouched before the driver runs";
    EXPECT_EQ(SND_FindPlaybackId(Ent(1), "shot"), -1);
    // Put back before the count and before TearDown stops the channels, so both see the driver as
    // SetUp left it.
    g_snd.Initialized2d = true;
    EXPECT_EQ(Busy(), 0);
}
} // namespace
