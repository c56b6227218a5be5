// The client game's console commands: what registers and what stays after shutdown, the cheat gate, the
// fade and shell-shock commands and the view position print.
#include "hud_fixture.h"

#include "bgame/bg_shock.h"
#include "client/cl_bindings.h"
#include "hud/cg_consolecmds.h"

namespace
{
// Each test feeds typed command lines through Console and then checks what they left behind:
// dvars, fields of cg(), the fade slot, the button state or the captured print. SetUp runs the
// base fixture first and registers the commands on top of it, so every test starts with them known
// to the command system.
class HudConsoleTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_InitConsoleCommands();
        // The noclip and ufo test reads this dvar by name. Its range of 0 to 3 leaves room for
        // both modes expected there, 1 and 2.
        Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "Fly about the level");
    }
};

TEST_F(HudConsoleTest, ShutdownLeavesThePhotoCommandAndTheForwardedOnes)
{
    const char* removed[] = {"viewpos",
                             "+scores",
                             "-scores",
                             "togglescores",
                             "weapnext",
                             "weapprev",
                             "fade",
                             "+actionslot",
                             "-actionslot",
                             "cg_shellshock",
                             "cg_shellshock_load",
                             "cg_shellshock_save",
                             "cg_noclip",
                             "cg_ufo",
                             "playrumble",
                             "cameralocktoggle",
                             "+wii_actionslot",
                             "-wii_actionslot",
                             "weapnext_buddy",
                             "weapprev_buddy"};
    const char* kept[] = {"cg_photoufo", "kill",       "give",   "take", "god",
                          "demigod",     "notarget",   "noclip", "ufo",  "levelshot",
                          "setviewpos",  "jumptonode", "stats",  "echo", "printentities"};
    // Both lists are checked before shutdown as well. Otherwise a name that was never registered
    // would pass the later null check as if it had been removed.
    for (const char* name : removed)
        EXPECT_NE(Cmd_FindCommand(name), nullptr) << name;
    for (const char* name : kept)
        EXPECT_NE(Cmd_FindCommand(name), nullptr) << name;
    // The forwarded ones have no handler, so the command system sends them on.
    EXPECT_EQ(Cmd_FindCommand("give")->function, nullptr);
    CG_ShutdownConsoleCommands();
    for (const char* name : removed)
        EXPECT_EQ(Cmd_FindCommand(name), nullptr) << name;
    for (const char* name : kept)
        EXPECT_NE(Cmd_FindCommand(name), nullptr) << name;
    // No expectation follows, so this step only requires that the command can still run once
    // shutdown is done.
    Console("cg_photoufo"); // still known, does nothing
}

TEST_F(HudConsoleTest, FadeTakesFiveIntegers)
{
    // Four values are one short, so the command must leave slot 0 untouched, with zero duration
    // and alpha.
    Console("fade 0 0 0 255");
    EXPECT_EQ(s_screenFade[0].duration, 0);
    EXPECT_EQ(s_screenFade[0].alpha, 0.0f);
    // The fourth value is the target alpha on a 0 to 255 scale, so 255 becomes 1.0. The fifth is
    // in seconds, so 2 becomes 2000 in the units of cg().time.
    Console("fade 0 0 0 255 2");
    EXPECT_FLOAT_EQ(s_screenFade[0].alpha, 1.0f);
    EXPECT_EQ(s_screenFade[0].startTime, cg().time);
    EXPECT_EQ(s_screenFade[0].duration, 2000);
    EXPECT_EQ(s_screenFade[0].alphaCurrent, 0.0f); // fading, not snapped
}

TEST_F(HudConsoleTest, NoclipAndUfoAreCheatProtectedAndToggle)
{
    Dvar_SetBoolByName("sv_cheats", false);
    {
        ComPrintCapture capture;
        Console("cg_noclip");
        EXPECT_EQ(capture.Text(), "cg_noclip is cheat protected.\n");
        // The refusal must also leave the mode alone, not just print the message.
        EXPECT_EQ(Dvar_GetInt("cl_freemove"), 0);
    }
    Dvar_SetBoolByName("sv_cheats", true);
    Console("cg_ufo");
    EXPECT_EQ(Dvar_GetInt("cl_freemove"), 2);
    // A command replaces the other mode directly, 2 to 1 here, and goes to 0 only when its own
    // mode is already on, as the next call shows.
    Console("cg_noclip"); // from ufo straight to noclip
    EXPECT_EQ(Dvar_GetInt("cl_freemove"), 1);
    // Starting from 2 makes the change visible: the toggle must bring cl_paused down to 1.
    Dvar_SetIntByName("cl_paused", 2);
    Console("cg_noclip");
    EXPECT_EQ(Dvar_GetInt("cl_freemove"), 0);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 1);
}

TEST_F(HudConsoleTest, ShellShockStartsATestShockWithTheDvars)
{
    // The duration is given in seconds and stored in milliseconds: 1.25 becomes 1250. With no file
    // name, nothing has to load.
    Console("cg_shellshock 1.25");
    EXPECT_EQ(cg().testShock.time, cg().time);
    EXPECT_EQ(cg().testShock.duration, 1250);
    // A file that does not load starts none.
    cg().testShock = {};
    // The 1250 from the first call has been cleared, so a duration of 0 proves that this call
    // started nothing.
    Console("cg_shellshock 2 no_such_shock");
    EXPECT_EQ(cg().testShock.duration, 0);
}

TEST_F(HudConsoleTest, ShellShockFilesAreNamesNeverPaths)
{
    // The rows cover a missing name, a parent path, a slash, a drive with a backslash and a
    // surplus argument. The whole output is compared, so any extra print fails the row too.
    const struct
    {
        const char* line;
        const char* usage;
    } cases[] = {
        {"cg_shellshock_load", "USAGE: cg_shellshock_load <name>\n"},
        {"cg_shellshock_load ../../save", "USAGE: cg_shellshock_load <name>\n"},
        {"cg_shellshock_load shock/x", "USAGE: cg_shellshock_load <name>\n"},
        {"cg_shellshock_save c:\\x", "USAGE: cg_shellshock_save <name>\n"},
        {"cg_shellshock_save a b", "USAGE: cg_shellshock_save <name>\n"},
        {"cg_shellshock 1 ../x", "USAGE: cg_shellshock <duration> <filename?>\n"},
        {"cg_shellshock", "USAGE: cg_shellshock <duration> <filename?>\n"},
        {"playrumble", "USAGE: playrumble <rumblename>\n"},
    };
    for (const auto& c : cases)
    {
        ComPrintCapture capture;
        cg().testShock = {};
        Console(c.line);
        EXPECT_EQ(capture.Text(), c.usage) << c.line;
        EXPECT_EQ(cg().testShock.duration, 0) << c.line;
    }
}

TEST_F(HudConsoleTest, ViewposPrintsYawBeforePitchAndScoresToggleOnce)
{
    cg().refdef.vieworg[0] = 10.4f;
    cg().refdef.vieworg[1] = -2.0f;
    cg().refdef.vieworg[2] = 64.0f;
    cg().refdefViewAngles[0] = 15.0f; // pitch
    cg().refdefViewAngles[1] = 90.0f; // yaw
    {
        ComPrintCapture capture;
        Console("viewpos");
        EXPECT_EQ(capture.Text(), "(10 -2 64) : 90 15\n");
    }
    Console("+scores");
    EXPECT_EQ(cg().showScores, 1);
    EXPECT_EQ(cg().scoreFadeTime, cg().time);
    cg().time += 100;
    // A repeated press while the scores are up must not restart the fade time. If the first press
    // came at time T, the clock now reads T + 100 and the stamp must still be T.
    Console("+scores");
    EXPECT_EQ(cg().scoreFadeTime, cg().time - 100);
    // Release does take a new stamp, at the advanced time.
    Console("-scores");
    EXPECT_EQ(cg().showScores, 0);
    EXPECT_EQ(cg().scoreFadeTime, cg().time);
    // Without a latest snapshot nothing answers but the camera lock.
    cg().nextSnap = nullptr;
    Com_ClearCallTrace();
    Console("+scores");
    Console("cameralocktoggle");
    EXPECT_EQ(cg().showScores, 0);
    constexpr int cameraLockButton = 35;
    EXPECT_TRUE(playersKb[cameraLockButton].active);
    // This calls the toggle directly instead of through the console, and the flag must clear just
    // as the command set it.
    IN_CameraLockToggle(); // back off for the next test
    EXPECT_FALSE(playersKb[cameraLockButton].active);
}
} // namespace
