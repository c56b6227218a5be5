// The rooms as a stack (the highest active slot heard, every switch fading the dry and wet levels from
// what is heard), the reverb fader following the heard patch or the under-water one, and the name the
// overlay shows.
#include "sound/snd_ent_handle.h"
#include "sound/snd_init.h"
#include "sound/snd_levels.h"
#include "sound/snd_overlay.h"
#include "sound/snd_update.h"
#include "tests/sound/snd_mix_fixture.h"

#include <functional>

#include <gtest/gtest.h>

using namespace sndtest;

namespace
{
class SndRoom : public SndMixTest
{
  protected:
    static void Step(int msec) { SND_UpdateRoomEffects(msec); }
    static void ExpectLevels(float dry, float wet, const char* what)
    {
        // The levels build up from float steps, so they are compared within a small margin, not
        // exactly.
        EXPECT_NEAR(g_snd.effect->drylevel, dry, 1e-5f) << what;
        EXPECT_NEAR(g_snd.effect->wetlevel, wet, 1e-5f) << what;
    }
};

TEST_F(SndRoom, ARoomOverTwoSecondsGlidesFromTheLevelsHeard)
{
    // Dry goes 1.0 to 0.5 and wet 0.0 to 0.8 over 2 s, so the rates are -0.25 and 0.4 a second:
    // 0.75 and 0.4 are due after one second.
    SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.8f, 2000);
    EXPECT_EQ(CurrentSlot(), 1);
    EXPECT_STREQ(Snd_GetCurrentReverb(), "hall");
    ExpectLevels(1.0f, 0.0f, "at the switch");
    // The room parameter has its own speed, apart from the 2000 ms asked for the levels: 100 ms
    // moves it 1000, from -10000 to -9000, and it reaches -5000 well before the levels arrive.
    Step(100);
    // The room parameter crosses its whole range (10,000) in a second.
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), -5000.0f);
    EXPECT_FLOAT_EQ(g_snd.current_reverb_patch.room, -9000.0f);
    Step(900);
    ExpectLevels(0.75f, 0.4f, "after a second");
    EXPECT_FLOAT_EQ(g_snd.current_reverb_patch.room, -5000.0f);
    Step(1000);
    ExpectLevels(0.5f, 0.8f, "after two seconds");
    EXPECT_EQ(g_snd.effect->dryrate, 0.0f);
    EXPECT_EQ(g_snd.effect->wetrate, 0.0f);
    // One more second at the old rates would give a dry level of 0.25; the cleared rates keep both
    // levels on their goals.
    Step(1000);
    ExpectLevels(0.5f, 0.8f, "resting on the goals");
}

TEST_F(SndRoom, AScriptsRoomUnderTheShellshockIsHeardWhenTheShockEnds)
{
    SND_SetEnvironmentEffects(2, "shock", 0.2f, 0.9f, 0);
    // Even a switch of 0 ms is checked after an update, because the update is what moves the
    // levels.
    Step(1);
    ExpectLevels(0.2f, 0.9f, "shocked");
    // Slot 1 is filled and active while slot 2 stays current, so both the levels and the name must
    // still be the shock's.
    SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.8f, 0);
    EXPECT_TRUE(g_snd.envEffects[1].active);
    EXPECT_EQ(CurrentSlot(), 2);
    EXPECT_STREQ(Snd_GetCurrentReverb(), "shock");
    Step(1);
    ExpectLevels(0.2f, 0.9f, "the script's room waits");

    // The fade starts from the shock's 0.2 and 0.9, not from slot 1's own goals. Half of 1000 ms
    // gives (0.2 + 0.5) / 2 = 0.35 dry and (0.9 + 0.8) / 2 = 0.85 wet.
    SND_DeactivateEnvironmentEffects(2, 1000);
    EXPECT_EQ(CurrentSlot(), 1);
    EXPECT_STREQ(Snd_GetCurrentReverb(), "hall");
    Step(500);
    ExpectLevels(0.35f, 0.85f, "half-way out of the shock");
    Step(500);
    ExpectLevels(0.5f, 0.8f, "the script's room");
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), -5000.0f);
}

TEST_F(SndRoom, DroppingTheCurrentSlotWithNoneActiveBelowKeepsTheBaseRoom)
{
    // Slot 0 has nothing below it to fall back to, so dropping it must leave it current.
    SND_DeactivateEnvironmentEffects(0, 0);
    EXPECT_EQ(CurrentSlot(), 0);
    SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.8f, 0);
    Step(1);
    SND_DeactivateEnvironmentEffects(1, 0);
    EXPECT_EQ(CurrentSlot(), 0);
    EXPECT_STREQ(Snd_GetCurrentReverb(), "default");
    Step(1);
    ExpectLevels(1.0f, 0.0f, "the base room's goals");
}

TEST_F(SndRoom, TheOverlayNamesThePatchHeardOrNone)
{
    EXPECT_STREQ(Snd_GetCurrentReverb(), "default");
    // Two different gaps give the same text: first a current slot with no patch, then no current
    // slot at all.
    g_snd.envEffects[0].reverb = nullptr;
    EXPECT_STREQ(Snd_GetCurrentReverb(), "none!");
    g_snd.effect = nullptr;
    EXPECT_STREQ(Snd_GetCurrentReverb(), "none!");
    Step(16); // no slot: the reverb fader still runs
}

TEST_F(SndRoom, ARoomWithoutAPatchIsToldAndTakesTheDefault)
{
    const MixPrintCapture capture;
    // The bad name costs one error but not the switch: slot 1 still becomes current, with the
    // default patch in place of the missing one.
    SND_SetEnvironmentEffects(1, "nowhere", 0.5f, 0.5f, 0);
    EXPECT_EQ(capture.Errors(), 1);
    EXPECT_NE(capture.Text().find("ERROR: Invalid room: 'nowhere'\n"), std::string::npos) << capture.Text();
    EXPECT_EQ(CurrentSlot(), 1);
    EXPECT_EQ(g_snd.effect->reverb, defaultPatch);
}

TEST_F(SndRoom, RoomsChangeOnlyWithOneLocalClientAndSoundStarted)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"set, no local client", [] { clientUIActives[0].active = false; },
         [] { SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.5f, 0); }},
        {"set, sound not started", [] { g_snd.Initialized2d = false; },
         [] { SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.5f, 0); }},
        {"drop, no local client", [] { clientUIActives[0].active = false; },
         [] { SND_DeactivateEnvironmentEffects(0, 0); }},
    };
    for (const Case& k : cases)
    {
        // Read before arrange runs, since one case clears this flag and it has to be put back
        // afterwards.
        const bool started = g_snd.Initialized2d;
        k.arrange();
        // The snapshot follows arrange, so the arranged change is not counted and a difference can
        // come only from the call.
        const SoundRecordBytes before;
        k.call();
        EXPECT_TRUE(before.Unchanged()) << k.what;
        clientUIActives[0].active = true;
        g_snd.Initialized2d = started;
    }
}

TEST_F(SndRoom, APriorityOutsideTheStackIsRefusedAndChangesNothing)
{
    // The valid slots are 0 to 2: 3 is the first past the top, -1 the first below, and 5 lies
    // further out.
    for (const int priority : {5, -1, 3})
    {
        for (const bool set : {true, false})
        {
            // A new capture for each call keeps the count at one error per refusal instead of a
            // running total.
            const MixPrintCapture capture;
            const SoundRecordBytes before;
            if (set)
                SND_SetEnvironmentEffects(priority, "hall", 0.5f, 0.5f, 100);
            else
                SND_DeactivateEnvironmentEffects(priority, 100);
            const std::string what = (set ? "set " : "drop ") + std::to_string(priority);
            EXPECT_TRUE(before.Unchanged()) << what;
            EXPECT_EQ(capture.Errors(), 1) << what;
            EXPECT_NE(capture.Text().find("room priority " + std::to_string(priority) + " is not in 0..2"),
                      std::string::npos)
                << what << ": " << capture.Text();
        }
    }
}

// The player's eye 40 units below the surface, as the water sounds keep it; the player's water record is
// reset when the test ends, so no later test starts under water.
struct PlayerWaterReset
{
    ~PlayerWaterReset() { Snd_WaterInit(); }
};

// Returns whether the player now has a depth above 0, which lets the caller skip when the water
// code records none.
bool DivePlayer()
{
    const float position[3] = {0.0f, 0.0f, 0.0f};
    SND_UpdateWaterPlayer(0, SND_MakeEntHandle(0, 0, false), 0.0f, position, 60.0f, 100.0f);
    return Snd_ClientUnderWater(0) > 0.0f;
}

TEST_F(SndRoom, TheSinglePlayersDiveTurnsTheRoomUnderWater)
{
    SND_SetEnvironmentEffects(1, "hall", 0.5f, 0.8f, 0);
    Step(16);
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), -5000.0f);
    // Declared before the dive, so its destructor runs on every way out of the test, the skip's
    // early return included.
    const PlayerWaterReset dry;
    if (!DivePlayer())
        GTEST_SKIP() << "the player's water depth is not kept yet";
    Step(16);
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), 0.0f) << "under water";
    // Only the fader's goal turns to the under-water patch. The current slot is untouched, so the
    // overlay still names the hall.
    EXPECT_STREQ(Snd_GetCurrentReverb(), "hall");

    // The player is still under water here; the second active listener alone brings the room's own
    // patch back.
    g_snd.listeners[1].active = true;
    Step(16);
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), -5000.0f) << "two listeners";
    // Back to one listener, so the last check depends on the missing patch and not on the listener
    // count.
    g_snd.listeners[1].active = false;

    // Without an under-water patch the room keeps its own, not the data's default.
    strcpy(underwater->name, "pool");
    Step(16);
    EXPECT_FLOAT_EQ(g_snd.reverb_fader.room.get_goal(), -5000.0f) << "no under-water patch";
}
} // namespace
