// Bullet whizbys on real channels: where a path crosses the listener's hearing sphere, the crack and the
// whizby started there, the whizby moved through the sphere at its sound's pace, and which of a frame's
// paths are heard.
#include "tests/sound/snd_play_fixture.h"

#include "cgame/cg_sound.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "sound/snd_init.h"
#include "sound/snd_levels.h"
#include "sound/snd_update.h"
#include "sound/snd_water.h"
#include "sound/snd_whizby.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace sndtest;

// Feeds hand-made shot paths to the whizby queue and checks what is heard by a listener at the
// origin. A case queues paths with Notify, which starts no sound, then steps Snd_WhizbyUpdate by
// seconds of sound time; the update empties the queue and starts at most one new whizby. Results
// are read from the trace of started aliases, the records in g_snd_whizbys and the channels
// themselves. All of these are globals, so the fixture resets them around each case, and a case
// clears the trace before it looks for new starts.
constexpr int SHOOTER = 7;
const SndEntHandle ENT = SND_MakeEntHandle(0, 1, false);

class SndWhizby : public SndPlayTest
{
  protected:
    // Three different aliases, so the started names show which list a sound was picked from.
    snd_alias_list_t* whizby = nullptr;
    snd_alias_list_t* crack = nullptr;
    snd_alias_list_t* underwater = nullptr;

    void SetUp() override
    {
        SndPlayTest::SetUp();
        // A fatal assertion leaves only the base SetUp, so without this check the lookups below
        // would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        whizby = Com_FindSoundAlias("shot3d"); // 2,000 ms
        crack = Com_FindSoundAlias("blip");
        underwater = Com_FindSoundAlias("chain_a");
        // A hearing sphere of 95 units.
        for (snd_alias_list_t* list : {whizby, crack, underwater})
            list->head->distMax = 100.0f;
        g_snd.voice_bus = -1; // no bus raises its sounds as voices
        Snd_WhizbyReset();
        // The player's water record decides which list a whizby comes from; a depth left by
        // another case would swap shot3d for chain_a.
        Snd_WaterInit();
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        Snd_WhizbyReset();
        Snd_WaterInit();
        SndPlayTest::TearDown();
    }

    void Notify(float x0, float y0, float x1, float y1, int shooter = SHOOTER)
    {
        // Paths lie in the listener's plane, so one parallel to the x axis misses by exactly |y|.
        const float start[3] = {x0, y0, 0.0f};
        const float end[3] = {x1, y1, 0.0f};
        Snd_WhizbyNotify(ENT, shooter, start, end, underwater, whizby, crack);
    }
    static int InUse()
    {
        int n = 0;
        // A playbackId of -1 marks a free record; its other fields do not count.
        for (const snd_whizby& w : g_snd_whizbys)
            n += w.playbackId != -1 ? 1 : 0;
        return n;
    }
    // Where the sound is heard: a sound that follows its entity keeps its point in the entity's axes.
    static std::array<float, 3> PositionOf(int id)
    {
        // The playback must still hold a channel, because the looked-up number indexes chaninfo
        // directly.
        const snd_channel_info_t& c = g_snd.chaninfo[SND_GetPlaybackChannel(id)];
        std::array<float, 3> p = {c.position[0], c.position[1], c.position[2]};
        if (c.entity_update == SND_ENTITY_NEVER)
            return p;
        float origin[3];
        float axis[3][3];
        CG_GetSoundEntityOrientation(c.sndEnt, origin, axis, nullptr);
        // Each offset component runs along one entity axis given in world space, so their sum
        // added to the origin is the world position.
        for (int i = 0; i < 3; ++i)
            p[i] = origin[i] + c.offset[0] * axis[0][i] + c.offset[1] * axis[1][i] + c.offset[2] * axis[2][i];
        return p;
    }
};

// The do/while makes the three checks one statement, so the macro also works under an unbraced if.
// The point is evaluated three times and should have no side effects.
#define EXPECT_POINT(p, x, y, z)                                                                             \
    do                                                                                                       \
    {                                                                                                        \
        EXPECT_NEAR((p)[0], (x), 1e-3f);                                                                     \
        EXPECT_NEAR((p)[1], (y), 1e-3f);                                                                     \
        EXPECT_NEAR((p)[2], (z), 1e-3f);                                                                     \
    } while (0)

TEST_F(SndWhizby, APathPassingWithin95UnitsCracksAtItsEntryAndTheWhizbyCrossesAtTheSoundsPace)
{
    // The sphere's radius is distMax less 5: 95. The path passes 40 units away: it is inside from
    // x = -sqrt(95^2 - 40^2) to +sqrt(95^2 - 40^2).
    const float x = sqrtf(95.0f * 95.0f - 40.0f * 40.0f);
    // The sound's pitch of 4 plays its 2,000 ms in 0.5 s.
    whizby->head->pitchMin.raw = whizby->head->pitchMax.raw = 4 * 4096;
    Notify(-500.0f, 40.0f, 500.0f, 40.0f);
    EXPECT_TRUE(StartedAliases().empty()) << "nothing plays before the update";
    // An update of no time starts the sounds without moving the whizby, so its entry point can be
    // checked.
    Snd_WhizbyUpdate(0.0f);
    EXPECT_EQ(StartedAliases(), (std::vector<std::string>{"shot3d", "blip"}));
    ASSERT_EQ(InUse(), 1);
    const snd_whizby& w = g_snd_whizbys[0];
    EXPECT_POINT(w.start, -x, 40.0f, 0.0f);
    EXPECT_POINT(w.end, x, 40.0f, 0.0f);
    EXPECT_EQ(w.shooter, SHOOTER);
    const int id = w.playbackId;
    EXPECT_POINT(PositionOf(id), -x, 40.0f, 0.0f);
    int crackChannel = -1;
    // The whizby's playback is named in its record; the crack's channel has to be found by its
    // alias among the busy ones.
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].alias0 == crack->head)
            crackChannel = i;
    ASSERT_NE(crackChannel, -1);
    EXPECT_EQ(g_snd.chaninfo[crackChannel].sndEnt.field, ENT.field);

    // The chord is 2 * 86.17 = 172.3 units long and is flown in 0.5 s, so 0.25 s brings the sound
    // to the middle, x = 0, and the next 0.25 s to the exit.
    Snd_WhizbyUpdate(0.25f);
    EXPECT_POINT(PositionOf(id), 0.0f, 40.0f, 0.0f);
    Snd_WhizbyUpdate(0.25f);
    EXPECT_POINT(PositionOf(id), x, 40.0f, 0.0f);
    EXPECT_EQ(InUse(), 1) << "kept until its sound ends or a second has passed";
}

TEST_F(SndWhizby, APathThatDoesNotCrossTheSphereIsDropped)
{
    // The first path stops about 204 units away. The tangent has a chord of sqrt(95^2 - 95^2) = 0,
    // and the point has no length although it lies at the very centre.
    const struct
    {
        const char* name;
        float x0, y0, x1, y1;
    } cases[] = {
        {"ends before the sphere", -500.0f, 40.0f, -200.0f, 40.0f},
        {"passes outside", -500.0f, 200.0f, 500.0f, 200.0f},
        {"only touches it", -500.0f, 95.0f, 500.0f, 95.0f},
        {"a point", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Com_ClearCallTrace();
        Notify(c.x0, c.y0, c.x1, c.y1);
        Snd_WhizbyUpdate(0.0f);
        EXPECT_TRUE(StartedAliases().empty());
        EXPECT_EQ(InUse(), 0);
        // A path that is not heard still leaves the queue, so it is not tried again in the next
        // frame.
        EXPECT_EQ(snd_whizby_notify_index, 0u);
    }
}

TEST_F(SndWhizby, TheCrossingOfAShotFromInsideStartsAtTheMuzzle)
{
    float start[3], end[3];
    const float p1[3] = {10.0f, 40.0f, 0.0f}, p2[3] = {500.0f, 40.0f, 0.0f}, c[3] = {0.0f, 0.0f, 0.0f};
    // p1 is sqrt(10^2 + 40^2) = 41.2 units from the centre, inside the sphere, so it stays the
    // start; only the far end is cut, to x = 86.17.
    ASSERT_TRUE(Snd_WhizbyPath(p1, p2, c, 95.0f, start, end));
    EXPECT_POINT(start, 10.0f, 40.0f, 0.0f);
    EXPECT_POINT(end, sqrtf(95.0f * 95.0f - 40.0f * 40.0f), 40.0f, 0.0f);
    // Flying the other way the crossing is ordered along the flight.
    ASSERT_TRUE(Snd_WhizbyPath(p2, p1, c, 95.0f, start, end));
    EXPECT_POINT(start, sqrtf(95.0f * 95.0f - 40.0f * 40.0f), 40.0f, 0.0f);
    EXPECT_POINT(end, 10.0f, 40.0f, 0.0f);
    // A path wholly inside crosses from end to end.
    const float q2[3] = {-10.0f, 40.0f, 0.0f};
    ASSERT_TRUE(Snd_WhizbyPath(p1, q2, c, 95.0f, start, end));
    EXPECT_POINT(start, 10.0f, 40.0f, 0.0f);
    EXPECT_POINT(end, -10.0f, 40.0f, 0.0f);
}

TEST_F(SndWhizby, OfAFramesPathsOnlyTheNearestToItsListenerIsHeard)
{
    Notify(-500.0f, 60.0f, 500.0f, 60.0f, 7);
    Notify(-500.0f, 30.0f, 500.0f, 30.0f, 8);
    Notify(-500.0f, -30.0f, 500.0f, -30.0f, 9); // as near: the first of them is kept
    Snd_WhizbyUpdate(0.0f);
    EXPECT_EQ(StartedAliases(), (std::vector<std::string>{"shot3d", "blip"}));
    EXPECT_EQ(InUse(), 1);
    EXPECT_EQ(g_snd_whizbys[0].shooter, 8);
    EXPECT_EQ(snd_whizby_notify_index, 0u) << "the others are dropped";
    Com_ClearCallTrace();
    // Time has moved past the 10 ms gap, so a path kept from the last frame could start here.
    Snd_WhizbyUpdate(0.1f);
    EXPECT_TRUE(StartedAliases().empty());
}

TEST_F(SndWhizby, EachShooterHasOneWhizbyAtATimeAndEightAreTheMost)
{
    Notify(-500.0f, 40.0f, 500.0f, 40.0f, 1);
    Snd_WhizbyUpdate(0.0f);
    ASSERT_EQ(InUse(), 1);
    // A second whizby within 10 ms of sound time of the last one is dropped.
    Notify(-500.0f, 40.0f, 500.0f, 40.0f, 2);
    // Only 5 ms have passed since shooter 1's whizby started.
    Snd_WhizbyUpdate(0.005f);
    EXPECT_EQ(InUse(), 1);
    // The same shooter again: dropped while its whizby flies.
    Notify(-500.0f, 40.0f, 500.0f, 40.0f, 1);
    // Now 25 ms have passed since that start, so the gap no longer explains the drop; the shooter
    // does.
    Snd_WhizbyUpdate(0.02f);
    EXPECT_EQ(InUse(), 1);
    // Steps of 20 ms clear the gap each time. Shooters 2 to 8 fill the seven free records and 9
    // finds none. The whole run takes 0.185 s, so no whizby reaches its one-second release
    // meanwhile.
    for (int shooter = 2; shooter <= 9; ++shooter)
    {
        Notify(-500.0f, 40.0f, 500.0f, 40.0f, shooter);
        Snd_WhizbyUpdate(0.02f);
    }
    EXPECT_EQ(InUse(), SND_MAX_WHIZBYS);
    std::vector<int> shooters;
    for (const snd_whizby& w : g_snd_whizbys)
        shooters.push_back(w.shooter);
    // Shooter 9 is missing: a full table turns the newcomer away and replaces no one.
    EXPECT_EQ(shooters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SndWhizby, UnderWaterTheWhizbyComesFromTheUnderWaterListAndTheCrackFromTheCrackList)
{
    // With the origin at height 0 the eye is at 60, which is 40 units below the surface at 100.
    g_snd_player_water.waterHeight = 100.0f;
    g_snd_player_water.viewHeight = 60.0f;
    ASSERT_GT(Snd_ClientUnderWater(0), 0.0f);
    Notify(-500.0f, 40.0f, 500.0f, 40.0f);
    Snd_WhizbyUpdate(0.0f);
    EXPECT_EQ(StartedAliases(), (std::vector<std::string>{"chain_a", "blip"}));
    // Its sphere is the under-water alias's.
    underwater->head->distMax = 30.0f;
    // Without the reset the first whizby of the same shooter would still be flying, and the
    // silence would prove nothing about the sphere. Its radius is now 30 - 5 = 25, and the path
    // passes at 40.
    Snd_WhizbyReset();
    Com_ClearCallTrace();
    Notify(-500.0f, 40.0f, 500.0f, 40.0f);
    Snd_WhizbyUpdate(0.0f);
    EXPECT_TRUE(StartedAliases().empty());
}

TEST_F(SndWhizby, AWhizbyOfTwoSecondsIsMovedOnlyDuringItsFirstSecond)
{
    Notify(-500.0f, 0.0f, 500.0f, 0.0f);
    Snd_WhizbyUpdate(0.0f);
    // The id is kept here because the record gives it up on release, while the sound is still
    // checked afterwards.
    const int id = g_snd_whizbys[0].playbackId;
    ASSERT_NE(id, -1);
    // 2,000 ms of sound over the 190 units inside: 95 units a second.
    const float expected[] = {-71.25f, -47.5f, -23.75f, 0.0f};
    // Each step of 0.25 s covers 23.75 units from the entry at x = -95; after four steps the sound
    // is at the centre with half its path unflown.
    for (float x : expected)
    {
        Snd_WhizbyUpdate(0.25f);
        EXPECT_POINT(PositionOf(id), x, 0.0f, 0.0f);
    }
    EXPECT_EQ(InUse(), 0) << "released after a second";
    EXPECT_TRUE(SND_IsPlaying(id)) << "the sound plays on";
    // No record drives the sound any more, so it stays where the last step put it.
    Snd_WhizbyUpdate(0.25f);
    EXPECT_POINT(PositionOf(id), 0.0f, 0.0f, 0.0f);
}

TEST_F(SndWhizby, AWhizbyWhoseLengthIsNotKnownIsReleasedWhereItStarted)
{
    Notify(-500.0f, 0.0f, 500.0f, 0.0f);
    Snd_WhizbyUpdate(0.0f);
    const int id = g_snd_whizbys[0].playbackId;
    ASSERT_NE(id, -1);
    // The pace is the path divided by the sound's length, so a length of 0 gives none.
    g_snd.chaninfo[SND_GetPlaybackChannel(id)].totalMsec = 0;
    Snd_WhizbyUpdate(0.25f);
    EXPECT_TRUE(ConsoleHistoryHolds("ERROR: Whizby sound had 0 length."));
    EXPECT_EQ(InUse(), 0);
    // Still at the entry point: the record is let go before any move, and the sound is not
    // stopped.
    EXPECT_POINT(PositionOf(id), -95.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SND_IsPlaying(id));
}

TEST_F(SndWhizby, AWhizbyWhoseSoundEndedIsReleased)
{
    Notify(-500.0f, 0.0f, 500.0f, 0.0f);
    Snd_WhizbyUpdate(0.0f);
    const int id = g_snd_whizbys[0].playbackId;
    ASSERT_NE(id, -1);
    // The channel is stopped behind the record's back; the next update has to notice that the
    // playback is gone.
    Stop(SND_GetPlaybackChannel(id));
    Snd_WhizbyUpdate(0.25f);
    EXPECT_EQ(InUse(), 0);
}

TEST_F(SndWhizby, AFullQueueDropsThePathWithAWarning)
{
    // Exactly as many paths as the queue holds, which must not warn yet.
    for (int i = 0; i < SND_MAX_WHIZBY_NOTIFIES; ++i)
        Notify(-500.0f, 40.0f, 500.0f, 40.0f, i);
    EXPECT_FALSE(ConsoleHistoryHolds("WARNING: whizby queue full"));
    Notify(-500.0f, 10.0f, 500.0f, 10.0f, 99);
    EXPECT_TRUE(ConsoleHistoryHolds("WARNING: whizby queue full"));
    EXPECT_EQ(snd_whizby_notify_index, unsigned(SND_MAX_WHIZBY_NOTIFIES));
    Snd_WhizbyUpdate(0.0f);
    // The queued paths are all 40 units away, so the first, shooter 0, wins the tie; shooter 99 at
    // 10 units would have won had it been queued.
    EXPECT_EQ(g_snd_whizbys[0].shooter, 0) << "the nearer path came too late";
}

TEST_F(SndWhizby, MissingListsPlayNothing)
{
    const float start[3] = {-500.0f, 0.0f, 0.0f}, end[3] = {500.0f, 0.0f, 0.0f};
    Snd_WhizbyNotify(ENT, 1, start, end, underwater, nullptr, crack);
    Snd_WhizbyUpdate(0.0f);
    // Either missing list silences both sounds: the crack is not played alone, nor is the whizby.
    Snd_WhizbyNotify(ENT, 2, start, end, underwater, whizby, nullptr);
    Snd_WhizbyUpdate(0.0f);
    EXPECT_TRUE(StartedAliases().empty());
    EXPECT_EQ(InUse(), 0);
}
} // namespace
