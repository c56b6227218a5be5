// Key names and bindings, their console commands, the key and gamepad dispatch through the catchers, the
// menu scroll repeats, the second remote's keys, the axes and the hidden button sequence.
#include "input_fixture.h"

#include "core/kx_glue.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(InputCmdTest, KeyNamesAndNumbers)
{
    // A single character stands for its own code, so "a" and "A" differ, while the names of keys
    // ignore case. "0x" takes hexadecimal digits; "0xzz" has none and gives 0, not -1. Two names
    // may share a number, as 182 shows.
    const struct
    {
        const char* name;
        int keynum;
    } cases[] = {{"0x41", 65},      {"a", 97},        {"A", 65},   {"ENTER", 13}, {"enter", 13},
                 {"WII_HOME", 182}, {"KP_HOME", 182}, {"0xzz", 0}, {"", -1},      {"NOTAKEY", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Key_StringToKeynum(c.name), c.keynum) << c.name;
    EXPECT_EQ(Key_StringToKeynum(nullptr), -1);

    char buf[32];
    // The second argument picks the form of the name: key 182 is WII_HOME with 0 and KEY_KP_HOME
    // with 1. Key 128 stands for the byte 0xB5, which comes out as its decimal number 181 or as
    // the byte itself.
    EXPECT_STREQ(Key_KeynumToString(182, 0, buf, sizeof(buf)), "WII_HOME");
    EXPECT_STREQ(Key_KeynumToString(182, 1, buf, sizeof(buf)), "KEY_KP_HOME");
    EXPECT_STREQ(Key_KeynumToString(1, 0, buf, sizeof(buf)), "BUTTON_A");
    EXPECT_STREQ(Key_KeynumToString(38, 1, buf, sizeof(buf)), "\x04"); // the first remote's button
    EXPECT_STREQ(Key_KeynumToString(128, 1, buf, sizeof(buf)), "\xB5");
    EXPECT_STREQ(Key_KeynumToString(128, 0, buf, sizeof(buf)), "181");
    EXPECT_STREQ(Key_KeynumToString(97, 0, buf, sizeof(buf)), "0x61");
    EXPECT_STREQ(Key_KeynumToString(-1, 0, buf, sizeof(buf)), "<KEY NOT FOUND>");
    EXPECT_STREQ(Key_KeynumToString(256, 0, buf, sizeof(buf)), "<OUT OF RANGE>");
    char small[4];
    EXPECT_STREQ(Key_KeynumToString(-1, 0, small, sizeof(small)), "<KE");
}

TEST_F(InputCmdTest, BindTwiceGivesTwoBindingsThatOnePressRuns)
{
    // The capital letter ends up on the same key as the small one, and a second bind fills the
    // second slot instead of replacing the first.
    Run("bind b +attack\nbind B +melee\n");
    EXPECT_STREQ(Key_GetBinding(0, 'b', 0, false), "+attack");
    EXPECT_STREQ(Key_GetBinding(0, 'b', 1, false), "+melee");
    Press('b', 1, 990);
    EXPECT_TRUE(playersKb[17].active);
    EXPECT_TRUE(playersKb[21].active);

    MarkConsole();
    Run("bind b\nbind2 b\ntwistbind b\nbind c\n");
    EXPECT_EQ(ConsoleText(), "\"b\" = \"+attack\"\n\"b\" bind2 = \"+melee\"\n\"b\" is not bound\n"
                             "\"c\" is not bound\n");
    // twistbind has a slot of its own, empty until now; unbind clears it along with the other two.
    Run("twistbind b +reload\nunbind b\n");
    EXPECT_EQ(Key_GetBinding(0, 'b', 0, false), nullptr);
    EXPECT_EQ(Key_GetBinding(0, 'b', 1, false), nullptr);
    EXPECT_EQ(Key_GetBinding(0, 'b', 0, true), nullptr);
}

TEST_F(InputCmdTest, BindingCommandsCheckTheirArguments)
{
    Run("bind\nbind2\ntwistbind\nunbind\nunbind2\nbind NOTAKEY +attack\n");
    EXPECT_EQ(ConsoleText(), "bind <key> [command] : attach a command to a key\n"
                             "bind2 <key> [command2]: attach a command to a key\n"
                             "twistbind <key> [command] : attach a command to a key with wiimote twist\n"
                             "unbind <key> : remove commands from a key\n"
                             "unbind2 <key> : remove commands from a key\n"
                             "\"NOTAKEY\" isn't a valid key\n");

    // Words are joined; one with a space is quoted when there are several.
    Cmd_TokenizeString("bind x say \"hello world\" now");
    cmd_function_s* bind = Cmd_FindCommand("bind");
    ASSERT_NE(bind, nullptr);
    // The handler takes its words from the string tokenised above, so it has to run before
    // Cmd_EndTokenizedString drops them.
    bind->function();
    Cmd_EndTokenizedString();
    EXPECT_STREQ(Key_GetBinding(0, 'x', 0, false), "say \"hello world\" now");

    // A binding longer than its buffer is refused, not cut.
    const std::string longCommand(KEY_BINDING_MAX_CHARS + 1, 'y');
    // The string has 1024 characters, one over the limit. The key stays unbound after the refusal,
    // while 1023 characters are stored whole.
    MarkConsole();
    Run(("bind z " + longCommand + "\n").c_str());
    EXPECT_EQ(Key_GetBinding(0, 'z', 0, false), nullptr);
    EXPECT_EQ(ConsoleText(), "\"z\" binding is too long (limit is 1023 characters)\n");
    const std::string fits(KEY_BINDING_MAX_CHARS, 'y');
    Run(("bind z " + fits + "\n").c_str());
    EXPECT_EQ(Key_GetBinding(0, 'z', 0, false), fits);
}

TEST_F(InputCmdTest, HeldKeyQueuesOnePressAndOneRelease)
{
    Run("bind f +forward\nbind g weapnext\nbind h devgui\n");
    // Repeated downs count as one press. The queued lines carry the key number, 102 for 'f', and
    // the time of the event, from which the button can tell how long it was held: 100 to 300.
    for (unsigned int t : {100u, 150u, 200u})
        CL_KeyEvent(0, 'f', 1, t);
    CL_KeyEvent(0, 'f', 0, 300);
    EXPECT_EQ(Queued(), "+forward 102 100\n-forward 102 300\n");
    CL_KeyEvent(0, 'g', 1, 400);
    CL_KeyEvent(0, 'g', 0, 450);
    EXPECT_EQ(Queued(), "weapnext\n");
    CL_KeyEvent(0, 'h', 1, 500);
    EXPECT_EQ(Queued(), "devgui\n");
}

TEST_F(InputCmdTest, GamepadKeysQueueTheirLinesWithKeyAndTime)
{
    Run("bind BUTTON_A +attack\nbind BUTTON_B devgui\n");
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 1, 100);
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 1, 120); // a repeat outside the menus does nothing
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 0, 150);
    EXPECT_EQ(Queued(), "+attack 1 100\n-attack 1 150\n");
    CL_GamepadButtonEventForPort(0, K_BUTTON_B, 1, 200);
    CL_GamepadButtonEventForPort(0, K_BUTTON_B, 0, 210);
    // Bound to a pad button, devgui queues nothing, unlike on the keyboard key above.
    EXPECT_EQ(Queued(), "");
}

TEST_F(InputCmdTest, EscapeWhileConnectingToTheLocalServerStaysConnected)
{
    Dvar_RegisterBool("sv_running", true, 0, "");
    const dvar_s* running = Dvar_FindVar("sv_running");
    const dvar_s* saved = com_sv_running;
    com_sv_running = running;
    clientUIActives[0].connectionState = CA_CONNECTING;
    MarkConsole();
    Press(K_ESCAPE, 1, 100);
    com_sv_running = saved;
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CONNECTING);
    EXPECT_EQ(ConsoleText().find("cancelled"), std::string::npos);
}

TEST_F(InputCmdTest, KeysFollowTheCatchers)
{
    Run("bind k +attack\n");
    Key_SetCatcher(0, KEYCATCH_UI);
    UI_GetInfo(0)->currentMenuType = UIMENU_MAIN;
    // The menu takes the press, so no +attack is queued. The release goes both ways: a button
    // pressed before the menu opened would otherwise stay held.
    CL_KeyEvent(0, 'k', 1, 10);
    CL_KeyEvent(0, 'k', 0, 20);
    EXPECT_EQ(MenuKeys(), "107 1,107 0");
    EXPECT_EQ(Queued(), "-attack 107 20\n"); // releases still reach the bindings
    UI_GetInfo(0)->currentMenuType = UIMENU_CLIPBOARD;
    CL_KeyEvent(0, 'k', 1, 30);
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 1, 30);
    // The clipboard menu is given other numbers: 'k' arrives as 27 and the pad's A button as 15.
    EXPECT_EQ(MenuKeys(), "27 1,15 1");
    CL_KeyEvent(0, 'k', 0, 40);
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 0, 40);
    UI_GetInfo(0)->currentMenuType = UIMENU_NONE;

    Key_SetCatcher(0, KEYCATCH_MESSAGE);
    CL_CharEvent(0, 'q');
    EXPECT_STREQ(playerKeys[0].chatField.buffer, "q");
    EXPECT_FALSE(Key_IsCatcherActive(0, KEYCATCH_UI));

    Key_SetCatcher(0, 0);
    // Drains the release lines queued above, so that the next comparison starts from an empty
    // buffer.
    Queued();
    CL_KeyEvent(0, 'k', 1, 50);
    EXPECT_EQ(Queued(), "+attack 107 50\n");
    clientUIActives[0].displayHUDWithKeycatchUI = true;
    // The argument is the set of catchers to keep, so this removes the menu's alone; the HUD flag
    // goes with it.
    Key_RemoveCatcher(0, ~KEYCATCH_UI);
    EXPECT_FALSE(clientUIActives[0].displayHUDWithKeycatchUI);
}

TEST_F(InputCmdTest, ClearingKeyStatesReleasesHeldButtons)
{
    Run("bind BUTTON_A +attack\nbind w +forward\n");
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 1, 100);
    Press('w', 1, 100);
    Cbuf_Execute(0, 0);
    ASSERT_TRUE(playersKb[17].active);
    // Clearing queues the release lines and leaves it to the next buffer run to carry them out.
    // The presses must have been executed before, or there would be no active button to release.
    Key_ClearStates(0);
    Cbuf_Execute(0, 0);
    EXPECT_FALSE(playersKb[17].active);
    EXPECT_FALSE(playersKb[2].active);
    EXPECT_EQ(playerKeys[0].anyKeyDown, 0);
    EXPECT_FALSE(Key_IsDown(0, K_BUTTON_A));
}

TEST_F(InputCmdTest, LookupsOfMenusAndScripts)
{
    Run("bind BUTTON_B +melee\nbind m +melee\n");
    char names[2][128];
    EXPECT_EQ(CL_GetKeyBinding(0, "+MELEE", names, 0), 2);
    EXPECT_STREQ(names[0], "\x02");
    EXPECT_STREQ(names[1], "0x6d");
    // The pad lookup leaves out the key 'm', so one match remains and the second name is blanked
    // instead of being left over from the call before. With no match the first name reads
    // KEY_UNBOUND.
    EXPECT_EQ(CL_GetGamePadBinding(0, "+melee", names, 0), 1);
    EXPECT_STREQ(names[1], "");
    EXPECT_EQ(CL_GetKeyBinding(0, "+reload", names, 0), 0);
    EXPECT_STREQ(names[0], "KEY_UNBOUND");
    EXPECT_TRUE(Key_IsCommandBound(0, "+melee", 0));
    EXPECT_STREQ(CL_GetCommandFromKey(0, "BUTTON_B"), "+melee");
    EXPECT_EQ(CL_GetCommandFromKey(0, "NOTAKEY"), nullptr);
    CL_GamepadButtonEventForPort(0, K_BUTTON_B, 1, 10);
    // The press came in as K_BUTTON_B; WII_MINUS is another name that leads to that key.
    EXPECT_TRUE(CL_IsKeyPressed(0, "WII_MINUS"));
    EXPECT_FALSE(CL_IsKeyPressed(0, "NOTAKEY"));
}

// ---- gamepad ----------------------------------------------------------------------------------------

TEST_F(InputCmdTest, SquaredAxisFollowsTheStickLength)
{
    gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_X] = 32768;
    gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_Y] = 32768;
    Run("bindaxis A_LSTICK_X VA_SIDE\nbindaxis a_lstick_y va_forward map_linear\n");
    // 32768 is half of full deflection on both axes, so the stick's length is sqrt(0.5) = 0.707
    // and the squared map gives 0.5 x 0.707 = 0.354. The linear map ignores the other axis. A
    // bindaxis without a type means squared.
    EXPECT_NEAR(CL_GamepadAxisValue(0, GPAD_VIRTAXIS_SIDE), 0.354f, 0.001f);
    EXPECT_NEAR(CL_GamepadAxisValue(0, GPAD_VIRTAXIS_FORWARD), 0.5f, 0.0001f);
    EXPECT_EQ(CL_GamepadAxisValue(0, GPAD_VIRTAXIS_YAW), 0.0f); // unbound

    MarkConsole();
    Run("bindaxis\nbindaxis A_LSTICK_X\nbindaxis A_NOPE VA_SIDE\nbindaxis A_LSTICK_X VA_NOPE\n"
        "bindaxis A_LSTICK_X VA_SIDE MAP_NOPE\n");
    EXPECT_EQ(ConsoleText(), "bindaxis <real axis> [virtual axis] : setup pad axis\n"
                             "bindaxis <real axis> [virtual axis] : setup pad axis\n"
                             "\"A_NOPE\" isn't a valid axis\n\"VA_NOPE\" isn't a valid axis\n"
                             "\"MAP_NOPE\" isn't a valid input type\n");
    // The last line above named a valid pair of axes but a bad type; the earlier binding must
    // survive it.
    EXPECT_EQ(gaGlobs[0].virtualAxes[GPAD_VIRTAXIS_SIDE].mapType, GPAD_MAP_SQUARED);

    EXPECT_COM_ERROR(ERR_DROP, "CL_GamepadEvent: bad axis 9", CL_GamepadEvent(0, 9, 0, 0));
}

TEST_F(InputCmdTest, HeldDpadRepeatsInMenusAfterTheFirstDelay)
{
    Dvar_RegisterInt("gpad_menu_scroll_delay_first", 420, 0, 1000, 0, "");
    Dvar_RegisterInt("gpad_menu_scroll_delay_rest", 210, 0, 1000, 0, "");
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    Key_SetCatcher(0, KEYCATCH_UI);
    CL_GamepadButtonEventForPort(0, K_DPAD_UP, 1, 1000);
    int presses = 1;
    std::string expected = "20 1";
    // The held button is reported as down again every 10 msec. The menu gets the press at 1000, a
    // repeat at 1430 and then one each 210 msec: 1640, 1850, 2060. The next would be due at 2270,
    // past the loop.
    for (unsigned int t = 1010; t <= 2100; t += 10)
    {
        CL_GamepadButtonEvent(0, 0, K_DPAD_UP, 1, t);
        if (t == 1430 || t == 1640 || t == 1850 || t == 2060)
        {
            expected += ",20 1";
            ++presses;
        }
    }
    EXPECT_EQ(MenuKeys(), expected);
    EXPECT_EQ(presses, 5);
}

TEST_F(InputCmdTest, SecondRemoteHasKeysOfItsOwn)
{
    // Both ports now feed one client's key table, so the second remote needs numbers that do not
    // collide with the first one's. The pairs do not go by name: B becomes minus and the right
    // trigger becomes B.
    CL_MapControllerIndexToLocalClient(1, 0);
    const struct
    {
        int key;
        int renumbered;
    } cases[] = {{K_BUTTON_B, K_BUTTON_MINUS_ALT},
                 {K_BUTTON_Y, K_BUTTON_Y_ALT},
                 {K_BUTTON_A, K_BUTTON_A_ALT},
                 {K_BUTTON_RTRIG, K_BUTTON_B_ALT},
                 {K_DPAD_RIGHT, K_DPAD_RIGHT_ALT}};
    for (const auto& c : cases)
    {
        CL_GamepadButtonEventForPort(1, c.key, 1, 10);
        EXPECT_TRUE(Key_IsDown(0, c.renumbered)) << c.key;
        EXPECT_FALSE(Key_IsDown(0, c.key)) << c.key;
        CL_GamepadButtonEventForPort(1, c.key, 0, 20);
    }
    CL_GamepadButtonEventForPort(1, K_DPAD_UP, 1, 30); // dropped
    // Zero shows two things: the releases were renumbered like the presses, and the up key, which
    // has no counterpart, was not counted.
    EXPECT_EQ(playerKeys[0].anyKeyDown, 0);

    // Its stick aims only.
    CL_GamepadEvent(1, GPAD_PHYSAXIS_RSTICK_X, 1000, 40);
    CL_GamepadEvent(1, GPAD_PHYSAXIS_LSTICK_X, 2000, 40);
    EXPECT_EQ(gaGlobs[0].axesValues[GPAD_PHYSAXIS_RSTICK_X_2], 1000);
    EXPECT_EQ(gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_X], 0);
}

TEST_F(InputCmdTest, YAndXTogetherAdvanceTheDebugDrawingOnce)
{
    clientUIActives[0].cgameInitialized = true;
    const int before = wiiDrawDebugState;
    CL_GamepadButtonEventForPort(0, K_BUTTON_Y, 1, 10);
    // The two buttons are looked at when an axis event comes in, so one has to follow the button
    // changes.
    CL_GamepadEvent(0, GPAD_PHYSAXIS_LTRIGGER, 0, 10);
    CL_GamepadButtonEventForPort(0, K_BUTTON_X, 1, 20);
    for (int i = 0; i < 3; ++i)
        CL_GamepadEvent(0, GPAD_PHYSAXIS_LTRIGGER, 0, 20 + i);
    EXPECT_EQ(wiiDrawDebugState, before + 1);
    // Y is held all along; letting X go and pressing it again is enough for the next step.
    CL_GamepadButtonEventForPort(0, K_BUTTON_X, 0, 30);
    CL_GamepadEvent(0, GPAD_PHYSAXIS_LTRIGGER, 0, 30);
    CL_GamepadButtonEventForPort(0, K_BUTTON_X, 1, 40);
    CL_GamepadEvent(0, GPAD_PHYSAXIS_LTRIGGER, 0, 40);
    EXPECT_EQ(wiiDrawDebugState, before + 2);
}

TEST_F(InputCmdTest, HiddenSequenceTogglesTheMissionUnlockWithoutAClientGame)
{
    const dvar_s* unlock = Dvar_RegisterBool("unlock_all_missions", false, 0, "");
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    const int sequence[] = {K_DPAD_UP,    K_DPAD_UP,   K_DPAD_DOWN,  K_DPAD_DOWN, K_DPAD_LEFT,
                            K_DPAD_RIGHT, K_DPAD_LEFT, K_DPAD_RIGHT, K_BUTTON_Y,  K_BUTTON_X};
    auto enter = [&](int stepMsec, int count)
    {
        int t = 1000;
        for (int i = 0; i < count; ++i)
            for (int down : {1, 0})
            {
                // Time moves on for press and release alike, so a step of 100 puts 200 msec
                // between two presses.
                t += stepMsec;
                CL_GamepadButtonEventForPort(0, sequence[i], down, t);
                CL_GamepadEvent(0, GPAD_PHYSAXIS_LTRIGGER, 0, t);
            }
    };
    enter(100, 10);
    EXPECT_TRUE(unlock->current.enabled);
    EXPECT_FALSE(isEnteringCheatCode);
    enter(100, 3);
    EXPECT_TRUE(isEnteringCheatCode);
    enter(1100, 10); // too slow: starts over at every step
    // A completed sequence would have flipped the variable back to false, so true shows that the
    // slow entry did not count. The same reading holds below, where a running client game blocks
    // the fast one.
    EXPECT_TRUE(unlock->current.enabled);

    clientUIActives[0].cgameInitialized = true;
    enter(100, 10);
    EXPECT_TRUE(unlock->current.enabled);
}
} // namespace
