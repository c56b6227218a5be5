// The frame flip over several frames: the fence banks and their tokens, the GPU let on one frame behind the
// CPU, the FIFO's use across its end, the frame's figures, and a hung pipe rebuilt after the watchdog; the
// frames flipped and the watchdog's time-outs counted on the way.
#include "tests/render_back/rb_pipe_fixture.h"

#include "core/telemetry.h"
#include "render_back/rb_perf.h"

#include <vector>

namespace
{
using namespace rbtest;

struct BankState
{
    vrxBreakpoint* render;
    vrxBreakpoint* build;
    uint16_t tokenBase;
};

class FlipTest : public PipeTest
{
  protected:
    void SetUp() override
    {
        PipeTest::SetUp();
        Blackbox_ResetForTest();
        R_InitWii();
        LogTokens();
    }

    static BankState Banks() { return {vrxRenderBreakpoint, vrxBuildBreakpoint, vrxCurBreakpoint}; }

    // A frame's commands: no-operation bytes pushed to the GPU (which holds them behind the fence it waits
    // at), then the flip.
    static void Frame(uint32_t bytes)
    {
        std::vector<uint8_t> nops(bytes, 0);
        GXHostWriteFifo(nops.data(), nops.size());
        GXFlush();
        R_Flip();
    }

    // Draw-sync tokens in the order the GPU's commands carried them.
    static std::vector<uint16_t> TokensInFifo()
    {
        std::vector<uint16_t> out;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_BP && c.address == 0x48)
                out.push_back(uint16_t(c.value));
        return out;
    }
};

void ExpectBanks(const BankState& got, const BankState& want, const char* when)
{
    EXPECT_EQ(got.render, want.render) << when;
    EXPECT_EQ(got.build, want.build) << when;
    EXPECT_EQ(got.tokenBase, want.tokenBase) << when;
}

TEST_F(FlipTest, BanksAlternateAndTheGpuPassesEachFenceInOrderOneFrameBehind)
{
    const BankState afterOdd{vrxBreakpointsB, vrxBreakpointsA, VRX_FENCE_BANK_A};
    const BankState afterEven{vrxBreakpointsA, vrxBreakpointsB, VRX_FENCE_BANK_B};
    const uint32_t hashesBefore = GXHostFrameHashCount();

    Frame(256);
    ExpectBanks(Banks(), afterOdd, "frame 1");
    // The first frame's fences went into bank B; the GPU was let on to its frame-done fence only now.
    EXPECT_EQ(vrxBreakpointsB[2].addr, nullptr);
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(vrxFifoComplete.load());

    Frame(256);
    ExpectBanks(Banks(), afterEven, "frame 2");
    // Frame 2 waited for frame 1's end and its flip at the retrace, which let the GPU past the end fence.
    EXPECT_EQ(tokens, (std::vector<uint16_t>{0xDE00, 0xDE01}));
    EXPECT_EQ(vrxBreakpointsA[2].addr, nullptr);

    Frame(256);
    ExpectBanks(Banks(), afterOdd, "frame 3");
    GXDrawDone();
    // Frame 3's frame-done fence is passed once it is armed; its end waits for the next flip.
    EXPECT_EQ(tokens, (std::vector<uint16_t>{0xDE00, 0xDE01, 0xDF00, 0xDF01, 0xDE00}));
    EXPECT_EQ(TokensInFifo(), tokens);
    // The GPU waits just past frame 3's frame-done fence, its end fence kept for the retrace's flip.
    EXPECT_EQ(ReadPointer(), vrxBreakpointsB[0].addr);
    EXPECT_NE(vrxFrameBkpt.load(), nullptr);
    EXPECT_EQ(vrxBreakpointsB[1].addr, nullptr);
    EXPECT_TRUE(vrxFlipQueued.load());
    EXPECT_FALSE(vrxFifoTimedOut.load());
    EXPECT_TRUE(reports.empty());
    // Frames 1 and 2 have reached the display buffer.
    EXPECT_EQ(GXHostFrameHashCount() - hashesBefore, 2u);
    EXPECT_EQ(vrxFramesFlipped.load(), 2u);
}

TEST_F(FlipTest, FifoUseOfAFrameCountsAcrossTheFifosEnd)
{
    // Each frame writes the same bytes, 0.4 of the FIFO: the third frame's come round its end.
    constexpr uint32_t FRAME_BYTES = 400 * 1024;
    Frame(FRAME_BYTES);
    EXPECT_EQ(vrxPerfInfo.FifoBytesUsed, 0u); // no start point before the first flip
    auto* afterFirst = static_cast<uint8_t*>(vrxPerfInfo.FifoBreakpoint);
    Frame(FRAME_BYTES);
    const uint32_t used = vrxPerfInfo.FifoBytesUsed;
    EXPECT_EQ(vrxSyncPerfInfo.FifoBytesUsed, used);
    auto* afterSecond = static_cast<uint8_t*>(vrxPerfInfo.FifoBreakpoint);
    EXPECT_EQ(uint32_t(afterSecond - afterFirst), used);
    EXPECT_EQ(vrxPerfInfo.LastFifoBreakpoint, afterFirst);
    EXPECT_GT(used, FRAME_BYTES);

    Frame(FRAME_BYTES);
    auto* afterThird = static_cast<uint8_t*>(vrxPerfInfo.FifoBreakpoint);
    ASSERT_LT(afterThird, afterSecond); // wrapped
    EXPECT_EQ(vrxPerfInfo.FifoBytesUsed, used);
    EXPECT_EQ(vrxPerfInfo.MaxFifoBytesUsed, used);
    EXPECT_EQ(highWaterMark[49].value, used);
    EXPECT_FALSE(vrxFifoTimedOut.load());
}

TEST_F(FlipTest, FrameFiguresMoveToTheSyncedRecordAndStartAgain)
{
    vrxRenderWorkAlocBytes = 4000;
    vrxPerfInfo.SkinVertsCycles = 121500; // 2 ms
    vrxPerfInfo.SkinVerts = 77;
    vrxPerfInfo.NumSections = 5;
    vrxPerfInfo.TotalPolys = 900;
    vrxSyncPerfInfo.TotalPolys = 300; // the frame before's
    Frame(64);
    EXPECT_EQ(R_WiiGetSkinVertsMS(), 2.0f);
    EXPECT_EQ(vrxSyncPerfInfo.RenderWorkBytesUsed, 4000u);
    EXPECT_EQ(vrxSyncPerfInfo.SkinVerts, 77);
    EXPECT_EQ(vrxRenderWorkAlocBytes, 0u);
    EXPECT_EQ(vrxPerfInfo.MaxRenderWorkBytesUsed, 4000u);
    EXPECT_EQ(vrxPerfInfo.TotalPolys, 0u);
    EXPECT_EQ(vrxPerfInfo.NumSections, 0u);
    EXPECT_EQ(vrxPerfInfo.SkinVerts, 0);
    EXPECT_EQ(vrxPerfInfo.SkinVertsCycles, 0u);
    EXPECT_EQ(highWaterMark[50].value, 4000u);
    EXPECT_EQ(highWaterMark[51].value, 300u);
    EXPECT_EQ(highWaterMark[52].value, 5u);
    EXPECT_EQ(highWaterMark[53].value, 77u);
    // The processor's time runs from one flip's wait to the next frame's copy.
    OSSleepTicks(60750 * 3);
    Frame(64);
    EXPECT_GE(R_WiiGetCpuMS(), 3.0f);
    EXPECT_EQ(R_WiiGetCpuMS(), vrxSyncPerfInfo.CPUMS);
}

TEST_F(FlipTest, HungPipeIsReportedRebuiltAndTheNextFrameRendersBankA)
{
    Frame(64);
    GXHostSetHang(true);
    const OSTime start = OSGetTime();
    Frame(64); // waits for frame 1, which the hung GPU never finishes
    EXPECT_GE(OSGetTime() - start, VRX_FIFO_TIMEOUT_TICKS);
    EXPECT_EQ(vrxTimeoutCount, 1);
    EXPECT_EQ(vrxFramesFlipped.load(), 0u) << "the frame the GPU never finished is not flipped";
    EXPECT_EQ(reports,
              (std::vector<std::string>{"FIFO Timeout\n", "GP: hi: 0, low: 1, read: 0, cmd: 0, bp: 0\n"}));
    EXPECT_FALSE(vrxFifoTimedOut.load());
    EXPECT_FALSE(GXHostIsFaulted());
    ExpectBanks(Banks(), {vrxBreakpointsA, vrxBreakpointsB, VRX_FENCE_BANK_B}, "after the rebuild");
    EXPECT_TRUE(vrxFifoComplete.load());
    ASSERT_NE(VIHostConfiguredMode(), nullptr);

    // The dropped frame's fences never fire; the next frame's do.
    tokens.clear();
    reports.clear();
    Frame(64);
    GXDrawDone();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(vrxFifoTimedOut.load());
    EXPECT_EQ(tokens, std::vector<uint16_t>{0xDE00});
    Frame(64);
    GXDrawDone();
    EXPECT_EQ(tokens, (std::vector<uint16_t>{0xDE00, 0xDE01, 0xDF00}));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(vrxFramesFlipped.load(), 1u) << "the first frame on the rebuilt pipe";
    EXPECT_EQ(vrxTimeoutCount, 1);
}
} // namespace
