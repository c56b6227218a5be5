// Steering sounds that play: their place and stop by playback id, the hand-off to a chain alias, the
// amplifier's listener, the movie notices, the channels' overlay records, and the sound record as the
// program's static data leaves it.
#include "tests/sound/snd_play_fixture.h"

#include "platform/sys_services.h"
#include "sound/snd_controls.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

#include <memory>
#include <string>

namespace
{
using namespace sndtest;

class SndControls : public SndPlayTest
{
  protected:
    // Indexes the record straight from the id without asking whether the sound still plays, so the
    // tests assert Playing first.
    static snd_channel_info_t& Chan(int id) { return g_snd.chaninfo[ChannelOf(id)]; }
};

// The offset is the asked point minus the entity's origin, measured along the entity's axes. In
// the second case (97, 50, 5) - (100, 40, 0) = (-3, 10, 5), which is 10 forward, 3 left and 5 up.
TEST_F(SndControls, AFollowingSoundKeepsThePointInItsEntitysAxesAndAnotherIsSetThere)
{
    cgArray = arrays.cg.get();
    centity_s& ent = arrays.entities[9];
    ent.pose.angles[1] = 90.0f; // facing +y: forward (0, 1, 0), left (-1, 0, 0), up (0, 0, 1)
    struct Case
    {
        const char* what;
        float origin[3];
        float asked[3];
        float offset[3];
    };
    const Case cases[] = {
        {"at the world's origin", {0, 0, 0}, {0, 10, 0}, {10, 0, 0}},
        {"away from it", {100, 40, 0}, {97, 50, 5}, {10, 3, 5}},
    };
    for (const Case& k : cases)
    {
        memcpy(ent.pose.origin, k.origin, sizeof(k.origin));
        const int id = Play("shot3d", 9);
        ASSERT_TRUE(Playing(id)) << k.what;
        snd_channel_info_t& c = Chan(id);
        // Set by hand to choose the branch that follows the entity; the last part of the test sets
        // the opposite value on a fresh sound.
        c.entity_update = SND_ENTITY_ALWAYS;
        SND_SetPlaybackPosition(id, k.asked);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.offset[i], k.offset[i], 1e-5f) << k.what << " " << i;
            // The position is the entity's origin for now, not the point asked for. Only the next
            // update adds the offset, so code that reads the position in between sees the entity.
            EXPECT_EQ(c.position[i], k.origin[i]) << k.what << " " << i;
        }
        // The channel's update puts it back where it was asked to be, and it follows its entity on.
        SpatializeChannel(ChannelOf(id));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.position[i], k.asked[i], 1e-4f) << k.what << " " << i;
        // Only the entity moves. The stored offset carries the sound along, so its height rises by
        // the same 50.
        ent.pose.origin[2] += 50.0f;
        SpatializeChannel(ChannelOf(id));
        EXPECT_NEAR(c.position[2], k.asked[2] + 50.0f, 1e-4f) << k.what;
        // Ends this case's sound, so the next case starts its own with nothing else playing.
        Stop(ChannelOf(id));
    }

    const int id = Play("shot3d", 9);
    snd_channel_info_t& c = Chan(id);
    c.entity_update = SND_ENTITY_NEVER;
    // A copy, because c refers to the live record and would show any change on both sides of the
    // comparison.
    const float offset[3] = {c.offset[0], c.offset[1], c.offset[2]};
    const float there[3] = {7.0f, -8.0f, 9.0f};
    SND_SetPlaybackPosition(id, there);
    EXPECT_EQ(c.position[0], 7.0f);
    EXPECT_EQ(c.position[1], -8.0f);
    EXPECT_EQ(c.position[2], 9.0f);
    EXPECT_EQ(memcmp(c.offset, offset, sizeof(offset)), 0) << "a sound that never follows keeps its offset";
    // The arrays belong to the fixture, so the global is cleared before they go.
    cgArray = nullptr;
}

TEST_F(SndControls, AStopByPlaybackIdEndsTheChannelOfItsRangeAndNothingElse)
{
    const int flat = Play("shot");
    const int spatial = Play("shot3d");
    ASSERT_TRUE(Playing(flat));
    ASSERT_TRUE(Playing(spatial));
    ASSERT_LT(ChannelOf(flat), SND_FIRST_3D_CHANNEL);
    ASSERT_GE(ChannelOf(spatial), SND_FIRST_3D_CHANNEL);
    // Kept so that the channel can still be looked up after its sound has ended.
    const int spatialChannel = ChannelOf(spatial);
    SND_StopPlayback(-1);
    // Adding 256 names the same channel with another serial. Had the stop looked at the channel
    // alone, it would have ended the 3-D sound and Busy would drop to 1.
    SND_StopPlayback(spatial + 256);
    EXPECT_EQ(Busy(), 2);
    SND_StopPlayback(spatial);
    EXPECT_FALSE(Playing(spatial));
    EXPECT_EQ(GetChannel(spatialChannel)->driverVoices[0], nullptr) << "its voice is given back";
    EXPECT_TRUE(Playing(flat));
    SND_StopPlayback(flat);
    EXPECT_EQ(Busy(), 0);
    // An ended sound's id moves nothing either.
    const float there[3] = {1.0f, 2.0f, 3.0f};
    SND_SetPlaybackPosition(flat, there);
    // The old id still names a channel in its low byte, so each record is checked: an x of 1
    // anywhere would mean that the serial was ignored.
    for (const snd_channel_info_t& c : g_snd.chaninfo)
        EXPECT_EQ(c.position[0], 0.0f);
}

TEST_F(SndControls, AChainAliasTakesOverAsAClientGameSoundWhereTheFirstPlayed)
{
    A("chain_a")->chainAliasName = "chain_b";
    A("chain_b")->flags |= SND_ALIAS_FLAG_SPATIALIZED; // a 3-D sound keeps the place it starts at
    const float where[3] = {30.0f, -40.0f, 5.0f};
    const int first = SND_PlaySoundAlias(A("chain_a"), SND_MakeEntHandle(0, 12, false), where, 0, SASYS_UI);
    ASSERT_TRUE(Playing(first));
    const int index = ChannelOf(first);
    ASSERT_EQ(g_snd.chaninfo[index].system, SASYS_UI);
    // The hand-off reads the place from the channel's record, so the test writes it there and does
    // not depend on what the start stored.
    memcpy(g_snd.chaninfo[index].position, where, sizeof(where));

    // The channel is stopped first and the chained alias then starts as a new sound, with the
    // first one's entity and position but its own id, which is why the first id no longer plays.
    SND_StopChannelAndPlayChainAlias(index);
    EXPECT_FALSE(Playing(first));
    ASSERT_EQ(Busy(), 1);
    int next = -1;
    // The new sound need not land on the channel just freed, so it is searched for. One busy sound
    // was asserted above, so there is a single match.
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i))
            next = i;
    const snd_channel_info_t& c = g_snd.chaninfo[next];
    EXPECT_EQ(c.alias0, A("chain_b"));
    EXPECT_EQ(c.system, SASYS_CGAME) << "whatever system started the first";
    EXPECT_EQ(c.sndEnt.field, SND_MakeEntHandle(0, 12, false).field);
    EXPECT_EQ(c.position[0], 30.0f);
    EXPECT_EQ(c.position[1], -40.0f);
    // The chained sound starts from its beginning and takes over no time shift.
    EXPECT_EQ(c.timeshift, 0);

    // Without a chain name the sound just ends.
    SND_StopChannelAndPlayChainAlias(next);
    EXPECT_EQ(Busy(), 0);
}

TEST_F(SndControls, AnAliasChainedToItselfIsRefusedAndEnds)
{
    A("chain_a")->chainAliasName = "chain_a";
    const int id = Play("chain_a");
    ASSERT_TRUE(Playing(id));
    // The sound is stopped even though its chain is refused. Starting it again would make an alias
    // that names itself play without end.
    SND_StopChannelAndPlayChainAlias(ChannelOf(id));
    EXPECT_EQ(Busy(), 0);
    EXPECT_TRUE(ConsoleHistoryHolds(
        "Soundalias \"chain_a\" is trying to chain to itself - check sound .csv files and correct.\n"));
}

TEST_F(SndControls, TheAmplifiersListenerHearsWithinItsRadiusUntilItStops)
{
    // Before start-up there is no listener to place: the values are kept and nothing else moves.
    const float at[3] = {1000.0f, 0.0f, 0.0f};
    // The radii and volumes are stored whether or not a listener is set; placing and activating
    // the listener need the pointer that is assigned below.
    SND_Amplify(at, 10, 100, 0.25f, 0.75f, 2.0f);
    EXPECT_FALSE(g_snd.listeners[1].active);
    EXPECT_EQ(g_snd.amplifier.maxRadius, 100);

    g_snd.amplifier.listener = &g_snd.listeners[1];
    SND_Amplify(at, 10, 100, 0.25f, 0.75f, 2.0f);
    const snd_amplifier& amp = g_snd.amplifier;
    EXPECT_TRUE(g_snd.listeners[1].active);
    EXPECT_EQ(g_snd.listeners[1].orient.origin[0], 1000.0f);
    EXPECT_EQ(amp.minRadius, 10);
    EXPECT_EQ(amp.minVol, 0.25f);
    EXPECT_EQ(amp.maxVol, 0.75f);
    EXPECT_EQ(amp.falloffExp, 2.0f);
    // This point is 50 from the amplifier and so inside the radius of 100. The next one, at 101,
    // is just outside it.
    const float near[3] = {1050.0f, 0.0f, 0.0f};
    const float beyond[3] = {1101.0f, 0.0f, 0.0f};
    EXPECT_EQ(SND_GetListenerIndexNearestToOrigin(near), 1);
    EXPECT_EQ(SND_GetListenerIndexNearestToOrigin(beyond), 0) << "beyond maxRadius it is ignored";
    float position[3];
    SND_GetListenerPosition(1, position);
    EXPECT_EQ(position[0], 1000.0f);

    SND_StopAmplify();
    EXPECT_FALSE(g_snd.listeners[1].active);
    // The same point that listener 1 heard now goes to listener 0, because stopping the amplifier
    // makes its listener inactive.
    EXPECT_EQ(SND_GetListenerIndexNearestToOrigin(near), 0);
}

TEST_F(SndControls, AMovieWithSoundIsMarkedOnceAndAnEndWithoutOneChangesNothing)
{
    struct Step
    {
        const char* what;
        bool start;
        float volume;
        int inCinematic;
        bool changed; // the update flag and the time stamp set
    };
    // The rows depend on their order, as inCinematic carries over from one to the next. Only a
    // real change stamps the time: a start at 1.0 during a movie that is already marked does
    // nothing, and neither does an end when none is marked. A volume of 1.5e-5 counts as silence,
    // so the test is not for exact zero.
    const Step steps[] = {
        {"an end without a start", false, 0.0f, 0, false},
        {"a silent movie", true, 0.0f, 0, false},
        {"a movie below the silence", true, 1.5e-5f, 0, false},
        {"a movie with sound", true, 0.85f, 1, true},
        {"a second start", true, 1.0f, 1, false},
        {"its end", false, 0.0f, 0, true},
        {"a second end", false, 0.0f, 0, false},
    };
    for (const Step& s : steps)
    {
        g_snd.cinematicUpdate = 0;
        // Both fields are reset before each step, so a write shows even if an earlier step made
        // the same one. -7 stands for an untouched stamp.
        g_snd.cinematicTimestamp = -7;
        if (s.start)
            SND_NotifyCinematicStart(s.volume);
        else
            SND_NotifyCinematicEnd();
        EXPECT_EQ(g_snd.inCinematic, s.inCinematic) << s.what;
        EXPECT_EQ(g_snd.cinematicUpdate, s.changed ? 1 : 0) << s.what;
        // The clock is read again after the call, so one millisecond of difference is allowed.
        if (s.changed)
            EXPECT_NEAR(g_snd.cinematicTimestamp, Sys_Milliseconds(), 1) << s.what;
        else
            EXPECT_EQ(g_snd.cinematicTimestamp, -7) << s.what;
    }
}

TEST_F(SndControls, OverlayRecordsShowHeardChannelsWithTheirPriorityAndAtMostTheirRange)
{
    const int flat = Play("shot", 4);
    const int spatial = Play("shot3d", 6);
    ASSERT_TRUE(Playing(flat));
    ASSERT_TRUE(Playing(spatial));
    Chan(spatial).globalPriority = 0.625f;
    Chan(spatial).dryLevel = 0.5f;
    Chan(spatial).wetLevel = 0.25f;
    Chan(spatial).baseDistance = 321.0f;
    const int flatAt = ChannelOf(flat);
    // Records are indexed from the start of their own range, so a 3-D channel's number has the
    // first 3-D channel taken off.
    const int spatialAt = ChannelOf(spatial) - SND_FIRST_3D_CHANNEL;

    std::vector<snd_overlay_info_t> info(100);
    for (snd_overlay_info_t& r : info)
        r.fDry = 9.0f; // what the caller left
    // The buffer is larger than the range, so the return value is the range's size and the records
    // after it can be checked for stray writes.
    ASSERT_EQ(SND_GetSoundOverlay(SND_OVERLAY_3D, info.data(), 100), SND_MAX_3D_CHANNELS);
    const snd_overlay_info_t& s = info[spatialAt];
    EXPECT_STREQ(s.aliasName, "shot3d");
    EXPECT_STREQ(s.pszSampleName, "long");
    EXPECT_EQ(s.channel, spatialAt);
    EXPECT_EQ(s.fGlobalPriority, 0.625f);
    EXPECT_EQ(s.fDry, 0.5f);
    EXPECT_EQ(s.fWet, 0.25f);
    EXPECT_EQ(s.fDistance, 321.0f);
    EXPECT_EQ(s.fPitch, 1.0f);
    EXPECT_EQ(s.iEntity, 6);
    for (int i = 0; i < SND_MAX_3D_CHANNELS; ++i)
    {
        EXPECT_EQ(info[i].channel, i);
        if (i == spatialAt)
            continue;
        EXPECT_STREQ(info[i].pszSampleName, "") << i;
        // A hidden channel still has its number, an empty sample name and a priority of -1
        // written. A reader must test the name before using the other fields, which may be left
        // from an earlier call.
        EXPECT_EQ(info[i].fGlobalPriority, -1.0f) << i;
        EXPECT_EQ(info[i].fDry, 9.0f) << i << ": a channel not shown keeps the rest of its record";
    }
    EXPECT_EQ(info[SND_MAX_3D_CHANNELS].fDry, 9.0f) << "nothing is written past the range";

    ASSERT_EQ(SND_GetSoundOverlay(SND_OVERLAY_2D, info.data(), 100), SND_MAX_2D_CHANNELS);
    EXPECT_STREQ(info[flatAt].aliasName, "shot");
    EXPECT_EQ(info[flatAt].fGlobalPriority, -1.0f) << "only 3-D records carry the priority";
    EXPECT_EQ(info[flatAt].iEntity, 4);
    // Here the caller's limit is the smaller one, so it decides the count: 3 records and no more.
    EXPECT_EQ(SND_GetSoundOverlay(SND_OVERLAY_2D, info.data(), 3), 3);
    EXPECT_EQ(SND_GetSoundOverlay(SND_OVERLAY_STREAM, info.data(), 100), SND_MAX_STREAM_CHANNELS);

    // A muted bus hides its channel; so does a sound not yet loaded.
    snd_bus_info_t* bus = const_cast<snd_bus_info_t*>(g_snd.buses[Chan(spatial).bus].info);
    // Close to zero but not zero, which shows that a bus is taken as muted below a small
    // threshold.
    bus->volumeMod = 1.5e-5f;
    SND_GetSoundOverlay(SND_OVERLAY_3D, info.data(), 100);
    EXPECT_STREQ(info[spatialAt].pszSampleName, "") << "a muted bus";
    // The volume is restored before the loading state changes, so that each cause is shown to hide
    // the channel by itself.
    bus->volumeMod = 1.0f;
    Chan(spatial).soundFileInfo.loadingState = SFLS_LOADING;
    SND_GetSoundOverlay(SND_OVERLAY_3D, info.data(), 100);
    EXPECT_STREQ(info[spatialAt].pszSampleName, "") << "a sound still loading";
    Chan(spatial).soundFileInfo.loadingState = SFLS_LOADED;
    SND_GetSoundOverlay(SND_OVERLAY_3D, info.data(), 100);
    EXPECT_STREQ(info[spatialAt].pszSampleName, "long");

    // Nothing for no kind, an unknown one, or before the driver runs.
    EXPECT_EQ(SND_GetSoundOverlay(SND_OVERLAY_NONE, info.data(), 100), 0);
    // The cast makes a kind outside the enum's names; it must give 0 like SND_OVERLAY_NONE and not
    // fall into one of the ranges.
    EXPECT_EQ(SND_GetSoundOverlay(static_cast<snd_overlay_type_t>(7), info.data(), 100), 0);
    g_snd.Initialized2d = false;
    EXPECT_EQ(SND_GetSoundOverlay(SND_OVERLAY_3D, info.data(), 100), 0);
    g_snd.Initialized2d = true;
}

// A plain TEST without the fixture: it builds a record of its own and never touches g_snd, so no
// start-up code can have filled in the values it checks.
TEST(SndStaticState, TheSoundRecordStartsWithEveryFaderAtZeroAndTheReverbFaderBuilt)
{
    // Program data: zeroed, then built, as value-initialisation does.
    const auto fresh = std::make_unique<snd_local_t>();
    // Goal and rate count as well as the value, since a fader with a goal left in it would start
    // to move on its first update.
    const auto zero = [](const snd_fader& f) { return f.value == 0.0f && f.goal == 0.0f && f.rate == 0.0f; };
    EXPECT_TRUE(zero(fresh->volume));
    EXPECT_TRUE(zero(fresh->slave));
    for (const snd_bus_t& bus : fresh->buses)
        EXPECT_TRUE(zero(bus.scriptAttenuation));
    for (const snd_channel_info_t& c : fresh->chaninfo)
    {
        EXPECT_TRUE(zero(c.doppler) && zero(c.fade) && zero(c.script_fade) && zero(c.script_pitch) &&
                    zero(c.losOcclusion));
    }
    const snd_reverb_fader_t built;
    EXPECT_EQ(fresh->reverb_fader.decayTime.goal, built.decayTime.goal);
    EXPECT_EQ(fresh->reverb_fader.HFReference.rate, built.HFReference.rate);
    // Without this check the two comparisons above would also pass if both sides were zero, which
    // would hide a reverb fader whose initial values were never set.
    EXPECT_NE(fresh->reverb_fader.HFReference.rate, 0.0f);
}
} // namespace
