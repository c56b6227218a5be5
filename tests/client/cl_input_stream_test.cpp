// A recorded controller stream through the whole input road: the remote stand-in's scripted states, the
// sample disc's button configuration, key events, bound lines and the user commands built each frame,
// which then travel in a packet that the server's reader takes apart field for field.
#include "input_fixture.h"

#include "server/msg.h"
#include "support/input_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
constexpr int FRAME_MSEC = 20;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InputStreamTest : public InputCmdTest
{
  protected:
    // Runs the client's input frames for `ms` of the script and returns the commands built.
    std::vector<usercmd_s> Play(int ms)
    {
        std::vector<usercmd_s> cmds;
        for (int t = 0; t < ms; t += FRAME_MSEC)
        {
            OSHostAdvanceClock(OSMillisecondsToTicks(FRAME_MSEC));
            com_frameTime = Sys_Milliseconds();
            client_.serverTime = com_frameTime;
            client_.snap.serverTime = com_frameTime;
            IN_Frame();
            Cbuf_Execute(0, 0);
            CL_CreateNewCommands(0);
            cmds.push_back(client_.cmds[client_.cmdNumber & CL_CMD_MASK]);
        }
        return cmds;
    }
};

std::string Describe(const std::vector<usercmd_s>& cmds)
{
    std::string text;
    char line[96];
    for (size_t i = 0; i < cmds.size(); ++i)
    {
        const usercmd_s& c = cmds[i];
        std::snprintf(line, sizeof(line), "%zu buttons %x forward %d right %d pitch %d yaw %d\n", i,
                      static_cast<unsigned int>(c.buttons), c.forwardmove, c.rightmove, c.pitchmove,
                      c.yawmove);
        text += line;
    }
    return text;
}

TEST_F(InputStreamTest, RecordedStreamGivesItsCommandsAndTheServerReadsThemBack)
{
    const std::string config =
        ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/button_config_sp_alpha.cfg");
    ASSERT_FALSE(config.empty());
    Run(config.c_str());

    // Walk forward, fire, aim down the sight while strafing right, jump, tap crouch.
    InputScript script;
    script.At(0, 0, "type 1 stick 0 0");
    script.At(100, 0, "stick 0 1");
    script.Hold(200, 0, 0x0400);
    script.Hold(300, 0, 0);
    script.At(400, 0, "stick 1 0");
    script.Hold(400, 0, 0x2000);
    script.Hold(500, 0, 0);
    script.At(500, 0, "stick 0 0");
    script.Hold(600, 0, 0x0800);
    script.Hold(660, 0, 0);
    script.Hold(700, 0, 0x4000);
    script.Hold(760, 0, 0);
    script.Load();
    const std::vector<usercmd_s> cmds = Play(900);

    auto any = [&](auto predicate)
    {
        for (const usercmd_s& c : cmds)
            if (predicate(c))
                return true;
        return false;
    };
    EXPECT_TRUE(any([](const usercmd_s& c) { return c.forwardmove == 127; }));
    EXPECT_TRUE(any([](const usercmd_s& c) { return c.rightmove == 127; }));
    EXPECT_TRUE(any([](const usercmd_s& c) { return (c.buttons & 0x1) != 0; }));
    EXPECT_TRUE(any([](const usercmd_s& c) { return (c.buttons & 0x800) != 0; }));
    EXPECT_TRUE(any([](const usercmd_s& c) { return (c.buttons & 0x400) != 0; }));
    EXPECT_TRUE(any([](const usercmd_s& c) { return (c.buttons & 0x200) != 0; })); // the tap crouched
    EXPECT_EQ(cmds.back().buttons & (0x1 | 0x800 | 0x400), 0);
    EXPECT_EQ(client_.stance, CL_STANCE_CROUCH);

    // The commands as the packet writer sends them (each a delta on the one before) and as the server
    // reads them.
    unsigned char buffer[8192];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    constexpr int KEY = 0x5a17;
    usercmd_s base{};
    for (const usercmd_s& c : cmds)
    {
        MSG_WriteDeltaUsercmdKey(&msg, KEY, &base, &c);
        base = c;
    }
    ASSERT_FALSE(msg.overflowed);
    MSG_BeginReading(&msg);
    base = {};
    std::vector<usercmd_s> read;
    for (size_t i = 0; i < cmds.size(); ++i)
    {
        usercmd_s c{};
        MSG_ReadDeltaUsercmdKey(&msg, KEY, &base, &c);
        read.push_back(c);
        base = c;
    }
    EXPECT_EQ(Describe(read), Describe(cmds));
    for (size_t i = 0; i < cmds.size(); ++i)
    {
        EXPECT_EQ(read[i].serverTime, cmds[i].serverTime) << i;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(read[i].angles[a], cmds[i].angles[a]) << i;
    }

    const std::string golden =
        ReadFile(std::string(BRANDVELL_CLIENT_GOLDEN_DIR) + "/input_stream_commands.txt");
    EXPECT_EQ(Describe(cmds), golden);
}
} // namespace
