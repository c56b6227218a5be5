// Input buttons and user commands: keys holding a button, held fractions of a frame, the stance button's
// tap and hold, the home key's cancel list, stick moves, the aim toggle, the time and pitch cuts, the
// location cursor and forced values.
#include "input_fixture.h"

#include <gtest/gtest.h>

namespace
{
// The reference points into the live table, so a check made through it sees what later commands
// and frames did to the button. In these tests slot 2 follows +forward, 17 +attack and 29 +throw;
// renumbering the table breaks them.
kbutton_t& Button(int slot)
{
    return playersKb[slot];
}

TEST_F(InputCmdTest, TwoKeysHoldOneButtonUntilTheLastIsReleased)
{
    Run("+forward 10 900\n+forward 11 910\n");
    Run("-forward 10 950\n");
    // Releasing key 10 frees its own hold, but the held time is booked when the last key lets go,
    // so msec is still 0 here although 50 msec have passed.
    EXPECT_TRUE(Button(2).active);
    EXPECT_EQ(Button(2).msec, 0u);
    Run("-forward 11 970\n");
    EXPECT_FALSE(Button(2).active);
    EXPECT_EQ(Button(2).msec, 70u); // from the first press to the last release

    // Keys 10 and 11 are released by now, so both holder slots are free for keys 1 and 2. Key 3
    // finds neither free: it is refused with a message and displaces nobody.
    Run("+forward 1 0\n+forward 2 0\n");
    MarkConsole();
    Run("+forward 3 0\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "Three keys down for a button!\n");
    EXPECT_EQ(Button(2).down[0], 1);
    EXPECT_EQ(Button(2).down[1], 2);
}

TEST_F(InputCmdTest, TypedButtonHoldsAFullFrameAndReleasesAtOnce)
{
    // A typed line carries no key number or time. The holder is recorded as -1 and the press time
    // as 0, which CL_KeyState turns into the whole frame instead of measuring from 0.
    Run("+forward\n");
    EXPECT_EQ(Button(2).down[0], -1);
    EXPECT_EQ(Button(2).downtime, 0u);
    EXPECT_EQ(CL_KeyState(&Button(2)), 1.0f);
    Run("-forward\n");
    EXPECT_FALSE(Button(2).active);
    EXPECT_EQ(Button(2).msec, 0u);
}

TEST_F(InputCmdTest, PressWithinOneFrameGivesItsFractionAndOneBit)
{
    Run("+forward 5 985\n-forward 5 995\n+melee 6 985\n-melee 6 995\n");
    // 985 to 995 is 10 msec of a 20 msec frame, hence 0.5. Reading uses the time up, so the second
    // call gives 0 and forward has to be pressed again for the command below.
    EXPECT_FLOAT_EQ(CL_KeyState(&Button(2)), 0.5f);
    EXPECT_EQ(CL_KeyState(&Button(2)), 0.0f);

    Run("+forward 5 985\n-forward 5 995\n");
    const usercmd_s first = Cmd();
    EXPECT_EQ(first.forwardmove, 63); // int(127 x 0.5)
    EXPECT_TRUE(first.buttons & 0x4);
    EXPECT_FALSE(Cmd().buttons & 0x4);
}

struct StanceCase
{
    StanceState from;
    int holdMsec;
    StanceState pressed; // right after the press
    StanceState after;   // after the release (or the hold)
};

TEST_F(InputCmdTest, StanceButtonTapAndHold)
{
    const StanceCase cases[] = {
        {CL_STANCE_STAND, 100, CL_STANCE_CROUCH, CL_STANCE_CROUCH},
        {CL_STANCE_STAND, 300, CL_STANCE_CROUCH, CL_STANCE_PRONE},
        {CL_STANCE_CROUCH, 100, CL_STANCE_CROUCH, CL_STANCE_STAND},
        {CL_STANCE_CROUCH, 300, CL_STANCE_CROUCH, CL_STANCE_PRONE},
        {CL_STANCE_PRONE, 100, CL_STANCE_CROUCH, CL_STANCE_CROUCH},
        {CL_STANCE_PRONE, 300, CL_STANCE_CROUCH, CL_STANCE_STAND},
    };
    for (const StanceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " held " << c.holdMsec);
        client_.stance = c.from;
        client_.stanceHeld = false;
        com_frameTime = 1000;
        Run("+stance 17 1000\n");
        EXPECT_EQ(client_.stance, c.pressed);
        // The release below carries time 0, so the length of the hold shows through com_frameTime
        // against the press at 1000: 1100 is a tap, 1300 a hold. From standing, the press crouches
        // at once and the long hold ends in prone.
        com_frameTime = 1000 + c.holdMsec;
        Cmd();
        Run("-stance 17 0\n");
        Cmd();
        EXPECT_EQ(client_.stance, c.after);
    }
    // The last row ends standing, so this check depends on the order of the table.
    const usercmd_s cmd = Cmd();
    EXPECT_FALSE(cmd.buttons & (0x100 | 0x200 | 0x1000)); // standing
}

TEST_F(InputCmdTest, HeldProneBlocksEveryStanceRequest)
{
    Run("+prone 30 990\n");
    for (const char* command : {"togglecrouch\n", "gocrouch\n", "lowerstance\n", "+stance 17 1000\n"})
    {
        Run(command);
        EXPECT_EQ(client_.stance, CL_STANCE_STAND) << command;
    }
    const usercmd_s cmd = Cmd();
    // The stored stance is still CL_STANCE_STAND; these bits come from the held prone button.
    EXPECT_EQ(cmd.buttons & (0x100 | 0x200 | 0x1000), 0x100 | 0x1000);
    Run("-prone 30 1000\ntogglecrouch\n");
    EXPECT_EQ(client_.stance, CL_STANCE_CROUCH);
    EXPECT_EQ(Cmd().buttons & (0x100 | 0x200 | 0x1000), 0x200);
}

TEST_F(InputCmdTest, HomeKeyGivesNoBitsAndCancelsHeldActionsAfterwards)
{
    Run("+attack 19 990\n+throw 3 990\n");
    ASSERT_TRUE(Cmd().buttons & 0x1);
    Press(WII_HOME, 1, 995);
    const usercmd_s during = Cmd();
    // Home suppresses the bits and leaves the button itself active. The cancelling comes with the
    // first command after Home is released, which also leaves the throw bit out once.
    EXPECT_EQ(during.buttons & 0x1, 0);
    EXPECT_TRUE(Button(17).active);
    Press(WII_HOME, 0, 1000);
    const usercmd_s after = Cmd();
    EXPECT_EQ(after.buttons & (0x1 | 0x400000), 0);
    EXPECT_FALSE(Button(17).active);
    EXPECT_TRUE(Button(29).active); // the throw keeps its state
    EXPECT_TRUE(Cmd().buttons & 0x400000);
    EXPECT_FALSE(Cmd().buttons & 0x1);
}

TEST_F(InputCmdTest, FullDiagonalStickReachesTheClampOnBothMoves)
{
    Run("bindaxis A_LSTICK_Y VA_FORWARD MAP_LINEAR\nbindaxis A_LSTICK_X VA_SIDE MAP_LINEAR\n");
    gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_Y] = 65535;
    gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_X] = 65535;
    usercmd_s cmd = Cmd();
    EXPECT_EQ(cmd.forwardmove, 127);
    EXPECT_EQ(cmd.rightmove, 127);

    // A menu takes the sticks.
    Key_AddCatcher(0, KEYCATCH_UI);
    cmd = Cmd();
    EXPECT_EQ(cmd.forwardmove, 0);
    EXPECT_EQ(cmd.rightmove, 0);
    EXPECT_TRUE(cmd.buttons & 0x20000000);
}

TEST_F(InputCmdTest, AimToggleInvertsTheSpeedButton)
{
    Run("+speed 4 990\n");
    // The toggle and the held button act as an exclusive or: the button alone gives 0x800, both
    // together give nothing, the toggle alone gives 0x800 again, and leaveads clears the toggle.
    EXPECT_TRUE(Cmd().buttons & 0x800);
    Run("toggleads\n");
    EXPECT_TRUE(client_.usingAds);
    EXPECT_FALSE(Cmd().buttons & 0x800);
    Run("-speed 4 1000\n");
    EXPECT_TRUE(Cmd().buttons & 0x800);
    Run("leaveads\n");
    EXPECT_FALSE(Cmd().buttons & 0x800);
}

TEST_F(InputCmdTest, ServerTimeIsCutToFiveSecondsPastTheSnapshot)
{
    client_.snap.serverTime = 20000;
    client_.serverTime = 26000;
    // 20000 + 5000 = 25000, so 26000 is cut; 24000 lies inside the window and passes unchanged.
    EXPECT_EQ(Cmd().serverTime, 25000);
    client_.serverTime = 24000;
    EXPECT_EQ(Cmd().serverTime, 24000);
}

TEST_F(InputCmdTest, PitchMovesAtMostNinetyDegreesACommand)
{
    // The speed is far beyond what one command may turn, so the cut decides: 10 + 90 = 100, and
    // looking up again 100 - 90 = 10.
    Dvar_SetFloatByName("cl_pitchspeed", 100000.0f);
    client_.viewangles[0] = 10.0f;
    Run("+lookdown 7 0\n");
    usercmd_s cmd = Cmd();
    EXPECT_FLOAT_EQ(client_.viewangles[0], 100.0f);
    // A full turn is 65536 units, 182.04445 to the degree, so 100 degrees give 18204.
    EXPECT_EQ(cmd.angles[0], static_cast<int>(182.04445f * 100.0f) & 65535);
    Run("-lookdown 7 0\n+lookup 8 0\n");
    Cmd();
    EXPECT_FLOAT_EQ(client_.viewangles[0], 10.0f);
}

TEST_F(InputCmdTest, LocationSelectionConfirmsTheCursor)
{
    cg_ = {};
    cg_.predictedPlayerState.locationSelectionInfo = 1;
    cg_.selectedLocation[0] = 0.5f;
    cg_.selectedLocation[1] = 1.0f;
    cg_.compassMapWorldSize[0] = cg_.compassMapWorldSize[1] = 1000.0f;
    cg_.frametime = 1000;
    cgArray = &cg_;
    Run("bindaxis A_LSTICK_Y VA_FORWARD MAP_LINEAR\n");
    gaGlobs[0].axesValues[GPAD_PHYSAXIS_LSTICK_Y] = -65535; // the cursor runs down past the edge
    Key_AddCatcher(0, KEYCATCH_LOCATION_SELECTION);
    Run("bind BUTTON_B +attack\n");
    // Attack stays held through both commands: the first must leave its bit out, the second, made
    // without a selection, must show it.
    Run("+attack 19 990\n");
    CL_GamepadButtonEventForPort(0, K_BUTTON_A, 1, 995);
    EXPECT_EQ(playerKeys[0].locSelInputState, LOC_SEL_INPUT_CONFIRM);
    const usercmd_s cmd = Cmd();
    EXPECT_EQ(cg_.selectedLocation[1], 1.0f);
    EXPECT_EQ(cmd.buttons, 0x10000 | 0x20000000); // no button bits
    EXPECT_EQ(cmd.selectedLocation[0], 0);        // floor(128) - 128
    // 1.0 x 256 - 128 is 128, one more than a signed byte holds, so the value stops at 127.
    EXPECT_EQ(cmd.selectedLocation[1], 127);

    // A catcher left over without a selection is removed and the command is built normally.
    cg_.predictedPlayerState.locationSelectionInfo = 0;
    EXPECT_TRUE(Cmd().buttons & 0x1);
    EXPECT_FALSE(Key_IsCatcherActive(0, KEYCATCH_LOCATION_SELECTION));
}

TEST_F(InputCmdTest, EitherSetterAppliesEveryForcedValue)
{
    cgArray = &cg_;
    CL_SetUsercmdButtonsWeapons(0, 0x4, 3, 2);
    usercmd_s cmd = Cmd();
    EXPECT_EQ(cmd.buttons, 0x4);
    EXPECT_EQ(cmd.weapon, 3);
    EXPECT_EQ(cg_.weaponSelect, 3u);
    // The forced weapon lasted for one command, so the client game's own choice counts again. The
    // forced values are still stored, though: the buddy setter below names weapon 5 alone and
    // brings back the buttons, weapon and off-hand index of the first call.
    client_.cgameUserCmdWeapon = 1;
    EXPECT_EQ(Cmd().weapon, 1);
    CL_SetUsercmdWeapon_Buddy(0, 5);
    cmd = Cmd();
    EXPECT_EQ(cmd.buttons, 0x4);
    EXPECT_EQ(cmd.weapon, 3);
    EXPECT_EQ(cmd.offHandIndex, 2);
    EXPECT_EQ(cmd.weapon_buddy, 5);
    EXPECT_EQ(cg_.weaponSelect_buddy, 5u);
}

TEST_F(InputCmdTest, WithoutAControllerKeysStillMakeCommands)
{
    CL_ResetClientPortMap();
    Run("+forward\n+attack 19 990\n");
    const usercmd_s cmd = Cmd();
    EXPECT_EQ(cmd.forwardmove, 127);
    EXPECT_TRUE(cmd.buttons & 0x1);
}

TEST_F(InputCmdTest, PointerMovesGoToTheMenusOrTheClient)
{
    Key_SetCatcher(0, KEYCATCH_UI);
    EXPECT_FALSE(CL_MouseEvent(400, 300, 5, 6));
    EXPECT_EQ(client_.mouseDx[0], 0);
    Key_SetCatcher(0, 0);
    EXPECT_TRUE(CL_MouseEvent(400, 300, 5, 6));
    EXPECT_TRUE(CL_MouseEvent(410, 290, 1, -2));
    EXPECT_EQ(client_.mouseDx[0], 6);
    EXPECT_EQ(client_.mouseDy[0], 4);
    std::string positions;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (!std::strcmp(com_callTrace[i], "UI_MouseEvent"))
            positions += std::string(com_callTraceArgs[i]) + ";";
    // The centre is 320, 240, so the second position is 400 - 320 = 80 and 300 - 240 = 60.
    EXPECT_EQ(positions, "400 300;80 60;90 50;"); // in the menus as given, else from the screen centre
}

TEST_F(InputCmdTest, SecondPlayerButtonsFirstAskToSwitchThePlayerIn)
{
    // Not allowed now (no client game): refused and remembered, nothing pressed.
    Run("+attack_buddy 33 990\n");
    EXPECT_TRUE(failedBuddyModeAttempt);
    EXPECT_FALSE(Dvar_GetBool("wii_buddyActive"));
    EXPECT_FALSE(playersKb[39].active);
    // Switched in but no longer allowed: switched out.
    failedBuddyModeAttempt = false;
    // Setting the variable directly goes round the check that refused the switch above.
    Dvar_SetBoolByName("wii_buddyActive", true);
    Run("+use_reload_buddy 40 990\n");
    EXPECT_FALSE(Dvar_GetBool("wii_buddyActive"));
    EXPECT_TRUE(failedBuddyModeAttempt);
    EXPECT_FALSE(playersKb[40].active);
    Dvar_SetBoolByName("wii_buddyActive", true);
    Run("buddy_dropout\n");
    EXPECT_FALSE(Dvar_GetBool("wii_buddyActive"));
}

TEST_F(InputCmdTest, TheClientGamesFrameReadsTheDevicesAndMakesOneCommandInTheGame)
{
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    cl_paused = Dvar_FindVar("cl_paused");
    Com_ClearCallTrace();
    CL_Input(0);
    EXPECT_EQ(client_.cmdNumber, 1);
    ASSERT_GE(com_callTraceCount, 1);
    EXPECT_STREQ(com_callTrace[0], "IN_Frame"); // the devices are read before the command is built
    // A primed client gets its commands from CL_CreateCmdsDuringConnection instead, so the number
    // stays at 1.
    clientUIActives[0].connectionState = CA_PRIMED;
    CL_Input(0);
    EXPECT_EQ(client_.cmdNumber, 1);
    // The global outlives the test, so it is set back.
    cl_paused = nullptr;
}

TEST_F(InputCmdTest, CommandsAreMadeFromPrimedOn)
{
    clientUIActives[0].connectionState = CA_LOADING;
    CL_CreateCmdsDuringConnection(0);
    EXPECT_EQ(client_.cmdNumber, 0);
    clientUIActives[0].connectionState = CA_PRIMED;
    Run("+forward\n");
    CL_CreateCmdsDuringConnection(0);
    EXPECT_EQ(client_.cmdNumber, 1);
    // The number is raised before the command is stored, so the first one sits in slot 1 and not
    // in 0.
    EXPECT_EQ(client_.cmds[1].forwardmove, 127);
    clientUIActives[0].connectionState = CA_ACTIVE;
    CL_CreateCmdsDuringConnection(0);
    EXPECT_EQ(client_.cmdNumber, 1); // the client game's frame makes them now
}
} // namespace
