// The render-work ring, ring tokens and fences on the pipe in immediate progress: placements against the
// free position, the token a draw leaves, and the interrupt that services a fence.
#include "tests/vrx/vrx_fixture.h"

#include "support/test_support.h"
#include "vrx/vrx_ring.h"


namespace
{
using namespace vrxtest;

class VrxRingTest : public VrxRingWorkTest
{
  protected:
    static constexpr uint32_t RING = 4096;
    void SetUp() override
    {
        SetUpRingWork(RING);
    }
    void TearDown() override
    {
        GXSetDrawSyncCallback(nullptr);
        VrxRingWorkTest::TearDown();
    }
    static uint8_t* At(uint32_t off) { return vrxRenderWork + off; }
};

TEST_F(VrxRingTest, FreshRingGivesItsWholeSizeToTheFirstRequest)
{
    EXPECT_EQ(vrxRenderAlloc(RING, 32), At(0));
    EXPECT_EQ(vrxRenderWorkPos, At(RING));
    EXPECT_TRUE(vrxRenderAllocFlag);
    EXPECT_EQ(vrxRenderWorkAlocBytes, RING);
}

TEST_F(VrxRingTest, RequestThatMissesTheEndGoesToTheStartBelowTheFreePosition)
{
    vrxRenderWorkPos = At(3000);
    vrxRenderWorkFree.store(At(2000));
    EXPECT_EQ(vrxRenderAlloc(1500, 32), At(0));
    EXPECT_EQ(vrxRenderWorkPos, At(1500));
}

TEST_F(VrxRingTest, RequestEqualToTheGapIsRefused)
{
    VGX::vrxSetDrawSync(0x8000); // the GPU's last token frees nothing
    GXFlush();
    vrxRenderWorkPos = At(1024);
    vrxRenderWorkFree.store(At(2048));
    EXPECT_COM_ERROR(ERR_FATAL, "Render work allocation overflow. Reserved = 4096 Requested=1024 Free=1024.\n",
                     vrxRenderAlloc(1024, 32));
    vrxRenderWorkPos = At(1024);
    vrxRenderWorkFree.store(At(2048));
    EXPECT_EQ(vrxRenderAlloc(1023, 1), At(1024));
}

TEST_F(VrxRingTest, RingTokenPassedByTheGpuFreesTheRing)
{
    vrxRenderWorkPos = At(3000);
    vrxRenderWorkFree.store(At(1000));
    vrxRenderAllocFlag = true;
    vrxRenderAllocSetToken(); // token 0 records 3000; the GPU passes it at once
    EXPECT_FALSE(vrxRenderAllocFlag);
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x47, 0).b);
    vrxRenderWorkPos = At(3500);
    EXPECT_EQ(vrxRenderAlloc(2000, 32), At(0));
    EXPECT_EQ(vrxRenderWorkFree.load(), At(3000));
}

TEST_F(VrxRingTest, NoStallRestoresItsPositionAndAlignmentWhenFull)
{
    vrxRenderWorkPos = At(100);
    vrxRenderWorkFree.store(At(600));
    vrxRenderWorkAlloc[0] = At(600);
    EXPECT_EQ(vrxRenderAllocNoStall(500, 64), nullptr);
    EXPECT_EQ(vrxRenderWorkPos, At(100));
    EXPECT_EQ(vrxRenderAllocNoStall(400, 64), At(128));
    EXPECT_EQ(vrxRenderWorkPos, At(528));
}

// Work written since a reset is unread until the pipe passes a token written after it: the token it last
// passed before the reset frees nothing of the new work.
TEST_F(VrxRingTest, AfterAResetAWrappingRequestWaitsForTheUnreadWork)
{
    vrxRenderWorkPos = At(1000);
    vrxRenderAllocFlag = true;
    vrxRenderAllocSetToken(); // token 0 records 1000; the GPU passes it at once
    GXFlush();
    vrxResetRenderAlloc();
    EXPECT_EQ(vrxRenderAlloc(3500, 32), At(0));
    EXPECT_COM_ERROR(ERR_FATAL, "Render work allocation overflow. Reserved = 4096 Requested=800 Free=576.\n",
                     vrxRenderAlloc(800, 32));
    EXPECT_EQ(vrxRenderWorkPos, At(3500));
    EXPECT_EQ(vrxRenderWorkFree.load(), At(0));
}

// A placement for each allocator on a ring whose unread work is [free, write), going round the end when
// write < free; a refusal is null from the no-stall allocator and the overflow from the other.
struct RingCase
{
    const char* what;
    bool noStall;
    uint32_t write, free;
    uint32_t bytes, align;
    int64_t place; // -1: refused
};

TEST_F(VrxRingTest, RequestsArePlacedOnlyOverReadWork)
{
    const RingCase cases[] = {
        {"no-stall, wrapped to the start under fresh work", true, 3500, 0, 800, 32, -1},
        {"no-stall, wrapped to the start below the free position", true, 3500, 1000, 800, 32, 0},
        {"no-stall, wrapped over unread work at the start", true, 2900, 3000, 1500, 32, -1},
        {"no-stall, in the gap before the free position", true, 100, 3000, 2000, 32, 128},
        {"stalling, aligned past the free position", false, 2990, 3000, 8, 128, -1},
        {"stalling, in the gap before the free position", false, 2900, 3000, 64, 32, 2912},
        {"stalling, wrapped to the start below the free position", false, 3500, 1000, 800, 32, 0},
    };
    for (const RingCase& c : cases)
    {
        VGX::vrxSetDrawSync(0x8000); // the GPU's last token frees nothing
        GXFlush();
        vrxRenderWorkPos = At(c.write);
        vrxRenderWorkFree.store(At(c.free));
        void* got = nullptr;
        const CaughtComError e = CatchComError(
            [&] {
                got = c.noStall ? vrxRenderAllocNoStall(c.bytes, c.align) : vrxRenderAlloc(c.bytes, c.align);
            });
        if (c.place < 0)
        {
            EXPECT_EQ(got, nullptr) << c.what;
            EXPECT_EQ(e.raised, !c.noStall) << c.what;
            EXPECT_EQ(vrxRenderWorkPos, At(c.write)) << c.what;
        }
        else
        {
            EXPECT_FALSE(e.raised) << c.what;
            EXPECT_EQ(got, At(uint32_t(c.place))) << c.what;
            EXPECT_EQ(vrxRenderWorkPos, At(uint32_t(c.place) + c.bytes)) << c.what;
        }
    }
}

TEST_F(VrxRingTest, TokenAfter16383IsZero)
{
    vrxRenderWorkNextToken = VRX_RING_TOKENS - 1;
    vrxRenderAllocFlag = true;
    vrxRenderAllocSetToken();
    EXPECT_EQ(vrxRenderWorkNextToken, 0);
    vrxRenderAllocSetToken(); // nothing allocated since: no token
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x47, 0x3FFF).b);
}

struct Serviced
{
    vrxBreakpoint* record;
    void* user;
};
std::vector<Serviced> g_serviced;
void NoteFence(vrxBreakpoint* record, void* user)
{
    g_serviced.push_back({record, user});
}

TEST_F(VrxRingTest, FenceTokensServiceTheirRecordAndOthersAreIgnored)
{
    g_serviced.clear();
    int user = 0;
    vrxBreakpointsB[5] = {reinterpret_cast<void*>(1), NoteFence, &user, At(2048)};
    vrxBreakpointsB[6] = {nullptr, nullptr, nullptr, nullptr};
    vrxRenderWorkFree.store(At(0));
    vrxDrawSyncCallback(0x1234);
    vrxDrawSyncCallback(0xAB00);
    EXPECT_TRUE(g_serviced.empty());
    EXPECT_EQ(vrxLastBreakpoint.load(), nullptr);
    vrxDrawSyncCallback(0xDE05);
    ASSERT_EQ(g_serviced.size(), 1u);
    EXPECT_EQ(g_serviced[0].record, &vrxBreakpointsB[5]);
    EXPECT_EQ(g_serviced[0].user, &user);
    EXPECT_EQ(vrxLastBreakpoint.load(), &vrxBreakpointsB[5]);
    EXPECT_EQ(vrxRenderWorkFree.load(), At(2048));
    // workpos 0 frees nothing.
    vrxBreakpointsA[0] = {reinterpret_cast<void*>(1), nullptr, nullptr, nullptr};
    vrxDrawSyncCallback(0xDF00);
    EXPECT_EQ(vrxRenderWorkFree.load(), At(2048));
    EXPECT_EQ(vrxLastBreakpoint.load(), &vrxBreakpointsA[0]);
}

TEST_F(VrxRingTest, FenceThroughThePipeRunsInTheInterrupt)
{
    g_serviced.clear();
    vrxPerfSetDrawSyncCallback(vrxDrawSyncCallback);
    vrxRenderWorkPos = At(512);
    vrxBreakpoint* rec = vrxAddBreakpoint(NoteFence, nullptr);
    EXPECT_EQ(rec, &vrxBreakpointsB[0]);
    EXPECT_EQ(rec->workpos, At(512));
    EXPECT_EQ(rec->addr, WritePointer());
    EXPECT_EQ(vrxCurBreakpoint, 0xDE01);
    GXFlush();
    ASSERT_EQ(g_serviced.size(), 1u);
    EXPECT_EQ(vrxRenderWorkFree.load(), At(512));
    EXPECT_EQ(GXHostGetState().drawSyncToken, 0xDE00);
}

TEST_F(VrxRingTest, The65thFenceOfAFrameIsFatal)
{
    for (int i = 0; i < VRX_BREAKPOINTS_PER_BANK - 1; ++i)
        vrxAddBreakpoint(nullptr, nullptr);
    EXPECT_COM_ERROR(ERR_FATAL, "Too many fences in one frame", vrxAddBreakpoint(nullptr, nullptr));
    vrxSwapBreakpointBanks();
    EXPECT_EQ(vrxCurBreakpoint, VRX_FENCE_BANK_A);
    EXPECT_EQ(vrxRenderBreakpoint, vrxBreakpointsB);
    EXPECT_EQ(vrxBreakpointsB[64].addr, nullptr);
    EXPECT_NE(vrxAddBreakpoint(nullptr, nullptr), nullptr);
}

TEST_F(VrxRingTest, BufferSizesCarveTheBlock)
{
    uint8_t* block = static_cast<uint8_t*>(vrxWorkBuffers);
    vrxRenderWorkPos = At(256);
    // An unchanged total keeps the block but resets the ring.
    vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, RING - 100, true);
    EXPECT_EQ(vrxWorkBuffers, block);
    EXPECT_EQ(allocs, 1);
    EXPECT_EQ(vrxRenderWorkPos, vrxRenderWork);
    // The FIFO's size is kept only until the FIFO exists; the block is carved again either way.
    vrxSetBufferSize(VRX_BUFFER_COMMAND_FIFO, 1000, true);
    EXPECT_EQ(vrxFifoSize, 1024u);
    int fifoStandIn;
    vrxFifo = &fifoStandIn;
    vrxRenderWorkPos = At(256);
    vrxSetBufferSize(VRX_BUFFER_COMMAND_FIFO, 5000, true);
    EXPECT_EQ(vrxFifoSize, 1024u);
    EXPECT_EQ(vrxRenderWorkPos, vrxRenderWork);
    vrxFifo = nullptr;
    // Scratch takes two areas after render work; a larger total reallocates.
    vrxSetBufferSize(VRX_BUFFER_LIST_WORK, 128, true);
    vrxSetBufferSize(VRX_BUFFER_SCRATCH_MESH, 256, true);
    EXPECT_EQ(vrxWorkBuffersUsed, 128u + RING + 512u);
    uint8_t* base = static_cast<uint8_t*>(vrxWorkBuffers);
    EXPECT_EQ(vrxListWork, base);
    EXPECT_EQ(vrxRenderWork, base + 128);
    EXPECT_EQ(vrxScratchMeshWorkA, base + 128 + RING);
    EXPECT_EQ(vrxScratchMeshWorkB, base + 128 + RING + 256);
    EXPECT_EQ(vrxScratchAllocSoft(200, 32), vrxScratchMeshWorkA);
    EXPECT_EQ(vrxScratchAllocSoft(100, 32), nullptr);
    // Without resizing, a total past the block is refused.
    EXPECT_COM_ERROR(ERR_FATAL, "Work buffers need 8832 bytes, the block holds 4736",
                     vrxSetBufferSize(VRX_BUFFER_VERTEX_PROCESSING, 4096, false));
    EXPECT_COM_ERROR(ERR_FATAL, "Invalid Enum sent to vrxSetBufferSize",
                     vrxSetBufferSize(vrxBufferType(7), 1, true));
}
} // namespace
