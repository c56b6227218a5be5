// The save handshake across the server thread and the main thread: the main thread is held while the
// server thread writes what the main thread owns, and released at the end of the save or by an error.
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/test_support.h"

#include <atomic>

namespace
{
class SvSaveHandshakeTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        PMem_Init();
        Sys_ResetThreadsForTest();
        Sys_InitMainThread();
        OSHostSetVirtualClock(true);
        sv.requestSaveGame = 0;
        sv.savingGame = 0;
        s_clientPart = 0;
        s_done = false;
        s_error.clear();
    }
    void TearDown() override
    {
        Sys_Sleep(1);
        OSHostResetForTest();
        Sys_ResetThreadsForTest();
        OSHostSetVirtualClock(false);
        sv.requestSaveGame = 0;
        sv.savingGame = 0;
        EngineTest::TearDown();
    }

    // The main loop's frame start, until the server thread has finished.
    static void RunMainFrames()
    {
        for (int i = 0; i < 1000 && !s_done; ++i)
        {
            SV_WaitSaveGame();
            Sys_Sleep(1);
        }
    }

  public:
    // Written by the server thread while the main thread is held, read by the main thread afterwards.
    static int s_clientPart;
    static std::atomic<bool> s_done;
    static std::string s_error;
};

int SvSaveHandshakeTest::s_clientPart;
std::atomic<bool> SvSaveHandshakeTest::s_done;
std::string SvSaveHandshakeTest::s_error;

struct EndSaveGuard
{
    ~EndSaveGuard() { SV_EndSaveGame(); }
};

void WriteClientPart(unsigned int)
{
    SV_BeginSaveGame();
    {
        EndSaveGuard end;
        // The main thread must be held here: it does not touch what the save writes.
        if (!sv.savingGame)
            SvSaveHandshakeTest::s_error = "the main thread was not held";
        for (int i = 0; i < 5; ++i)
        {
            SvSaveHandshakeTest::s_clientPart += 7;
            Sys_Sleep(1);
        }
    }
    SvSaveHandshakeTest::s_done = true;
}

void FailWhileHoldingTheMainThread(unsigned int)
{
    const CaughtComError caught = CatchComError(
        []
        {
            SV_BeginSaveGame();
            SvSaveHandshakeTest::s_clientPart = 1;
            Com_Error(ERR_DROP, "the save failed");
        });
    if (!caught.raised)
        SvSaveHandshakeTest::s_error = "no error";
    SvSaveHandshakeTest::s_done = true;
}

TEST_F(SvSaveHandshakeTest, TheMainThreadIsHeldWhileTheServerThreadWritesItsPart)
{
    Sys_CreateThread(WriteClientPart, THREAD_CONTEXT_SERVER);
    RunMainFrames();
    ASSERT_TRUE(s_done);
    EXPECT_EQ(s_error, "");
    EXPECT_EQ(s_clientPart, 35);
    EXPECT_EQ(sv.requestSaveGame, 0);
    EXPECT_EQ(sv.savingGame, 0);
}

TEST_F(SvSaveHandshakeTest, AnErrorDuringTheSaveReleasesTheMainThread)
{
    Sys_CreateThread(FailWhileHoldingTheMainThread, THREAD_CONTEXT_SERVER);
    RunMainFrames();
    ASSERT_TRUE(s_done);
    EXPECT_EQ(s_error, "");
    EXPECT_EQ(s_clientPart, 1);
    EXPECT_EQ(sv.savingGame, 0);
}
} // namespace
