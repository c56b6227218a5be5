// The render thread and the remote screen update, with the real thread: nested opens and closes, the pop
// that closes them all, nothing while a game runs, and the hand-over of the renderer's ownership.
#include "client/client.h"
#include "core/dvar_fixture.h"
#include "core/threads.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"

#include <gtest/gtest.h>

namespace
{
class RRemoteTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_InitRenderThread();
        // As a registration leaves it: started, the main thread's ownership given up.
        r_glob.haveThreadOwnership = true;
        r_glob.startedRenderThread = true;
        R_ReleaseThreadOwnership();
    }

    void TearDown() override
    {
        clientUIActives[0].connectionState = CA_DISCONNECTED;
        DvarTest::TearDown();
    }

    // The render thread is slower to start than the main thread is to ask: it gets a second of OS time.
    static bool WaitUntilRendering()
    {
        for (int i = 0; i < 1000 && !R_IsInRemoteScreenUpdate(); ++i)
            Sys_Sleep(1);
        return R_IsInRemoteScreenUpdate() != 0;
    }
};

TEST_F(RRemoteTest, OnlyTheOutermostOpenAndCloseHandTheScreenOver)
{
    R_BeginRemoteScreenUpdate();
    ASSERT_TRUE(WaitUntilRendering());
    R_BeginRemoteScreenUpdate();
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 3);
    R_EndRemoteScreenUpdate();
    R_EndRemoteScreenUpdate();
    // Two closes of three: the render thread still draws.
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 1);
    EXPECT_TRUE(R_IsInRemoteScreenUpdate());
    R_EndRemoteScreenUpdate();
    // The last close waited for the render thread to let go.
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 0);
    EXPECT_FALSE(R_IsInRemoteScreenUpdate());
    EXPECT_EQ(r_glob.screenUpdateNotify.load(), 0);
    // A close at nesting 0 does nothing.
    R_EndRemoteScreenUpdate();
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 0);
}

TEST_F(RRemoteTest, ThePopClosesEveryLevelAndSaysHowManyItFound)
{
    R_PushRemoteScreenUpdate(2);
    ASSERT_TRUE(WaitUntilRendering());
    EXPECT_EQ(R_PopRemoteScreenUpdate(), 2);
    EXPECT_FALSE(R_IsInRemoteScreenUpdate());
    EXPECT_EQ(R_PopRemoteScreenUpdate(), 0);
}

TEST_F(RRemoteTest, NothingOpensWhileAGameRunsOnTheFirstClient)
{
    clientUIActives[0].connectionState = CA_ACTIVE;
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 0);
    R_EndRemoteScreenUpdate();
    EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 0);
}

TEST_F(RRemoteTest, TheMainThreadTakesTheRendererBackBetweenTwoFrames)
{
    EXPECT_FALSE(r_glob.haveThreadOwnership.load());
    R_SyncRenderThread();
    EXPECT_TRUE(r_glob.haveThreadOwnership.load());
    // Owning it already, a second sync does nothing; giving it up lets the render thread run on.
    R_SyncRenderThread();
    R_ReleaseThreadOwnership();
    EXPECT_FALSE(r_glob.haveThreadOwnership.load());
    R_BeginRemoteScreenUpdate();
    ASSERT_TRUE(WaitUntilRendering());
    R_EndRemoteScreenUpdate();
    EXPECT_FALSE(R_IsInRemoteScreenUpdate());
}
} // namespace
