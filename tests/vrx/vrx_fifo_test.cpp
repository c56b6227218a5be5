// Flip pacing with retraces stepped by hand, the FIFO wait against a hung pipe on the virtual clock, and
// the hang diagnosis from scripted counters.
#include "tests/vrx/vrx_fixture.h"

#include "vrx/vrx_fifo.h"

#include <string>

namespace
{
using namespace vrxtest;

class VrxFifoTest : public VrxTest
{
  protected:
    uint8_t held = 0, released = 0;
    void SetUp() override
    {
        VrxTest::SetUp();
        vrxRingResetForTest();
        vrxFifoResetForTest();
    }
    void TearDown() override
    {
        GXSetDrawSyncCallback(nullptr);
        vrxFifoResetForTest();
        vrxRingResetForTest();
        VrxTest::TearDown();
    }
    // A frame-done fence whose next record holds the release address.
    void FinishFrame(uint32_t frame)
    {
        vrxBreakpointsB[0] = {&held, nullptr, nullptr, nullptr};
        vrxBreakpointsB[1] = {&released, nullptr, nullptr, nullptr};
        vrxDrawDoneCallback(&vrxBreakpointsB[0], reinterpret_cast<void*>(uintptr_t(frame)));
    }
};

TEST_F(VrxFifoTest, FrameLockZeroFlipsAtOnce)
{
    vrxSetFrameLock(VRXFL_NONE);
    FinishFrame(7);
    EXPECT_TRUE(vrxFifoComplete.load());
    EXPECT_EQ(vrxRenderedFrame.load(), 7u);
    EXPECT_EQ(vrxFramesFlipped.load(), 1u);
    EXPECT_EQ(vrxFrameBkpt.load(), &released);
    EXPECT_EQ(vrxBreakpointsB[1].addr, nullptr); // the draw-sync callback leaves the breakpoint alone
    EXPECT_FALSE(vrxFlipQueued.load());
}

TEST_F(VrxFifoTest, FrameLockTwoWaitsForTheBlanks)
{
    EXPECT_EQ(vrxSetFrameLock(VRXFL_TWO), VRXFL_TWO);
    vrxPostRetraceCallback(0);
    vrxPostRetraceCallback(0);
    vrxPostRetraceCallback(0); // blank 3: flip state idle
    vrxLastVBlank.store(3);
    FinishFrame(9);
    EXPECT_TRUE(vrxFlipQueued.load());
    EXPECT_EQ(vrxRenderedFrame.load(), 0u);
    vrxPostRetraceCallback(0); // one blank since the last flip
    EXPECT_TRUE(vrxFlipQueued.load());
    EXPECT_EQ(vrxFramesFlipped.load(), 0u) << "a queued frame is not flipped yet";
    uint32_t before = vrxFlipCycle.load();
    vrxPostRetraceCallback(0);
    EXPECT_FALSE(vrxFlipQueued.load());
    EXPECT_EQ(vrxRenderedFrame.load(), 9u);
    EXPECT_EQ(vrxFramesFlipped.load(), 1u);
    EXPECT_EQ(vrxLastVBlank.load(), 5u);
    EXPECT_EQ(vrxLastFlipCycle.load(), before);
}

TEST_F(VrxFifoTest, HungPipeTimesOutAfterOneSecondOfTheClock)
{
    OSHostSetVirtualClock(true);
    GXHostSetHang(true);
    OSTime start = OSGetTime();
    EXPECT_TRUE(vrxFastFifoWait());
    EXPECT_GE(OSGetTime() - start, VRX_FIFO_TIMEOUT_TICKS);
    EXPECT_TRUE(vrxFifoComplete.load());
    EXPECT_EQ(vrxTimeoutCount, 1);
    std::string report = vrxFifoReportForTest();
    EXPECT_NE(report.find("*** FIFO Timeout (1) at 0x"), std::string::npos) << report;
    EXPECT_NE(report.find("OverHi: 0, UnderLow: 1, ReadIdle: 0, CmdIdle: 0, BrkPt: 0\n"), std::string::npos)
        << report;
    GXHostSetHang(false);
    // Complete already: no wait, no report.
    EXPECT_FALSE(vrxFastFifoWait());
    EXPECT_EQ(vrxTimeoutCount, 1);
}

TEST_F(VrxFifoTest, WaitServicesAFenceWhoseInterruptWasMissed)
{
    vrxBreakpointsB[0] = {&held, vrxDrawDoneCallback, nullptr, nullptr};
    vrxBreakpointsB[1] = {&released, nullptr, nullptr, nullptr};
    vrxSetFrameLock(VRXFL_TWO);
    // The GPU stopped at a breakpoint after token 0xDE00 with interrupts off: the callback never ran.
    BOOL level = OSDisableInterrupts();
    VGX::vrxSetDrawSync(0xDE00);
    GXEnableBreakPt(WritePointer());
    GXFlush();
    OSRestoreInterrupts(level);
    EXPECT_FALSE(vrxFastFifoWait());
    EXPECT_EQ(vrxLastBreakpoint.load(), &vrxBreakpointsB[0]);
    EXPECT_TRUE(vrxFlipQueued.load());
    vrxFifoComplete.store(false);
    // Serviced once: a second wait does not call it again.
    vrxFlipQueued.store(false);
    vrxFifoComplete.store(true);
    EXPECT_FALSE(vrxFastFifoWait());
    EXPECT_FALSE(vrxFlipQueued.load());
    GXDisableBreakPt();
}

struct DiagCase
{
    GXHostXfRasMetric first, second;
    int readIdle, cmdIdle;
    const char* expected;
};

const DiagCase kDiagCases[] = {
    // counters: xfWaitIn (c1), xfWaitOut (c2), rasBusy (c3), clocks (c4)
    {{1, 1, 1, 1}, {2, 1, 1, 2}, 0, 0, "GP status 001010 --> GP hang due to XF stall bug\n"},
    {{1, 1, 1, 1}, {1, 2, 1, 2}, 0, 0, "GP status 000110 --> GP hang due to unterminated primitive\n"},
    {{1, 1, 1, 1}, {1, 1, 1, 2}, 0, 0, "GP status 001110 --> GP hang due to illegal instruction\n"},
    {{1, 1, 1, 1}, {1, 1, 2, 2}, 1, 1, "GP status 111111 --> GP not hung, waiting for input\n"},
    {{1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, "GP status 111100 --> I have no idea\n"},
};

TEST_F(VrxFifoTest, HangDiagnosisLines)
{
    for (const DiagCase& c : kDiagCases)
    {
        vrxFifoResetForTest();
        GXHostXfRasMetric reads[2] = {c.first, c.second};
        GXHostScriptXfRasMetric(reads);
        GXHostForceGPStatus(GX_HOST_STATUS_READ_IDLE, c.readIdle);
        GXHostForceGPStatus(GX_HOST_STATUS_CMD_IDLE, c.cmdIdle);
        vrxDiagHang();
        EXPECT_STREQ(vrxFifoReportForTest(), c.expected);
    }
}
} // namespace
