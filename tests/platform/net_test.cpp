// Network start-up on its own thread, its retry timing, the link watch, the safe shut-down and the
// online-service dvars.
#include "platform/net_startup.h"

#include "client/client.h"
#include "core/dvar_fixture.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "host/so/so.h"
#include "host/so/so_control.h"
#include "host/telemetry/telemetry_control.h"
#include "platform/gamer_profile.h"

namespace
{
// The start-up state, the link watch and the telemetry flags checked here are globals, so each
// test must begin from a full reset or it would see what the previous one left. The base fixture
// is set up first and torn down last, around these resets.
class NetTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        // Switched on before any test sleeps: the retry test alone sleeps through more than
        // fourteen seconds.
        OSHostSetVirtualClock(true);
        SOHostResetForTest();
        BB_HostResetForTest();
        Blackbox_ResetForTest();
        Net_ResetForTest();
    }
    void TearDown() override
    {
        OSHostResetForTest();
        SOHostResetForTest();
        Net_ResetForTest();
        DvarTest::TearDown();
    }
};

TEST_F(NetTest, TheFirstCallOnlyStartsTheThreadAndALaterOneLearnsTheAddress)
{
    EXPECT_FALSE(zqInit());
    EXPECT_FALSE(zqIsNetStartDone());
    // Still only requested: the start-up thread makes no progress until the test sleeps, which is
    // why every test sleeps one poll plus a 10 ms margin before asking again.
    EXPECT_EQ(AsyncSOStartupState, ASYNC_SO_REQUESTED);
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    EXPECT_EQ(AsyncSOStartupState, ASYNC_SO_DONE);
    EXPECT_TRUE(zqInit());
    EXPECT_TRUE(zqIsNetStartDone());
    // The address holds its first octet in the top byte: 0x7F is 127, then 0, 0 and 1.
    EXPECT_EQ(localIp, 0x7F000001u);
    EXPECT_STREQ(localIpString, "127.0.0.1");
    // Telemetry was started once the address was known (and, without a sink, failed once).
    EXPECT_TRUE(bbInitFailed);
}

TEST_F(NetTest, TelemetryThatBringsTheNetworkUpConnectsOnce)
{
    BB_HostRecord(true);
    Blackbox_Init();
    EXPECT_FALSE(bbInited);
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    // Network start-up also starts telemetry, as the first test shows, so this one call can reach
    // the connect by two routes. The count below must still be one.
    Blackbox_Init();
    EXPECT_TRUE(bbInited);
    int connects = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test, and each match adds 1.
    for (const std::string& line : BB_HostRecorded())
        connects += line.rfind("connect ", 0) == 0;
    EXPECT_EQ(connects, 1);
}

TEST_F(NetTest, AFailedStartIsRetriedOnlyAfterTenSecondsAndOnlyWhenAsked)
{
    SOHostSetStartupResult(SO_ENETDOWN);
    EXPECT_FALSE(zqInit());
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    EXPECT_EQ(AsyncSOStartupState, ASYNC_SO_FAILED);
    // The stored error is the translated code, not the raw SO_ENETDOWN.
    EXPECT_EQ(AsyncSOStartupLastError, NETGetStartupErrorCode(SO_ENETDOWN));
    EXPECT_EQ(SOHostStartupCount(), 1);
    SOHostSetStartupResult(0);
    // A little over nine seconds after the failure is still inside the ten-second wait, so the
    // next call is refused and leaves the failed state alone.
    Sys_Sleep(9000);
    EXPECT_FALSE(zqInit());
    EXPECT_EQ(AsyncSOStartupState, ASYNC_SO_FAILED);
    // Now about fourteen seconds have passed, yet the count stays at 1 until zqInit asks again.
    Sys_Sleep(5000);
    EXPECT_EQ(SOHostStartupCount(), 1) << "nothing asked for a retry";
    EXPECT_FALSE(zqInit());
    EXPECT_EQ(AsyncSOStartupState, ASYNC_SO_REQUESTED);
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    EXPECT_EQ(SOHostStartupCount(), 2);
    EXPECT_TRUE(zqInit());
}

TEST_F(NetTest, ALinkDownForTwentyPollsDisconnects)
{
    SOHostSetLinkBusyPolls(3); // the configuration is still busy at first
    zqInit();
    Sys_Sleep(2 * ASYNC_SO_POLL_MS + 10);
    EXPECT_TRUE(networkConnected);
    SOHostSetLinkUp(false);
    Sys_Sleep(19 * ASYNC_SO_POLL_MS);
    EXPECT_TRUE(networkConnected);
    // The link query sees the loss at once, while networkConnected holds on until twenty polls
    // have found the link down.
    EXPECT_FALSE(Wii_LinkStatus(true));
    // 19 + 2 = 21 polls, just past the limit.
    Sys_Sleep(2 * ASYNC_SO_POLL_MS);
    EXPECT_FALSE(networkConnected);
    SOHostSetLinkUp(true);
    EXPECT_TRUE(Wii_LinkStatus(false));
    // A single good poll is enough to reconnect and clear the down counter.
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    EXPECT_TRUE(networkConnected);
    EXPECT_EQ(timeSinceLinkDown, 0);
}

TEST_F(NetTest, SafeFinishCleansUpAStartedLibraryAndEndsIt)
{
    SafeSOFinish(); // nothing to do before the library is initialised
    zqInit();
    Sys_Sleep(ASYNC_SO_POLL_MS + 10);
    ASSERT_TRUE(zqInit());
    SafeSOFinish();
    EXPECT_FALSE(soInited);
    // Calling the library directly shows that it was really ended, not just that soInited was
    // cleared.
    EXPECT_EQ(SOFinish(), SO_EALREADY) << "the library is already down";
}

TEST_F(NetTest, OnlineStubsRegisterTheirDvarsAndReportTheSystemUi)
{
    EXPECT_FALSE(Live_IsSystemUiActive());
    Live_Init();
    EXPECT_TRUE(Dvar_GetBool("session_nonblocking"));
    EXPECT_EQ(Dvar_GetInt("cl_voicePacketLimit"), 100);
    EXPECT_EQ(Dvar_GetInt("sv_voicePacketLimit"), 20);
    EXPECT_STREQ(Dvar_FindVar("com_errorCode")->description, "Text to display Nintendo error codes");
    EXPECT_FALSE(Live_IsSystemUiActive());
    Run("set systemUiActive 1\n");
    EXPECT_TRUE(Live_IsSystemUiActive());
    Dvar_RegisterString("com_playerProfile", "bob", 0, "");
    EXPECT_STREQ(Live_GetLocalClientNameByControllerIndex(1), "bob");
}
TEST_F(NetTest, BothControllersSignInAtStartUpAndTheLastActiveOneSigningOutGoesBackToTheMenu)
{
    WII_InitSigninState();
    EXPECT_TRUE(gamerSettings[0].isProfileLoggedIn);
    EXPECT_TRUE(gamerSettings[1].isProfileLoggedIn);
    int signIns = 0;
    // The second bound keeps the index inside the record array even if the count is larger.
    for (int i = 0; i < cl_consoleRecordCount && i < CL_CONSOLE_RECORD_COUNT; ++i)
        signIns += strstr(cl_consoleRecords[i].text, "signed in locally") != nullptr;
    EXPECT_EQ(signIns, 2);

    CL_MapControllerIndexToLocalClient(0, 0);
    clientUIActives[0].active = true;
    char* key = nullptr;
    EXPECT_TRUE(Live_UserSignedOut(0, &key));
    // Stops the test here on null, before the key is compared as a string.
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "EXE_SIGNEDOUTOFSERVICE");
    EXPECT_FALSE(clientUIActives[0].active);
    // Cleared so that the last check can tell that the refused call left the key unset.
    key = nullptr;
    EXPECT_FALSE(Live_UserSignedOut(0, &key)) << "no active client is left to send back";
    EXPECT_EQ(key, nullptr);
}
} // namespace
