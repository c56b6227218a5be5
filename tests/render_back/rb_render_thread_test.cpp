// The render thread during a remote screen update, with the real thread and the client's screen update:
// it draws frames until the update closes and gives the main thread both acknowledgements, also when a
// frame it draws raises an error.
#include "client/client_fixture.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/threads.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render_back/rb_backend.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
std::atomic<int> s_renderThreadFrames;
std::atomic<bool> s_raiseInNextFrame;

void CountFrame()
{
    if (Sys_IsRenderThread())
        ++s_renderThreadFrames;
    if (Sys_IsRenderThread() && s_raiseInNextFrame.exchange(false))
        Com_Error(ERR_DROP, "a frame that fails on the render thread");
}

class RBRenderThreadTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        s_renderThreadFrames = 0;
        s_raiseInNextFrame = false;
        rb_beginFrameHookForTest = CountFrame;
        R_InitRenderThread();
        // As a registration leaves it: started, the main thread's ownership given up.
        r_glob.haveThreadOwnership = true;
        r_glob.startedRenderThread = true;
        R_ReleaseThreadOwnership();
    }

    void TearDown() override
    {
        rb_beginFrameHookForTest = nullptr;
        ClientFixture::TearDown();
    }

    // The render thread gets a second of OS time to reach its update loop and draw `frames` frames.
    static bool WaitForFrames(int frames)
    {
        for (int i = 0; i < 1000 && (!R_IsInRemoteScreenUpdate() || s_renderThreadFrames.load() < frames);
             ++i)
            Sys_Sleep(1);
        return R_IsInRemoteScreenUpdate() && s_renderThreadFrames.load() >= frames;
    }

    static void ExpectUpdateClosed()
    {
        EXPECT_EQ(r_glob.remoteScreenUpdateNesting.load(), 0);
        EXPECT_FALSE(r_glob.isRenderingRemoteUpdate.load());
        // Both acknowledgements were given and taken.
        EXPECT_EQ(r_glob.screenUpdateNotify.load(), 0);
    }
};

TEST_F(RBRenderThreadTest, TheUpdateDrawsFramesUntilItClosesAndAcknowledgesBothWays)
{
    R_BeginRemoteScreenUpdate();
    ASSERT_TRUE(WaitForFrames(2));
    R_EndRemoteScreenUpdate();
    ExpectUpdateClosed();
    // The thread drew nothing once the update closed.
    const int frames = s_renderThreadFrames.load();
    Sys_Sleep(20);
    EXPECT_EQ(s_renderThreadFrames.load(), frames);
}

// The error ends the drawing; the main thread, which takes the first acknowledgement when it closes the
// update, still gets the second, and the next update draws again.
TEST_F(RBRenderThreadTest, AnErrorInAFrameStillGivesTheMainThreadBothAcknowledgements)
{
    s_raiseInNextFrame = true;
    R_BeginRemoteScreenUpdate();
    for (int i = 0; i < 1000 && s_raiseInNextFrame.load(); ++i)
        Sys_Sleep(1);
    ASSERT_FALSE(s_raiseInNextFrame.load());
    EXPECT_STREQ(com_errorMessage, "a frame that fails on the render thread");
    R_EndRemoteScreenUpdate();
    ExpectUpdateClosed();

    com_errorEntered = 0;
    R_BeginRemoteScreenUpdate();
    ASSERT_TRUE(WaitForFrames(2));
    R_EndRemoteScreenUpdate();
    ExpectUpdateClosed();
}
} // namespace
