// The level scripts' platform, pointer, connection and command builtins.
#include "g_script_fixture.h"

#include "client/cl_input.h"
#include "core/cmd.h"
#include "game/g_local.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Lets platform, pointer, connection and command builtins read state owned by the test: the
// server's slot array and the client array are pointed at two fixture members, then restored. Run
// clears the script log and print history before each body, so results never mix. The command
// buffer isn't cleared by Run, so a test that loads several command bodies calls Cbuf_Init between
// them.
class GScrPlatformTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Cbuf_Init();
        // The slot has no initializer of its own, so without this its state, address type and
        // counters would hold indeterminate bytes.
        std::memset(static_cast<void*>(&slot_), 0, sizeof(slot_));
        savedSlots_ = svs.clients;
        svs.clients = &slot_;
        savedClients_ = clients;
        clients = &pointer_;
        pointer_ = {};
    }

    void TearDown() override
    {
        // The saved pointers go back before the base teardown, because the fixture object that
        // holds both replacements is destroyed after each test.
        svs.clients = savedSlots_;
        clients = savedClients_;
        GameScriptTest::TearDown();
    }

    // Reads the text still waiting in the first command buffer without executing it. The length
    // comes from cmdsize, not from a terminator, so an emptied buffer gives an empty string even
    // if old bytes remain.
    static std::string Queued()
    {
        const CmdText& text = cmd_textArray[0];
        return std::string(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
    }

    // One level of a function for each body; Run(i) runs the i-th on the player with an empty log.
    void Load(const std::vector<std::string>& bodies) { handles_ = LoadBodies(bodies); }

    std::vector<std::string> Run(size_t i)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(&g_entities[0], handles_[i]);
        return Scr_TestLog();
    }

    client_t slot_;
    client_t* savedSlots_ = nullptr;
    clientActive_t pointer_{};
    clientActive_t* savedClients_ = nullptr;
    std::vector<int> handles_;
};

TEST_F(GScrPlatformTest, ThePlatformAnswersAreThoseOfThisConsole)
{
    Load({"    record(using_xenon(), using_ps3(), using_pc(), using_wii(), really_using_wii(), "
          "is_development_build(), is_online(), hascollectible(1));\n"});
    EXPECT_EQ(Run(0), std::vector<std::string>{"0 0 0 1 1 0 1 0"});
}

TEST_F(GScrPlatformTest, TheAILimitTakesZeroToThirtyTwo)
{
    Load(
        {"    setailimit(32);\n", "    setailimit(33);\n", "    setailimit(-1);\n", "    resetailimit();\n"});
    Run(0);
    EXPECT_EQ(level.script_ai_limit, 32);
    // 33 and -1 lie just outside the two ends. The limit must still be the 32 set by the first
    // body, which shows that a refused call writes nothing; body 0 therefore has to run first.
    for (size_t i : {1u, 2u})
    {
        Run(i);
        EXPECT_EQ(RuntimeErrors(),
                  std::vector<std::string>{"SetAILimit must take a value between 0 and 32 inclusive."});
        EXPECT_EQ(level.script_ai_limit, 32);
    }
    Run(3);
    EXPECT_EQ(level.script_ai_limit, 0);
}

TEST_F(GScrPlatformTest, ThePointerIsReadInScreenUnitsAndTheConnectionFromTheServerSlot)
{
    pointer_.wiimoteAimX = 1.0f;
    pointer_.wiimoteAimY = -1.0f;
    pointer_.wiimoteAimYaw = 12.5f;
    pointer_.wiimoteAimPitch = -3.0f;
    g_entities[0].client = &client_;
    g_entities[0].s.clientNum = 0;
    Load({"    record(getwiimotex(), getwiimotey(), getwiimoteyaw(), getwiimotepitch());\n",
          "    record(getnumexpectedplayers(), getnumconnectedplayers(), numremoteclients(), "
          "self getplayerconnectionstate());\n"});
    // Both axes change sign and are scaled to half of a 640 by 480 screen: an aim of 1 becomes
    // -320 and an aim of -1 becomes 240. Yaw and pitch pass through unchanged.
    EXPECT_EQ(Run(0), std::vector<std::string>{"-320 240 12.5 -3"});

    slot_.header.state = CS_CONNECTED;
    slot_.header.clientReportedState = CA_LOADING;
    slot_.header.netchan.remoteAddress.type = NA_LOOPBACK;
    // The columns are expected, connected and remote players, then the reported state. A slot that
    // is only CS_CONNECTED counts as expected but not yet as connected, and a loopback address is
    // not remote.
    EXPECT_EQ(Run(1), std::vector<std::string>{"1 0 0 loading"});
    slot_.header.state = CS_ACTIVE;
    slot_.header.clientReportedState = CA_ACTIVE;
    EXPECT_EQ(Run(1), std::vector<std::string>{"1 1 0 active"});
    // The slot state is set back while the client still reports active. The count drops to 0 but
    // the text stays "active", so the two answers come from different fields.
    slot_.header.state = CS_CONNECTED;
    slot_.header.netchan.remoteAddress.type = NA_IP;
    EXPECT_EQ(Run(1), std::vector<std::string>{"1 0 1 active"});
}

TEST_F(GScrPlatformTest, CommandsAreQueuedOnlyForAOneWordName)
{
    // Of the three ban calls only the one with exactly one argument queues a command. In the last
    // body a semicolon would start a second command, a space would add an argument and an empty
    // name would leave none, so nothing may be queued.
    Load({"    ban(3);\n    ban();\n    ban(1, 2);\n",
          "    loadfastfile(\"mp_level\");\n    unloadfastfile(\"mp_level\");\n",
          "    loadfastfile(\"x;quit\");\n    loadfastfile(\"a b\");\n    loadfastfile(\"\");\n"});
    Run(0);
    EXPECT_EQ(Queued(), "banClient 3\n");
    Cbuf_Init();
    Run(1);
    EXPECT_EQ(Queued(), "loadfastfile mp_level\nunloadfastfile mp_level\n");
    Cbuf_Init();
    Run(2);
    EXPECT_EQ(Queued(), "");
}

TEST_F(GScrPlatformTest, ConnectionStateIsAskedOfPlayersOnly)
{
    Spawn("script_origin", "spot");
    Load({"    getent(\"spot\", \"targetname\") getplayerconnectionstate();\n"});
    Run(0);
    // The receiver is a script_origin without a client, and the error text is just the builtin's
    // name.
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"GetPlayerConnectionState"});
}
} // namespace
