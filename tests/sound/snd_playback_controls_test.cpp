// The script volume and pitch of a playing sound through its playback id: their clamps, their rates, and
// ids that name no channel.
#include "tests/sound/snd_driver_fixture.h"

#include "sound/snd_ent_handle.h"
#include "sound/snd_levels.h"
#include "sound/snd_script.h"
#include "sound/sound.h"
#include "support/sound_defaults.h"

namespace
{
using sndtest::SndDriverTest;

class SndPlaybackControls : public SndDriverTest
{
  protected:
    void SetUp() override
    {
        SndDriverTest::SetUp();
        id = SoundDefaults_StartChannel(SoundDefaults_Alias("door_open"), SND_FIRST_3D_CHANNEL + 5, 1);
        ASSERT_NE(id, -1);
    }
    snd_fader& Fade() { return g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 5].script_fade; }
    snd_fader& Pitch() { return g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 5].script_pitch; }

    int id = -1;
};

TEST_F(SndPlaybackControls, AVolumeIsClampedAndMovesAtItsRate)
{
    struct Case
    {
        float asked;
        float goal;
    };
    const Case cases[] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Fade().set_value(1.0f);
        SND_SetPlaybackAttenuation(id, c.asked);
        EXPECT_EQ(Fade().get_goal(), c.goal) << c.asked;
        // A started sound moves at 10 a second: the new goal is not yet heard.
        EXPECT_EQ(SND_GetPlaybackAttenuation(id), 1.0f) << c.asked;
    }
    // From 1 to 0 at 10 a second takes a tenth of a second.
    Fade().update(0.05f);
    EXPECT_FLOAT_EQ(SND_GetPlaybackAttenuation(id), 0.5f);
    Fade().update(0.05f);
    EXPECT_FLOAT_EQ(SND_GetPlaybackAttenuation(id), 0.0f);

    // A rate of 0 makes the next volume take effect at once; a rate of 1 moves a tenth in 0.1 s.
    SND_SetPlaybackAttenuationRate(id, 0.0f);
    SND_SetPlaybackAttenuation(id, 0.75f);
    EXPECT_EQ(SND_GetPlaybackAttenuation(id), 0.75f);
    SND_SetPlaybackAttenuationRate(id, 1.0f);
    EXPECT_EQ(Fade().rate, 1.0f);
    SND_SetPlaybackAttenuation(id, 0.25f);
    Fade().update(0.1f);
    EXPECT_FLOAT_EQ(SND_GetPlaybackAttenuation(id), 0.65f);
}

TEST_F(SndPlaybackControls, APitchIsClampedAndMovesAtItsRate)
{
    struct Case
    {
        float asked;
        float goal;
    };
    const Case cases[] = {{0.0f, 0.1f}, {3.0f, 2.0f}, {0.5f, 0.5f}, {-1.0f, 0.1f}, {2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        Pitch().set_value(1.0f);
        SND_SetPlaybackPitch(id, c.asked);
        EXPECT_EQ(Pitch().get_goal(), c.goal) << c.asked;
        EXPECT_EQ(Pitch().get_value(), 1.0f) << c.asked << ": a started sound moves at 4 a second";
    }
    // From 1 to 2 at 4 a second takes a quarter second.
    Pitch().update(0.125f);
    EXPECT_FLOAT_EQ(Pitch().get_value(), 1.5f);
    Pitch().update(0.125f);
    EXPECT_FLOAT_EQ(Pitch().get_value(), 2.0f);

    SND_SetPlaybackPitchRate(id, 0.0f);
    SND_SetPlaybackPitch(id, 0.75f);
    EXPECT_EQ(Pitch().get_value(), 0.75f) << "at rate 0 at once";
    SND_SetPlaybackPitchRate(id, 10.0f);
    SND_SetPlaybackPitch(id, 1.75f);
    Pitch().update(0.05f);
    EXPECT_FLOAT_EQ(Pitch().get_value(), 1.25f);
    EXPECT_EQ(Fade().get_goal(), 1.0f) << "the volume is left alone";
}

// The music's stop: the channel's own fade falls over the time given, whatever the script's volume, and
// the channel stops once it is silent; no time stops it at once.
TEST_F(SndPlaybackControls, AFadeOutStopsTheSoundOnceSilent)
{
    snd_channel_info_t& chan = g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 5];
    chan.fade.set_value(1.0f); // faded in whole, as a sound plays once started
    SND_SetPlaybackAttenuationRate(id, 0.0f);
    SND_SetPlaybackAttenuation(id, 0.5f);
    SND_FadeOutPlayback(id, 400);
    SND_UpdateChannel(&chan, 0.2f);
    EXPECT_FLOAT_EQ(chan.fade.get_value(), 0.5f);
    EXPECT_EQ(SND_GetPlaybackAttenuation(id), 0.5f);
    EXPECT_TRUE(SND_IsPlaying(id));
    SND_UpdateChannel(&chan, 0.2f);
    EXPECT_FALSE(SND_IsPlaying(id));

    for (int fade : {0, -5})
    {
        const int again = SoundDefaults_StartChannel(SoundDefaults_Alias("door_open"), SND_FIRST_3D_CHANNEL + 5, 1);
        ASSERT_TRUE(SND_IsPlaying(again)) << fade;
        SND_FadeOutPlayback(again, fade);
        EXPECT_FALSE(SND_IsPlaying(again)) << fade;
    }
}

TEST_F(SndPlaybackControls, AnIdNoChannelCarriesReadsSilenceAndChangesNothing)
{
    const int ended = id;
    const int later =
        SoundDefaults_StartChannel(SoundDefaults_Alias("door_open"), SND_FIRST_3D_CHANNEL + 6, 1);
    ASSERT_NE(later, -1);
    // The first sound ends: its channel is free, and its id names nothing now.
    SND_Stop3DChannel(SND_FIRST_3D_CHANNEL + 5);
    const snd_fader before = g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 6].script_fade;
    for (int none : {-1, ended, later + 256})
    {
        EXPECT_EQ(SND_GetPlaybackAttenuation(none), 0.0f) << none;
        SND_SetPlaybackAttenuation(none, 0.5f);
        SND_SetPlaybackAttenuationRate(none, 3.0f);
        SND_SetPlaybackPitch(none, 0.5f);
        SND_SetPlaybackPitchRate(none, 3.0f);
        SND_StopPlayback(none);
        SND_FadeOutPlayback(none, 100);
        const snd_fader& other = g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 6].script_fade;
        EXPECT_EQ(other.value, before.value) << none;
        EXPECT_EQ(other.goal, before.goal) << none;
        EXPECT_EQ(other.rate, before.rate) << none;
        const snd_fader& pitch = g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 6].script_pitch;
        EXPECT_EQ(pitch.goal, 1.0f) << none;
        EXPECT_EQ(pitch.rate, 4.0f) << none;
        EXPECT_EQ(g_snd.chaninfo[SND_FIRST_3D_CHANNEL + 6].playbackId, later) << none;
    }
    EXPECT_EQ(SND_GetPlaybackAttenuation(later), 1.0f);
}
} // namespace

// Before the driver runs every channel's record is clear, its id 0 among them: a script's stop of id 0
// (or any id) names no channel, rather than one the driver has none of.
TEST(SndPlaybackIds, BeforeTheDriverRunsNoIdNamesAChannel)
{
    sndtest::ClearSoundRecord();
    for (int id : {0, 5, 256})
    {
        EXPECT_EQ(SND_GetPlaybackChannel(id), -1) << id;
        SND_StopPlayback(id);
        SND_SetPlaybackAttenuation(id, 0.5f);
    }
}
