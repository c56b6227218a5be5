// The game pause of the pausable buses and the time it moves the held sounds by, the system pause of
// every channel with the master silenced, the pause once the master has faded out, the master fades, and
// one step of a bus volume.
#include "tests/sound/snd_play_fixture.h"

#include "core/common.h"
#include "sound/snd_cgame.h"
#include "sound/snd_pause.h"
#include "sound/snd_update.h"

namespace
{
using namespace sndtest;

// Drives the pause code over two playing channels, one on a pausable bus and one on a bus that
// plays on, and reads the result from both the channel record and the driver's voice. A test sets
// the cause (cl_paused, a system pause, or a faded master), then steps the clock with Frame, which
// runs the pause update alone. Master volume therefore moves only where a test steps it or a call
// sets it. The last test needs none of this and checks the arithmetic of one volume step.
class SndPause : public SndPlayTest
{
  protected:
    int effect = -1; // a channel of the pausable bus 0
    int music = -1;  // a channel of bus 1, which plays through a game pause

    void SetUp() override
    {
        SndPlayTest::SetUp();
        cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        // The clock is set before the sounds start, because their start and end times are taken
        // from it and the pause tests measure from 1000.
        g_snd.time = 1000;
        A("blip")->flags |= BusFlags(BUS_KEEPS_PLAYING);
        effect = ChannelOf(Play("shot", 1));
        music = ChannelOf(Play("blip", 2));
        // A failed start would leave -1 here, and every test uses these as array indexes.
        ASSERT_GE(effect, 0);
        ASSERT_GE(music, 0);
    }
    void TearDown() override
    {
        // The base TearDown resets the dvars, so the global pointer is dropped first.
        cl_paused = nullptr;
        SndPlayTest::TearDown();
    }

    // A held channel shows it twice: the flag in its record and a driver voice told to stop.
    static bool Held(int index) { return g_snd.chaninfo[index].paused && StateOf(index) == VOICE_STATE_STOP; }
    static void Frame(int ms)
    {
        g_snd.time += ms;
        SND_UpdatePause();
    }
};

TEST_F(SndPause, AGamePauseHoldsThePausableBusAndMovesItsTimesByThePause)
{
    const int start = g_snd.chaninfo[effect].startTime;
    const int end = g_snd.chaninfo[effect].soundFileInfo.endtime;
    const int musicStart = g_snd.chaninfo[music].startTime;
    Dvar_SetInt(cl_paused, 1);
    Frame(0);
    EXPECT_TRUE(g_snd.paused);
    EXPECT_EQ(g_snd.pausetime, 1000);
    EXPECT_TRUE(Held(effect));
    EXPECT_FALSE(g_snd.chaninfo[music].paused) << "the music bus does not pause";
    EXPECT_NE(StateOf(music), VOICE_STATE_STOP);

    // Sixty frames of 50 ms take the clock from 1000 to 4000. On resume the shift is 4000 - 1000 =
    // 3000, added to both start and end so that the sound keeps its remaining length.
    for (int ms = 0; ms < 3000; ms += 50)
        Frame(50);
    EXPECT_EQ(g_snd.pausetime, 1000) << "the pause keeps the time it began";
    Dvar_SetInt(cl_paused, 0);
    Frame(0);
    EXPECT_FALSE(g_snd.paused);
    EXPECT_EQ(g_snd.pausetime, 0);
    EXPECT_FALSE(g_snd.chaninfo[effect].paused);
    EXPECT_EQ(StateOf(effect), VOICE_STATE_START);
    EXPECT_EQ(g_snd.chaninfo[effect].startTime, start + 3000);
    EXPECT_EQ(g_snd.chaninfo[effect].soundFileInfo.endtime, end + 3000);
    EXPECT_EQ(g_snd.chaninfo[music].startTime, musicStart);
}

TEST_F(SndPause, AnOnlineOrSystemLinkGameIgnoresThePausedClient)
{
    Dvar_SetInt(cl_paused, 1);
    for (const char* name : {"onlinegame", "systemlink"})
    {
        SCOPED_TRACE(name);
        Dvar_SetBool(Dvar_RegisterBool(name, false, 0, ""), true);
        Frame(16);
        EXPECT_FALSE(g_snd.paused);
        EXPECT_FALSE(g_snd.chaninfo[effect].paused);
        // Cleared before the next name is tried, so that each flag is shown to block the pause
        // alone. With both off, the frame after the loop pauses at last.
        Dvar_SetBool(Dvar_RegisterBool(name, false, 0, ""), false);
    }
    Frame(16);
    EXPECT_TRUE(g_snd.paused);
}

TEST_F(SndPause, TheSystemPauseHoldsEveryChannelAndSilencesTheMasterAtOnce)
{
    const int start = g_snd.chaninfo[effect].startTime;
    // The result tells whether a pause was already in force: 0 for the first call, 1 for a repeat,
    // which leaves the start of the pause at 1000.
    EXPECT_EQ(SND_PauseAllSounds(), 0);
    EXPECT_TRUE(Held(effect));
    EXPECT_TRUE(Held(music)) << "whatever its bus";
    EXPECT_TRUE(g_snd.paused);
    EXPECT_EQ(g_snd.forcePause, 1);
    EXPECT_EQ(g_snd.pausetime, 1000);
    EXPECT_EQ(g_snd.volume.get_value(), 0.0f);
    EXPECT_EQ(g_snd.volume.get_goal(), 0.0f);

    g_snd.time = 2000;
    EXPECT_EQ(SND_PauseAllSounds(), 1) << "already paused";
    EXPECT_EQ(g_snd.pausetime, 1000);
    // cl_paused is 0 here, which would end a game pause; forcePause is what keeps this one.
    Frame(16);
    EXPECT_TRUE(g_snd.paused) << "the game pause keeps a system pause";

    g_snd.time = 6000;
    SND_UnpauseAllSounds();
    EXPECT_FALSE(g_snd.paused);
    EXPECT_EQ(g_snd.forcePause, 0);
    EXPECT_EQ(g_snd.pausetime, 0);
    for (int index : {effect, music})
    {
        EXPECT_FALSE(g_snd.chaninfo[index].paused);
        EXPECT_EQ(StateOf(index), VOICE_STATE_START);
    }
    EXPECT_EQ(g_snd.chaninfo[effect].startTime, start) << "a system pause moves no times";
    EXPECT_EQ(g_snd.volume.get_goal(), 1.0f);
    // At 4 a second the master climbs from 0 to 1 in a quarter of a second.
    EXPECT_EQ(g_snd.volume.rate, 4.0f);
}

TEST_F(SndPause, ASystemUnpauseWithoutAPauseStillClearsTheStateAndFadesIn)
{
    // A state set by hand: forcePause and a pause time without g_snd.paused. The call clears both
    // but releases channels only when g_snd.paused was set.
    g_snd.forcePause = 1;
    g_snd.pausetime = 700;
    g_snd.volume.set_value(0.25f);
    g_snd.chaninfo[effect].paused = true; // not the sound system's pause: left alone
    SND_UnpauseAllSounds();
    EXPECT_FALSE(g_snd.paused);
    EXPECT_EQ(g_snd.forcePause, 0);
    EXPECT_EQ(g_snd.pausetime, 0);
    EXPECT_EQ(g_snd.volume.get_value(), 0.25f) << "a fade, not a jump";
    EXPECT_EQ(g_snd.volume.get_goal(), 1.0f);
    EXPECT_EQ(g_snd.volume.rate, 4.0f);
    EXPECT_TRUE(g_snd.chaninfo[effect].paused) << "nothing was paused, so nothing is resumed";
}

TEST_F(SndPause, TheSilentPauseHoldsOnceTheMasterHasFadedOutAndEndsInTheUnpauseCall)
{
    SND_FadeOutAndPause();
    EXPECT_TRUE(g_snd.pauseWhenSilent);
    EXPECT_EQ(g_snd.volume.rate, 2.0f);
    EXPECT_EQ(g_snd.volume.get_goal(), 0.0f);
    // The frame's master step, which the bus volumes' update makes, stands in here.
    int ms = 0;
    while (!g_snd.paused && ms < 2000)
    {
        // The volume moves before the pause update looks at it. Each step takes 2 x 0.05 = 0.1
        // from the master, so ten steps, 500 ms, bring it to silence. The 2000 ms bound only keeps
        // a failure from looping for ever.
        g_snd.volume.update(0.05f);
        Frame(50);
        ms += 50;
        if (!g_snd.paused)
        {
            EXPECT_GE(g_snd.volume.get_value(), SND_SILENCE);
        }
    }
    EXPECT_EQ(ms, 500) << "1 at 2 a second";
    EXPECT_TRUE(Held(effect));
    EXPECT_FALSE(g_snd.chaninfo[music].paused);

    // No Frame follows, so the call itself must release the channel and not leave that to the next
    // update.
    SND_UnpauseAndFadeIn();
    EXPECT_FALSE(g_snd.pauseWhenSilent);
    EXPECT_FALSE(g_snd.paused);
    EXPECT_FALSE(g_snd.chaninfo[effect].paused) << "released in the same call";
    EXPECT_EQ(StateOf(effect), VOICE_STATE_START);
    EXPECT_EQ(g_snd.volume.get_goal(), 1.0f);
    EXPECT_EQ(g_snd.volume.rate, 4.0f);
}

TEST_F(SndPause, TheMasterFadesAtTheirRates)
{
    // Half a unit a second makes this fade last two seconds, and unlike SND_FadeOutAndPause it
    // does not ask for a pause at the end. Only rate and goal change in the call; the value waits
    // for the next step.
    SND_FadeOut();
    EXPECT_EQ(g_snd.volume.get_goal(), 0.0f);
    EXPECT_EQ(g_snd.volume.rate, 0.5f);
    EXPECT_EQ(g_snd.volume.get_value(), 1.0f);
    EXPECT_FALSE(g_snd.pauseWhenSilent);
    SND_FadeIn();
    EXPECT_EQ(g_snd.volume.get_goal(), 1.0f);
    EXPECT_EQ(g_snd.volume.rate, 4.0f);
}

TEST_F(SndPause, ThePauseSettingsAreTheBusesOwn)
{
    // All are set first, so that a false can only come from the reset, and slot 3, which has no
    // bus, shows that it was passed over.
    for (bool& setting : g_snd.pauseSettings)
        setting = true;
    SND_ResetPauseSettingsToDefaults();
    EXPECT_TRUE(g_snd.pauseSettings[0]);
    EXPECT_FALSE(g_snd.pauseSettings[1]);
    EXPECT_FALSE(g_snd.pauseSettings[2]);
    EXPECT_TRUE(g_snd.pauseSettings[3]) << "only the defined buses";

    // A bus whose setting is off plays through the pause.
    g_snd.pauseSettings[0] = false;
    Dvar_SetInt(cl_paused, 1);
    Frame(16);
    EXPECT_TRUE(g_snd.paused);
    EXPECT_FALSE(g_snd.chaninfo[effect].paused);
}

TEST(SndBusVolume, AStepEndsAtItsGoal)
{
    const struct
    {
        snd_volume_info_t from;
        int msec;
        float volume, rate;
    } cases[] = {
        {{0.2f, 1.0f, 0.001f}, 900, 1.0f, 0.0f},   // passes the goal
        {{0.2f, 1.0f, 0.001f}, 300, 0.5f, 0.001f}, // on its way
        {{1.0f, 0.5f, -0.001f}, 600, 0.5f, 0.0f},  // falls past it
        {{1.0f, 0.5f, -0.001f}, 200, 0.8f, -0.001f},
        {{0.7f, 0.4f, 0.0f}, 16, 0.4f, 0.0f}, // no rate above the goal: taken at once
    };
    for (const auto& c : cases)
    {
        snd_volume_info_t v = c.from;
        SND_UpdateVolume(&v, c.msec);
        EXPECT_FLOAT_EQ(v.volume, c.volume) << c.from.volume << " for " << c.msec;
        EXPECT_EQ(v.goalrate, c.rate) << c.from.volume << " for " << c.msec;
        EXPECT_EQ(v.goalvolume, c.from.goalvolume);
    }
}
} // namespace
