// A flame source's sounds on real channels: the idle and firing loops and their cross-fade, the ignite and
// cooldown one-shots and what cuts or blocks them, the source's entity handle, and where the firing loop
// is placed.
#include "tests/sound/snd_play_fixture.h"

#include "effects/flame_local.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kEntity = 7;
// The entity in the bits above the local client's and the kill-camera flag's.
const std::string kHandle = std::to_string(kEntity << 2);

// Drives one source through Flame_Class_Source_Sound frame by frame and reads the result in two
// ways: from the call trace, which tells what was started and in which order, and from the
// channels, which tell what is still playing and how loud.
class FlameSoundTest : public sndtest::SndPlayTest
{
  protected:
    void SetUp() override
    {
        SndPlayTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the aliases are looked up.
        if (HasFatalFailure())
            return;
        // With 8 points the last one in use has index 7, which the placement test fills in.
        table_.flameVar_streamFuelNumSegments = 8.0f;
        table_.flameIgniteSound = Com_FindSoundAlias("shot");
        table_.flameCooldownSound = Com_FindSoundAlias("blip");
        table_.flameOnLoopSound = Com_FindSoundAlias("hum");
        table_.flameOffLoopSound = Com_FindSoundAlias("hum3d");
        source_ = {};
        Flame_Class_Source_Sound_Init(&source_);
        source_.entityNum = kEntity;
        // Puts the muzzle off the zero point, so a sound placed at the muzzle can be told from one
        // that was never placed.
        source_.origin[0] = 10.0f;
    }

    // The aliases one frame started, each with the handle it was started on.
    std::vector<std::string> Frame(bool firing, int time)
    {
        // The trace is emptied first, so the list holds only the starts made by this frame.
        Com_ClearCallTrace();
        Flame_Class_Source_Sound(0, firing, false, time, &table_, &source_);
        std::vector<std::string> started;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "SND_PlaySoundAlias")
            {
                const std::string args = com_callTraceArgs[i];
                const size_t name = args.find(' ');
                // Keeps the arguments up to the second space, which are the alias and the handle,
                // as in "shot 28"; the rest of the call is ignored.
                started.push_back(args.substr(0, args.find(' ', name + 1)));
            }
        return started;
    }
    static float VolumeOf(int id)
    {
        const int index = SND_GetPlaybackChannel(id);
        // A failed expectation does not leave the function, so the index is tested again before it
        // is used on the channel array.
        EXPECT_GE(index, 0) << "playback " << id;
        return index < 0 ? -1.0f : g_snd.chaninfo[index].script_fade.get_goal();
    }
    static std::string On(const char* alias) { return std::string(alias) + " " + kHandle; }

    flameTable table_{};
    flameSource_t source_{};
};

struct FirstFrameCase
{
    bool firing;
    std::vector<std::string> started;
};

class FlameSoundFirstFrameTest : public FlameSoundTest, public ::testing::WithParamInterface<FirstFrameCase>
{
};

// On the very first frame no time has passed for the cross-fade, so the firing loop is not started
// even when firing; the idle loop is at full volume in both cases.
TEST_P(FlameSoundFirstFrameTest, IdleLoopAtFullVolumeAndAnIgniteOnlyWhenFiring)
{
    std::vector<std::string> expected;
    for (const std::string& alias : GetParam().started)
        expected.push_back(On(alias.c_str()));
    EXPECT_EQ(Frame(GetParam().firing, 5000), expected);
    // An id of -1 means that the source has no playback of that kind.
    EXPECT_EQ(source_.soundOnLoopId, -1);
    EXPECT_EQ(source_.soundCooldownId, -1);
    EXPECT_EQ(source_.soundIgniteId != -1, GetParam().firing);
    EXPECT_EQ(VolumeOf(source_.soundOffLoopId), 1.0f);
    EXPECT_EQ(source_.lastSoundTime, 5000);
    EXPECT_EQ(source_.wasFiring, GetParam().firing);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlameSoundFirstFrameTest,
                         ::testing::Values(FirstFrameCase{false, {"hum3d"}},
                                           FirstFrameCase{true, {"shot", "hum3d"}}));

TEST_F(FlameSoundTest, StoppingInsideTheCrossFadeCutsTheIgniteAndKeepsBothLoopsFaded)
{
    EXPECT_EQ(Frame(false, 1000), (std::vector<std::string>{On("hum3d")}));
    EXPECT_EQ(Frame(true, 1100), (std::vector<std::string>{On("shot"), On("hum3d")}));
    // Kept aside, because the later frames change the source's own id and this playback must still
    // be asked about.
    const int ignite = source_.soundIgniteId;
    ASSERT_TRUE(SND_IsPlaying(ignite));

    // A tenth of a second of rise at 2 a second: the firing loop at 0.2, the idle loop at 0.8.
    EXPECT_EQ(Frame(false, 1200), (std::vector<std::string>{On("blip"), On("hum"), On("hum3d")}));
    EXPECT_FALSE(SND_IsPlaying(ignite));
    EXPECT_TRUE(SND_IsPlaying(source_.soundCooldownId));
    EXPECT_NEAR(VolumeOf(source_.soundOnLoopId), 0.2f, 1e-6f);
    EXPECT_NEAR(VolumeOf(source_.soundOffLoopId), 0.8f, 1e-6f);

    // Back down to silence for the firing loop.
    EXPECT_EQ(Frame(false, 1300), (std::vector<std::string>{On("hum3d")}));
    EXPECT_EQ(source_.soundIgniteId, -1);
}

TEST_F(FlameSoundTest, IgniteStillPlayingBlocksASecondUntilItEnds)
{
    // Started through the fixture and handed to the source, this plays the part of an ignite left
    // over from an earlier burst.
    source_.soundIgniteId = Play("shot", kEntity);
    ASSERT_TRUE(SND_IsPlaying(source_.soundIgniteId));
    EXPECT_EQ(Frame(true, 1000), (std::vector<std::string>{On("hum3d")}));

    Stop(ChannelOf(source_.soundIgniteId));
    // Without this the next frame would be a continued burst rather than a new one, and no ignite
    // would be due whether or not the old one had ended.
    source_.wasFiring = false;
    EXPECT_EQ(Frame(true, 1050), (std::vector<std::string>{On("shot"), On("hum"), On("hum3d")}));
}

struct PointCase
{
    const char* name;
    bool stream;
    std::array<float, 3> point;
};

class FlameSoundPointTest : public FlameSoundTest, public ::testing::WithParamInterface<PointCase>
{
};

// The strip runs from (-100, 50, 0) to (100, 50, 0), and the point nearest the listener is its
// middle, (0, 50, 0). Had any of the points between been used, their y of -999 would have pulled
// the sound away.
TEST_P(FlameSoundPointTest, FiringLoopSitsOnTheFuelJetNearestTheListenerElseAtTheMuzzle)
{
    auto stream = std::make_unique<flameStream_s>();
    flameChunk_s chunk{};
    stream->chunkList = &chunk;
    for (auto& p : stream->fuelVerts)
        p[1] = -999.0f; // only the first and the table's last point make the strip
    stream->fuelVerts[0][0] = -100.0f;
    stream->fuelVerts[0][1] = 50.0f;
    stream->fuelVerts[7][0] = 100.0f;
    stream->fuelVerts[7][1] = 50.0f;
    // Without a current stream there is no strip, and the point falls back to the source's origin
    // at x 10.
    source_.currentStream = GetParam().stream ? stream.get() : nullptr;

    Frame(true, 1000);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(source_.flameSoundPoint[k], GetParam().point[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, FlameSoundPointTest,
                         ::testing::Values(PointCase{"OnTheStrip", true, {0.0f, 50.0f, 0.0f}},
                                           PointCase{"AtTheMuzzle", false, {10.0f, 0.0f, 0.0f}}),
                         [](const ::testing::TestParamInfo<PointCase>& p)
                         { return std::string(p.param.name); });
} // namespace
