// The HUD display timers: the groups shown on the player's input and hidden after their quiet time.
#include "hud_fixture.h"

#include "client/cl_local.h"
#include "hud/cg_hud_timers.h"
#include "platform/gpad.h"

namespace
{
// Feeds made-up user commands to the HUD timers, runs them one frame at a time and checks the
// stored last-shown times and the menu calls made. Command queues input and Frame then moves the
// clock and runs the check, so commands must come first. The timers compare the two newest
// commands, which is why tests queue them in pairs. A stored time of 0 means the group is hidden.
class HudTimersTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        GPad_InitAll(); // the remote's twist test reads its variables
        const struct
        {
            const char* name;
            float seconds;
        } fades[] = {{"hud_fade_healthbar", 2.0f}, {"hud_fade_ammodisplay", 8.0f},
                     {"hud_fade_compass", 4.0f},   {"hud_fade_stance", 1.7f},
                     {"hud_fade_sprint", 1.7f},    {"hud_fade_offhand", 8.0f}};
        for (const auto& f : fades)
            Dvar_RegisterFloat(f.name, f.seconds, 0.0f, 30.0f, 0, "");
        cg().scoreFadeTime = cg().time; // keeps the objectives out of the way
    }
    // The player's newest user command.
    void Command(int buttons, int yaw = 0, int forward = 0)
    {
        clientActive_t& cl = clients[0];
        // The number goes up before the write, so cmdNumber names the newest command; the mask
        // wraps it into the ring of stored commands.
        ++cl.cmdNumber;
        usercmd_s& cmd = cl.cmds[cl.cmdNumber & CL_CMD_MASK];
        // A reused slot may hold an old command, so it is wiped before the new input goes in.
        cmd = {};
        cmd.buttons = buttons;
        cmd.angles[1] = yaw;
        cmd.forwardmove = static_cast<int8_t>(forward);
    }
    // One frame of the timers at the client time plus ms.
    std::vector<std::string> Frame(int ms)
    {
        // Time moves before the check, so a group shown in this frame is stamped with the new
        // cg().time.
        cg().time += ms;
        // Cleared each frame so that the result holds this frame's calls alone, each as name and
        // arguments, such as "Menus_HideByName weaponinfo".
        Com_ClearCallTrace();
        CG_CheckTimedMenus(0);
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            out.push_back(std::string(com_callTrace[i]) + " " + com_callTraceArgs[i]);
        return out;
    }
};

TEST_F(HudTimersTest, AtFewerThanTwoCommandsNoInputIsSeen)
{
    // Fire, a turn and full forward movement all at once, yet with no earlier command to compare
    // against nothing is stamped.
    Command(0x1, 100, 127);
    EXPECT_EQ(Frame(50), (std::vector<std::string>{}));
    EXPECT_EQ(cg().compassFadeTime, 0);
}

TEST_F(HudTimersTest, HoldingFireKeepsTheWeaponInfoUpAndReleasingLetsItHide)
{
    Command(0);
    for (int i = 0; i < 3; ++i)
    {
        // From the second pass on both newest commands hold fire, so holding counts as well as
        // pressing.
        Command(0x1);
        Frame(100);
        EXPECT_EQ(cg().ammoFadeTime, cg().time);
        EXPECT_EQ(cg().offhandFadeTime, cg().time);
    }
    const int lastShown = cg().time;
    // Two idle commands make the newest pair equal, so the release is not itself seen as input in
    // the next frame.
    Command(0);
    Command(0);
    Frame(8000);
    EXPECT_EQ(cg().ammoFadeTime, lastShown); // exactly 8 s: not yet
    const std::vector<std::string> calls = Frame(1);
    EXPECT_EQ(cg().ammoFadeTime, 0);
    EXPECT_EQ(cg().offhandFadeTime, 0);
    for (const char* menu : {"weaponinfo", "weaponinfo_lowdef", "offhandinfo"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("Menus_HideByName ") + menu), calls.end())
            << menu;
}

TEST_F(HudTimersTest, AHeldStanceButtonShowsTheStanceButNotTheCompass)
{
    Command(0x100);
    Command(0x100);
    Frame(100);
    EXPECT_EQ(cg().stanceFadeTime, cg().time);
    EXPECT_EQ(cg().compassFadeTime, 0);
    // The newest pair is now 0x100 and 0, and that difference is what brings up the compass.
    Command(0); // released: a change
    Frame(100);
    EXPECT_EQ(cg().stanceFadeTime, cg().time);
    EXPECT_EQ(cg().compassFadeTime, cg().time);
}

TEST_F(HudTimersTest, TurningOrMovingShowsTheCompassUntilItsQuietTime)
{
    const struct
    {
        const char* what;
        int yaw, forward, buttons;
    } inputs[] = {{"turning", 300, 0, 0}, {"walking", 0, 64, 0}, {"another button", 0, 0, 0x8}};
    for (const auto& in : inputs)
    {
        // Reset so that each row has to stamp the time itself; the idle command after it gives
        // every row the same starting point.
        cg().compassFadeTime = 0;
        Command(0);
        Command(in.buttons, in.yaw, in.forward);
        Frame(100);
        EXPECT_EQ(cg().compassFadeTime, cg().time) << in.what;
    }
    Command(0);
    Command(0);
    const int shown = cg().compassFadeTime;
    Frame(4001);
    EXPECT_EQ(cg().compassFadeTime, 0);
    EXPECT_GT(cg().time - shown, 4000);
}

TEST_F(HudTimersTest, AFadeOfZeroNeverHides)
{
    Dvar_SetFloatByName("hud_fade_compass", 0.0f);
    Command(0);
    Command(0, 500);
    Frame(100);
    const int shown = cg().compassFadeTime;
    // The same yaw again is no turn, since angles are compared between commands and not with zero.
    Command(0, 500);
    Frame(60000);
    EXPECT_EQ(cg().compassFadeTime, shown);
}

TEST_F(HudTimersTest, TheVoiceMenuClosesAfter2500Ms)
{
    cg().voiceTime = cg().time;
    // The limit is exclusive: at 2500 ms the stamp is untouched, and one more ms clears it.
    Frame(2500);
    EXPECT_EQ(cg().voiceTime, cg().time - 2500);
    Frame(1);
    EXPECT_EQ(cg().voiceTime, 0);
}

TEST_F(HudTimersTest, TheObjectivesShowWithTheScoresAndLingerBriefly)
{
    cg().showScores = 1;
    // The whole trace is compared, so no other menu may be shown or hidden in this frame.
    EXPECT_EQ(Frame(10), (std::vector<std::string>{"Menus_ShowByName objectiveinfo"}));
    cg().showScores = 0;
    cg().scoreFadeTime = cg().time;
    // The objectives linger through 300 ms after the scores' fade time and are hidden at 301.
    EXPECT_EQ(Frame(300), (std::vector<std::string>{}));
    EXPECT_EQ(Frame(1), (std::vector<std::string>{"Menus_HideByName objectiveinfo"}));
}
} // namespace
