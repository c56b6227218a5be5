// The bus-volume groups as a stack (the highest active group heard, every switch fading from what is
// heard), their fades held on pausable buses while paused, the master fade-out's stop of all but the
// menus' one-shot sounds, and the scripts' bus volumes.
#include "sound/snd_script.h"
#include "sound/snd_update.h"
#include "sound/snd_volumes.h"
#include "tests/sound/snd_mix_fixture.h"

#include <functional>

#include <gtest/gtest.h>

using namespace sndtest;

namespace
{
constexpr float BREATH[MIX_BUS_COUNT] = {0.5f, 0.5f, 0.5f};
constexpr float SHOCK[MIX_BUS_COUNT] = {0.1f, 0.2f, 0.3f};
// Differs from BREATH on each bus, so a return to group 2 shows which of its two settings is in
// force.
constexpr float QUIET[MIX_BUS_COUNT] = {0.0f, 0.0f, 0.0f};

class SndVolumes : public SndMixTest
{
  protected:
    static void Step(int msec) { SND_UpdateMasterVolumes(msec); }
    static void ExpectHeard(const float (&volumes)[MIX_BUS_COUNT], const char* what)
    {
        for (int b = 0; b < MIX_BUS_COUNT; ++b)
            EXPECT_NEAR(Heard(b), volumes[b], 1e-5f) << what << ", bus " << b;
    }
};

// A higher group becomes current as soon as it is set, but its fade starts from the volumes heard:
// after 250 of 500 ms bus 0 is at 0.3, half-way from 0.5 to 0.1.
TEST_F(SndVolumes, ShellshockOverTheBreathMixFadesFromItAndBack)
{
    SND_SetBusVolumes(2, BREATH, 0);
    Step(16);
    EXPECT_EQ(CurrentGroup(), 2);
    ExpectHeard(BREATH, "holding breath");

    SND_SetBusVolumes(4, SHOCK, 500);
    EXPECT_EQ(CurrentGroup(), 4);
    Step(250);
    ExpectHeard({0.3f, 0.35f, 0.4f}, "half-way into the shock");
    Step(250);
    ExpectHeard(SHOCK, "shocked");

    // Breath held again under the shock: its goals change, nothing heard does.
    SND_SetBusVolumes(2, QUIET, 0);
    EXPECT_EQ(CurrentGroup(), 4);
    Step(16);
    ExpectHeard(SHOCK, "breath set under the shock");

    // The way back leads to QUIET, the goals group 2 was given while it was covered, and starts
    // from SHOCK: after 500 of 1000 ms bus 0 has gone from 0.1 to 0.05.
    SND_DeactivateBusVolumes(4, 1000);
    EXPECT_EQ(CurrentGroup(), 2);
    ExpectHeard(SHOCK, "the shock just dropped");
    Step(500);
    ExpectHeard({0.05f, 0.1f, 0.15f}, "half-way back");
    Step(500);
    ExpectHeard(QUIET, "back on the breath mix's goals");
}

TEST_F(SndVolumes, DeactivatingAGroupUnderTheCurrentOneChangesNothingHeard)
{
    SND_SetBusVolumes(2, BREATH, 0);
    SND_SetBusVolumes(4, SHOCK, 0);
    Step(16);
    SND_DeactivateBusVolumes(2, 0);
    EXPECT_FALSE(g_snd.busVolGroups[2].active);
    EXPECT_EQ(CurrentGroup(), 4);
    Step(16);
    ExpectHeard(SHOCK, "group 2 dropped under the shock");

    // Group 2 was dropped while it was covered, so the search for the next active group passes it
    // by and ends at group 0, the base mix.
    SND_DeactivateBusVolumes(4, 0);
    EXPECT_EQ(CurrentGroup(), 0);
    Step(16);
    ExpectHeard({1.0f, 1.0f, 1.0f}, "the base mix");
}

// Setting a group marks it active even when a higher one is current; it takes over only when that
// one is dropped.
TEST_F(SndVolumes, ALowerGroupSetUnderAnActiveOneWaits)
{
    SND_SetBusVolumes(3, SHOCK, 0);
    SND_SetBusVolumes(1, BREATH, 0);
    EXPECT_EQ(CurrentGroup(), 3);
    EXPECT_TRUE(g_snd.busVolGroups[1].active);
    SND_DeactivateBusVolumes(3, 0);
    EXPECT_EQ(CurrentGroup(), 1);
    Step(1);
    ExpectHeard(BREATH, "the waiting group");
}

// Group 0 is the floor of the stack: dropping it leaves it current. Dropping group 1 falls back to
// it and fades over the 200 ms given, starting from the volumes of group 1.
TEST_F(SndVolumes, DroppingTheCurrentGroupWithNoneActiveBelowKeepsTheBaseMix)
{
    SND_DeactivateBusVolumes(0, 0);
    EXPECT_EQ(CurrentGroup(), 0);
    SND_SetBusVolumes(1, SHOCK, 0);
    Step(1);
    SND_DeactivateBusVolumes(1, 200);
    EXPECT_EQ(CurrentGroup(), 0);
    ExpectHeard(SHOCK, "from the volumes heard");
    Step(200);
    ExpectHeard({1.0f, 1.0f, 1.0f}, "the base mix's goals");
}

// A held fade loses no ground, it only ends later. Music and menu reach 0.5 during the pause and
// music ends at 1000 ms; effects stays at 1.0 for the first 500 ms, so it is at 0.5 after 1000 and
// at 0 after 1500.
TEST_F(SndVolumes, PausedFadesHoldOnPausableBusesOnly)
{
    g_snd.paused = true;
    SND_SetBusVolumes(1, QUIET, 1000);
    Step(500);
    EXPECT_NEAR(Heard(BUS_MUSIC), 0.5f, 1e-5f);
    EXPECT_NEAR(Heard(BUS_MENU), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Heard(BUS_EFFECTS), 1.0f);
    g_snd.paused = false;
    Step(500);
    EXPECT_FLOAT_EQ(Heard(BUS_MUSIC), 0.0f);
    EXPECT_NEAR(Heard(BUS_EFFECTS), 0.5f, 1e-5f);
    Step(500);
    EXPECT_FLOAT_EQ(Heard(BUS_EFFECTS), 0.0f);
}

TEST_F(SndVolumes, AFullFadeOutStopsAllButTheMenusOneShotSounds)
{
    snd_alias_t menuMusic{"menu_music", nullptr};
    menuMusic.flags = SND_ALIAS_FLAG_LOOPING;
    menuMusic.aliasNameHash = 78;
    struct Playing
    {
        int index;
        snd_alias_system_t system;
        bool looping;
        bool kept;
    };
    // A sound outlives the full fade-out only if it is both the menu's and not looping, which is
    // why the menu music stops and the click stays.
    const Playing playing[] = {
        {0, SASYS_UI, true, false},     // menu music
        {1, SASYS_UI, false, true},     // a menu click
        {2, SASYS_CGAME, false, false}, // a level's 2-D sound
        {SND_FIRST_3D_CHANNEL, SASYS_GAME, true, false},
    };
    for (const Playing& p : playing)
    {
        snd_channel_info_t& c = Play(p.index, false);
        c.system = p.system;
        if (p.looping)
            c.alias0 = &menuMusic;
    }

    // At 1 a second the volume is still above 0 after the first 500 ms step, and nothing may stop
    // yet; the second step brings it to 0 and triggers the stop.
    g_snd.volume.set_rate(1.0f);
    g_snd.volume.set_goal(0.0f);
    Step(500);
    for (const Playing& p : playing)
        EXPECT_TRUE(Busy(p.index)) << "channel " << p.index << " while the fade is heard";
    Step(500);
    for (const Playing& p : playing)
        EXPECT_EQ(Busy(p.index), p.kept) << "channel " << p.index;
    Stop(1);
}

TEST_F(SndVolumes, GroupsChangeOnlyWithOneListenerOrOneLocalClient)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> call;
    };
    // Each row breaks a single condition: setting needs exactly one active listener, dropping
    // needs an active local client and started sound.
    const Case cases[] = {
        {"set, two listeners", [] { g_snd.listeners[1].active = true; },
         [] { SND_SetBusVolumes(1, SHOCK, 0); }},
        {"set, no listener", [] { g_snd.listeners[0].active = false; },
         [] { SND_SetBusVolumes(1, SHOCK, 0); }},
        {"drop, no local client", [] { clientUIActives[0].active = false; },
         [] { SND_DeactivateBusVolumes(0, 0); }},
        {"drop, sound not started", [] { g_snd.Initialized2d = false; },
         [] { SND_DeactivateBusVolumes(0, 0); }},
    };
    for (const Case& k : cases)
    {
        const bool started = g_snd.Initialized2d;
        k.arrange();
        // Taken after arrange, so that the row's own change to the sound state is not counted
        // against the call.
        const SoundRecordBytes before;
        k.call();
        EXPECT_TRUE(before.Unchanged()) << k.what;
        g_snd.listeners[0].active = true;
        g_snd.listeners[1].active = false;
        clientUIActives[0].active = true;
        g_snd.Initialized2d = started;
    }
}

TEST_F(SndVolumes, APriorityOutsideTheStackIsRefusedAndChangesNothing)
{
    struct Case
    {
        const char* what;
        int priority;
        bool set;
    };
    // 5 and -1 are the nearest values outside the range 0 to 4, one on each side.
    const Case cases[] = {
        {"set 5", 5, true},
        {"set -1", -1, true},
        {"drop 5", 5, false},
        {"drop -1", -1, false},
    };
    for (const Case& k : cases)
    {
        const MixPrintCapture capture;
        const SoundRecordBytes before;
        if (k.set)
            SND_SetBusVolumes(k.priority, SHOCK, 100);
        else
            SND_DeactivateBusVolumes(k.priority, 100);
        EXPECT_TRUE(before.Unchanged()) << k.what;
        EXPECT_EQ(capture.Errors(), 1) << k.what;
        EXPECT_NE(
            capture.Text().find("bus volume priority " + std::to_string(k.priority) + " is not in 0..4"),
            std::string::npos)
            << k.what << ": " << capture.Text();
    }
}

// The rate is 1 divided by the fade time, so 2 s give 0.5 a second on every bus. A new volume only
// sets the goal: music stays at 1.0 until its update, and one second takes it to 0.5, still short
// of 0.25.
TEST_F(SndVolumes, ScriptBusVolumesFadeAtTheScriptsRate)
{
    SND_SetBusScriptFadeTime(2.0f);
    for (int b = 0; b < MIX_BUS_COUNT; ++b)
        EXPECT_FLOAT_EQ(g_snd.buses[b].scriptAttenuation.rate, 0.5f) << "bus " << b;
    SND_SetBusScriptAttenuation("MUSIC", 0.25f);
    snd_fader& music = g_snd.buses[BUS_MUSIC].scriptAttenuation;
    EXPECT_FLOAT_EQ(music.get_goal(), 0.25f);
    EXPECT_FLOAT_EQ(music.get_value(), 1.0f);
    music.update(1.0f);
    EXPECT_FLOAT_EQ(music.get_value(), 0.5f);

    // With a fade time of 0 a new volume is in force at once, with no update between. The volume
    // is held to 0..1, so 1.5 becomes 1 and -1 becomes 0.
    SND_SetBusScriptFadeTime(0.0f);
    struct Case
    {
        float asked;
        float heard;
    };
    for (const Case k : {Case{1.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.3f, 0.3f}})
    {
        SND_SetBusScriptAttenuation("effects", k.asked);
        EXPECT_FLOAT_EQ(g_snd.buses[BUS_EFFECTS].scriptAttenuation.get_value(), k.heard) << k.asked;
    }
}

TEST_F(SndVolumes, AScriptNamingNoBusIsTold)
{
    const MixPrintCapture capture;
    const SoundRecordBytes before;
    SND_SetBusScriptAttenuation("drums", 0.5f);
    EXPECT_TRUE(before.Unchanged());
    EXPECT_EQ(capture.Errors(), 1);
    EXPECT_NE(capture.Text().find("Invalid bus drums\n"), std::string::npos) << capture.Text();
}
} // namespace
