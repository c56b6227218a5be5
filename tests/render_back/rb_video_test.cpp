// Console video start-up with and without the loader's FIFO and display buffer, the display buffer's size
// by render mode, the retrace hook, and the pipe lent to the loader's simple drawing and taken back.
#include "tests/render_back/rb_pipe_fixture.h"

#include "host/loader/wii_simple_draw.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_vtx.h"

#include <cstring>

namespace
{
using namespace rbtest;

constexpr uint32_t XFB_640_BYTES = 614400;
constexpr uint32_t TEMP_FIFO_BYTES = 65536;

class VideoTest : public PipeTest
{
  protected:
    // The loader's own FIFO and display buffer, for the start-ups that adopt them.
    alignas(32) static inline uint8_t loaderFifo[WII_GX_FIFO_BYTES];
    alignas(32) static inline uint8_t loaderXfb[XFB_640_BYTES];

    static inline int preRetraces, platformRetraces;
    static void PreRetrace(uint32_t) { ++preRetraces; }
    static void PlatformRetrace(uint32_t) { ++platformRetraces; }

    void SetUp() override
    {
        PipeTest::SetUp();
        preRetraces = platformRetraces = 0;
    }

    static float XfFloat(uint32_t reg)
    {
        float f;
        memcpy(&f, &GXHostGetState().xf[reg - GX_HOST_XF_FIRST_REGISTER], 4);
        return f;
    }

    // What every start-up leaves, whoever owns the memory.
    void ExpectPipeUp(void* xfb)
    {
        EXPECT_EQ(Loader_ScreenStats().loadingRendererStops, 1);
        EXPECT_EQ(vrxFifoSize, WII_GX_FIFO_BYTES);
        EXPECT_EQ(vrxFifo, gSharedFifo);
        EXPECT_EQ(vrxXFB, xfb);
        EXPECT_EQ(VIHostNextFrameBuffer(), xfb);
        EXPECT_FALSE(VIHostIsBlack());
        // The retrace hook was in before the two waits, and the blanks count from 0.
        EXPECT_EQ(vrxVBlankCount.load(), 2u);
        EXPECT_EQ(VISetPostRetraceCallback(PostRetraceCallback), PostRetraceCallback);
        EXPECT_EQ(GXSetDrawSyncCallback(vrxDrawSyncCallback), vrxDrawSyncCallback);
        // Unsigned 8 and 16 bits, signed 8 and 16 bits, both ways, unscaled.
        const uint8_t quantTypes[4] = {VRX_QUANT_U8, VRX_QUANT_U16, VRX_QUANT_S8, VRX_QUANT_S16};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vrxGQRs[2 + i].Load.Type, quantTypes[i]);
            EXPECT_EQ(vrxGQRs[2 + i].Store.Type, quantTypes[i]);
            EXPECT_EQ(vrxGQRs[2 + i].Load.Scale, 0);
        }
        // The clear projection as the pipe holds it: orthographic, x 0..1 to −1..1, y 0..1 to 1..−1.
        const float clearProj[5] = {1, 2, -1, -2, 1};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ClearProj[i], clearProj[i]) << i;
        EXPECT_EQ(GXHostGetState().xf[0x26], 1u);
        EXPECT_EQ(XfFloat(0x1020), 2.0f);
        EXPECT_EQ(XfFloat(0x1021), -1.0f);
        EXPECT_EQ(XfFloat(0x1022), -2.0f);
        EXPECT_EQ(XfFloat(0x1023), 1.0f);
        EXPECT_EQ(XfFloat(0x1024), ClearProj[5]);
        EXPECT_EQ(XfFloat(0x1025), ClearProj[6]);
        EXPECT_LT(ClearProj[5], 0.0f);
        EXPECT_EQ(_vrxMTXIdentityInvZ[2][2], -1.0f);
        EXPECT_EQ(_vrxMTXClearIdentity[2][3], -16777214.0f);
        // The clear's matrix as the pipe holds it, depth offset included: a clear at depth 0 would leave
        // every later draw behind it.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
            {
                float f;
                memcpy(&f, &GXHostGetState().xfMemory[4 * VRX_CLEAR_MTX + 4 * r + c], 4);
                EXPECT_EQ(f, _vrxMTXClearIdentity[r][c]) << r << " " << c;
            }
        EXPECT_EQ(_vrxMTXIdentity[1][1], 1.0f);
        EXPECT_EQ(vrxRenderBreakpoint, vrxBreakpointsA);
        EXPECT_EQ(vrxBuildBreakpoint, vrxBreakpointsB);
        EXPECT_EQ(vrxCurBreakpoint, VRX_FENCE_BANK_B);
        EXPECT_TRUE(vrxFifoComplete.load());
        EXPECT_EQ(g_GraphicsInit, 1);
        // The GPU waits where start-up left the write pointer, whatever follows.
        void* armedAt = WritePointer();
        for (int i = 0; i < 64; ++i)
            GXWGPipeU8(0);
        GXFlush();
        GXDrawDone();
        EXPECT_EQ(ReadPointer(), armedAt);
    }
};

TEST_F(VideoTest, StartUpTakesFifoAndDisplayBufferWhenTheLoaderHasNone)
{
    RB_UsePipeReservesForTest(false);
    vrxVBlankCount.store(100);
    const uint32_t flips = VIHostGetFlipCount();
    R_InitWii();

    // The FIFO at the size set before it, then the FIFO object's temporary one, then the display buffer at
    // the render mode's size.
    ASSERT_EQ(allocations.size(), 3u);
    EXPECT_EQ(allocations[0].size, WII_GX_FIFO_BYTES);
    EXPECT_EQ(allocations[0].flags, WII_FIFO_ALLOC_FLAGS);
    EXPECT_EQ(allocations[1].size, TEMP_FIFO_BYTES);
    EXPECT_EQ(allocations[2].size, XFB_640_BYTES);
    EXPECT_EQ(allocations[2].flags, WII_XFB_ALLOC_FLAGS);
    for (const Allocation& a : allocations)
        EXPECT_EQ(a.align, 32u);
    EXPECT_EQ(gSharedFifo, allocations[0].block);
    EXPECT_EQ(gSharedXFB, allocations[2].block);
    EXPECT_EQ(gSharedXFBsize, int(XFB_640_BYTES));

    const auto* words = static_cast<const uint32_t*>(gSharedXFB);
    uint32_t white = 0;
    for (uint32_t i = 0; i < XFB_640_BYTES / 4; ++i)
        white += words[i] == WII_XFB_FILL;
    EXPECT_EQ(white, XFB_640_BYTES / 4);
    ASSERT_NE(VIHostConfiguredMode(), nullptr);
    EXPECT_EQ(VIHostConfiguredMode()->fbWidth, 640);
    EXPECT_EQ(VIHostGetFlipCount() - flips, 2u);
    ExpectPipeUp(gSharedXFB);
}

// The module's run has the blocks reserved with its static data; they serve as the base library's would.
TEST_F(VideoTest, StartUpTakesTheReservedBlocksWhenTheyAreThere)
{
    R_InitWii();
    ASSERT_EQ(allocations.size(), 1u); // the FIFO object's temporary FIFO
    EXPECT_TRUE(RB_IsPipeReserveForTest(gSharedFifo));
    EXPECT_TRUE(RB_IsPipeReserveForTest(gSharedXFB));
    EXPECT_EQ(gSharedXFBsize, int(XFB_640_BYTES));
    EXPECT_EQ(static_cast<const uint32_t*>(gSharedXFB)[XFB_640_BYTES / 4 - 1], WII_XFB_FILL);
    ExpectPipeUp(gSharedXFB);
}

TEST_F(VideoTest, StartUpAdoptsTheLoadersFifoAndDisplayBufferAsTheyAre)
{
    GXHostRegisterGpuRange(loaderXfb, sizeof(loaderXfb), "loader display buffer");
    memset(loaderXfb, 0x11, sizeof(loaderXfb));
    gSharedFifo = loaderFifo;
    gSharedXFB = loaderXfb;
    gSharedXFBsize = 12345;
    R_InitWii();

    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].size, TEMP_FIFO_BYTES);
    EXPECT_EQ(gSharedFifo, loaderFifo);
    EXPECT_EQ(gSharedXFBsize, 12345);
    uint32_t untouched = 0;
    for (uint8_t b : loaderXfb)
        untouched += b == 0x11;
    EXPECT_EQ(untouched, sizeof(loaderXfb));
    EXPECT_EQ(VIHostConfiguredMode(), nullptr);
    ExpectPipeUp(loaderXfb);
}

TEST_F(VideoTest, SecondStartUpKeepsThePublishedMemory)
{
    RB_UsePipeReservesForTest(false);
    R_InitWii();
    void* fifo = gSharedFifo;
    void* xfb = gSharedXFB;
    const size_t taken = allocations.size();
    R_InitWii();
    EXPECT_EQ(allocations.size(), taken);
    EXPECT_EQ(gSharedFifo, fifo);
    EXPECT_EQ(vrxXFB, xfb);
}

struct BufferSizeCase
{
    uint16_t fbWidth, xfbHeight;
    uint32_t bytes;
};

TEST_F(VideoTest, DisplayBufferHoldsTwoBytesAPixelOfAWidthRoundedToSixteen)
{
    const BufferSizeCase cases[] = {
        {640, 480, 614400},
        {650, 480, 656 * 480 * 2}, // 650 counts as 656
        {656, 480, 656 * 480 * 2},
        {1, 1, 32},
        {8, 1, 32},     // 16 × 2 bytes: already a multiple of 32
        {648, 1, 1312}, // 656 × 2 = 41 × 32
    };
    for (const BufferSizeCase& c : cases)
        EXPECT_EQ(vrxFrameBufferBytes(c.fbWidth, c.xfbHeight), c.bytes) << c.fbWidth << " × " << c.xfbHeight;

    vrxInitRenderModeObj();
    EXPECT_EQ(vrxFrameBufferSize, 614400u);
    EXPECT_EQ(vrxFrameBufWidth, 640u);
    EXPECT_EQ(vrxFrameBufHeight, 480u);
    EXPECT_EQ(vrxDisplayWidth, 640u);
    EXPECT_EQ(vrxDisplayHeight, 480u);
    ASSERT_NE(vrxRenderModeObj, WiiSimpleDraw::GetRenderMode()); // a copy, not the loader's record
    EXPECT_EQ(memcmp(vrxRenderModeObj, WiiSimpleDraw::GetRenderMode(), sizeof(GXRenderModeObj)), 0);
}

TEST_F(VideoTest, RetraceRunsTheLibrarysHandlerWhileItsOnAndThePlatformHookAlways)
{
    gWiiPostRetraceCallback = PlatformRetrace;
    PostRetraceCallback(7);
    EXPECT_EQ(vrxVBlankCount.load(), 1u);
    EXPECT_EQ(platformRetraces, 1);
    callVRXPostRetraceCallback.store(0);
    PostRetraceCallback(8);
    EXPECT_EQ(vrxVBlankCount.load(), 1u);
    EXPECT_EQ(platformRetraces, 2);
    gWiiPostRetraceCallback = nullptr;
    callVRXPostRetraceCallback.store(1);
    PostRetraceCallback(9);
    EXPECT_EQ(vrxVBlankCount.load(), 2u);
}

TEST_F(VideoTest, SimpleDrawSilencesBothCallbacksAndGetsThemBack)
{
    R_InitWii();
    R_Flip();
    // The first frame passes its fence, flips at the retrace and passes its end.
    GXDrawDone();
    VIWaitForRetrace();
    GXDrawDone();
    ASSERT_FALSE(vrxFlipQueued.load());
    ASSERT_EQ(vrxRenderBreakpoint, vrxBreakpointsB);
    ASSERT_NE(vrxPerfInfo.FifoBreakpoint, nullptr);
    VISetPreRetraceCallback(PreRetrace);
    gWiiPostRetraceCallback = PlatformRetrace;

    WiiSimpleDraw::Init();
    EXPECT_EQ(keepGXDrawSyncCallback, vrxDrawSyncCallback);
    EXPECT_EQ(keepVIPreRetraceCallback, PreRetrace);
    EXPECT_EQ(GXSetDrawSyncCallback(nullptr), nullptr);
    EXPECT_EQ(VISetPreRetraceCallback(nullptr), nullptr);
    EXPECT_EQ(callVRXPostRetraceCallback.load(), 0);
    const uint32_t blanks = vrxVBlankCount.load();
    const int platformBefore = platformRetraces;
    WiiSimpleDraw::BeginFrame();
    WiiSimpleDraw::DrawFullscreenQuad(WiiSimpleDraw::clrBlack);
    WiiSimpleDraw::EndFrame();
    EXPECT_EQ(vrxVBlankCount.load(), blanks);
    EXPECT_EQ(preRetraces, 0);
    EXPECT_GT(platformRetraces, platformBefore); // the platform's hook is not the library's
    WiiSimpleDraw::Done();

    EXPECT_EQ(GXSetDrawSyncCallback(vrxDrawSyncCallback), vrxDrawSyncCallback);
    EXPECT_EQ(VISetPreRetraceCallback(PreRetrace), PreRetrace);
    EXPECT_EQ(callVRXPostRetraceCallback.load(), 1);
    EXPECT_EQ(vrxPerfInfo.FifoBreakpoint, nullptr);
    EXPECT_EQ(vrxRenderBreakpoint, vrxBreakpointsA);
    EXPECT_EQ(vrxBuildBreakpoint, vrxBreakpointsB);
    EXPECT_EQ(vrxCurBreakpoint, VRX_FENCE_BANK_B);
    EXPECT_TRUE(vrxFifoComplete.load());
    VIWaitForRetrace();
    EXPECT_EQ(vrxVBlankCount.load(), blanks + 1);
    EXPECT_EQ(preRetraces, 1);

    // The renderer's frames go on from there: the next frame's fence is passed once it is armed.
    LogTokens();
    R_Flip();
    GXDrawDone();
    EXPECT_FALSE(vrxFifoTimedOut.load());
    EXPECT_EQ(tokens, std::vector<uint16_t>{VRX_FENCE_BANK_B});
}

// Handing the console to the multiplayer module lends the pipe to plain GX use as the loader's drawing
// does; nothing takes it back but the loader's own switch.
TEST_F(VideoTest, ShutdownLendsThePipeToPlainGX)
{
    R_InitWii();
    VISetPreRetraceCallback(PreRetrace);
    R_ShutdownWii();
    EXPECT_EQ(keepGXDrawSyncCallback, vrxDrawSyncCallback);
    EXPECT_EQ(keepVIPreRetraceCallback, PreRetrace);
    EXPECT_EQ(GXSetDrawSyncCallback(nullptr), nullptr);
    EXPECT_EQ(VISetPreRetraceCallback(nullptr), nullptr);
    EXPECT_EQ(callVRXPostRetraceCallback.load(), 0);
    // A second shutdown has nothing more to put aside.
    R_ShutdownWii();
    EXPECT_EQ(keepVIPreRetraceCallback, PreRetrace);
    Wii_SwitchFromGX();
    EXPECT_EQ(VISetPreRetraceCallback(PreRetrace), PreRetrace);
    EXPECT_EQ(callVRXPostRetraceCallback.load(), 1);
}

// Before the renderer has started the pipe, the loader's simple drawing has the pipe to itself: the
// switches have nothing to put aside.
TEST_F(VideoTest, SimpleDrawBeforeStartUpLeavesThePipeAlone)
{
    VISetPreRetraceCallback(PreRetrace);
    WiiSimpleDraw::Init();
    EXPECT_EQ(VISetPreRetraceCallback(PreRetrace), PreRetrace);
    EXPECT_EQ(callVRXPostRetraceCallback.load(), 1);
    WiiSimpleDraw::Done();
    EXPECT_EQ(VISetPreRetraceCallback(PreRetrace), PreRetrace);
    EXPECT_EQ(vrxFifoObj, nullptr);
}

TEST_F(VideoTest, WideScreenIsTheLoaders)
{
    VIHostSetWideScreen(true);
    EXPECT_TRUE(R_WiiIsWideScreen());
    VIHostSetWideScreen(false);
    EXPECT_FALSE(R_WiiIsWideScreen());
}
} // namespace
