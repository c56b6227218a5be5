// The yard level played by the real client with the sample disc's scripted controller: the engine started
// under the virtual clock, no weapon registered before the level, profile 1's folders for the checkpoint
// and both controllers driving local client 0, as at start-up.
#pragma once

#include "../server/server_fixture.h"

#include "bgame/bg_fire.h"
#include "bgame/bg_weapons.h"
#include "client/cl_main.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadYardFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class YardFixture : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // No weapon is registered before the level, whichever side an earlier play left owning them: the
        // level's server registers its own and lists them for the client.
        Com_FreeWeaponInfoMemory(1);
        Com_FreeWeaponInfoMemory(2);
        // Nor is the fire running: a client game an earlier test started and never stopped leaves it
        // started, and a start registers the fire's effects, which every effects save lists.
        BG_ShutdownFire();
        // The checkpoint is written into profile 1's folders; both controllers drive local client 0, as
        // at start-up, so the level start joins it.
        UseProfile();
        CL_AcceptInputFromAllControls();
        // The scripted controller plays from the spawn on: the level's orders are continued past at once.
        Dvar_SetBoolByName("ui_autoContinue", true);
    }

    // Loads the controller script and sets the (virtual) clock to the same reading for every play, since a
    // level seeds the game's random numbers with the clock at its start, and the main loop's frame pacing
    // as in a new process.
    static void PrepareYardPlay()
    {
        // A level seeds the game's random numbers with the clock at its start: every play starts at the
        // same reading of the (virtual) clock, as a replay of a recorded play would, and a later play of
        // the process a whole number of clock periods on, where every clock the game reads looks the same.
        const OSTime start = 0x40000000;
        const OSTime now = OSGetTime();
        OSHostAdvanceClock((start - now % SERVER_TEST_CLOCK_PERIOD + SERVER_TEST_CLOCK_PERIOD) %
                           SERVER_TEST_CLOCK_PERIOD);
        com_lastFrameIndex = 0;
        std::memset(com_lastFrameTime, 0, sizeof(com_lastFrameTime));
        growthMsec = 0.0f;
        const std::string input = ReadYardFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/yard_fight_input.txt");
        std::string error;
        EXPECT_TRUE(KPADHostLoadScriptText(input.data(), input.size(), &error)) << error;
    }

    static void StartYard()
    {
        PrepareYardPlay();
        Execute("devmap sample_yard\n");
    }

    // One main-loop frame with the threads' frame work waited for, failing the test on an error.
    static void Frame()
    {
        const CaughtComError caught = CatchComError(
            []
            {
                Com_Frame();
                Com_SyncThreads();
            });
        ASSERT_FALSE(caught.raised) << caught.message;
    }
};
