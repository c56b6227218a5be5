// Console video and pipe start-up, the retrace hook, and the pipe lent to plain GX drawing and taken back.
#include "render_back/rb_video.h"

#include "core/kx_base.h"
#include "core/pmem.h"
#include "host/loader/loader.h"
#include "host/loader/wii_simple_draw.h"
#include "host/mtx/mtx.h"
#include "render_back/rb_copy.h"
#include "render_back/rb_flip.h"
#include "render_back/render_back.h"
#include "vrx/vrx.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <cstring>

void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

uint32_t vrxFrameBufferSize;
uint32_t vrxDisplayWidth;
uint32_t vrxDisplayHeight;
uint32_t vrxFrameBufWidth;
uint32_t vrxFrameBufHeight;
void* vrxXFB;

float _vrxMTXIdentity[3][4];
float _vrxMTXIdentityInvZ[3][4];

std::atomic<uint8_t> callVRXPostRetraceCallback{1};
GXDrawSyncCallback keepGXDrawSyncCallback;
VIRetraceCallback keepVIPreRetraceCallback;
int g_GraphicsInit;

namespace
{
// The far plane of the clear projection, in depth units of the 24-bit buffer.
constexpr float CLEAR_FAR = 16777215.0f;
// The display buffer reserved at start for the host's 640 × 480 mode.
constexpr uint32_t XFB_RESERVE_BYTES = 640 * 480 * 2;

GXRenderModeObj s_renderMode;
// The pipe's memory is taken with the module's static data, in the "Globals" phase that lasts the run; a
// block taken at the renderer's start-up would belong to whatever phase was open then, and go with it.
// Start-up uses a reserve when it is large enough, else the base library's allocator.
void* s_fifoReserve;
void* s_xfbReserve;
// The pipe is lent to plain GX drawing: only a lent pipe is taken back.
bool s_lentToGX;
bool s_useReserves = true;

void* TakePipeMemory(void* reserve, uint32_t reserveBytes, uint32_t bytes, unsigned int flags)
{
    if (reserve && s_useReserves && bytes <= reserveBytes)
        return reserve;
    return kxMemAlloc(bytes, 32, flags);
}

void ArmBreakpointAtWritePointer()
{
    void *readPtr, *writePtr;
    RB_ReadFifoPtrs(&readPtr, &writePtr);
    VGX::vrxEnableBreakPt(writePtr, false);
}

void SetIdentity(float m[3][4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}
} // namespace

void RB_AllocPipeMemory()
{
    if (s_fifoReserve)
        return;
    s_fifoReserve =
        PMem_AllocNamed(WII_GX_FIFO_BYTES, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "gxFifo", TRACK_RENDERER_GLOBALS);
    s_xfbReserve = PMem_AllocNamed(XFB_RESERVE_BYTES, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "gxDisplayBuffer",
                                   TRACK_RENDERER_GLOBALS);
}

void RB_ReadFifoPtrs(void** readPtr, void** writePtr)
{
    GXGetCPUFifo(vrxFifoObj);
    GXGetGPFifo(vrxFifoObj);
    GXGetFifoPtrs(vrxFifoObj, readPtr, writePtr);
}

void RB_ResetFenceBanks()
{
    vrxRenderBreakpoint = vrxBreakpointsA;
    vrxBuildBreakpoint = vrxBreakpointsB;
    vrxCurBreakpoint = VRX_FENCE_BANK_B;
}

uint32_t vrxFrameBufferBytes(uint16_t fbWidth, uint16_t xfbHeight)
{
    const uint32_t width = (uint32_t(fbWidth) + 15) & ~15u;
    return (width * xfbHeight * 2 + 31) & ~31u;
}

void vrxInitRenderModeObj()
{
    s_renderMode = *WiiSimpleDraw::GetRenderMode();
    vrxRenderModeObj = &s_renderMode;
    vrxFrameBufferSize = vrxFrameBufferBytes(s_renderMode.fbWidth, s_renderMode.xfbHeight);
    vrxDisplayWidth = 640;
    vrxDisplayHeight = 480;
    vrxFrameBufWidth = s_renderMode.fbWidth;
    vrxFrameBufHeight = s_renderMode.efbHeight;
}

void R_InitWii()
{
    StopLoadingRenderer();
    // Load and store as unsigned 8-bit, unsigned 16-bit, signed 8-bit and signed 16-bit, unscaled.
    for (uint32_t reg = 2; reg <= 5; ++reg)
        vrxGQRs[reg] = vrxGQRFromWord(0x00010001u * (reg + 2));

    VIInit();
    vrxVBlankCount.store(0);
    // Before the FIFO exists, so that it is taken at this size.
    vrxSetBufferSize(VRX_BUFFER_COMMAND_FIFO, WII_GX_FIFO_BYTES, true);

    if (!gSharedFifo)
    {
        void* fifo = TakePipeMemory(s_fifoReserve, WII_GX_FIFO_BYTES, vrxFifoSize, WII_FIFO_ALLOC_FLAGS);
        DCInvalidateRange(fifo, vrxFifoSize);
        gSharedFifo = fifo;
    }
    vrxFifo = gSharedFifo;

    vrxInitRenderModeObj();
    vrxResetFifoObj();

    if (gSharedXFB)
    {
        vrxXFB = gSharedXFB;
    }
    else
    {
        vrxXFB = TakePipeMemory(s_xfbReserve, XFB_RESERVE_BYTES, vrxFrameBufferSize, WII_XFB_ALLOC_FLAGS);
        gSharedXFB = vrxXFB;
        gSharedXFBsize = int(vrxFrameBufferSize);
        memset32(vrxXFB, WII_XFB_FILL, vrxFrameBufferSize);
        DCFlushRange(vrxXFB, vrxFrameBufferSize);
        VIConfigure(vrxRenderModeObj);
    }

    VISetPostRetraceCallback(PostRetraceCallback);
    vrxPerfSetDrawSyncCallback(vrxDrawSyncCallback);

    VISetNextFrameBuffer(vrxXFB);
    VIFlush();
    VIWaitForRetrace();
    VISetBlack(false);
    VIFlush();
    VIWaitForRetrace();

    Mtx44 clearProjection;
    C_MTXOrtho(clearProjection, 0.0f, 1.0f, 0.0f, 1.0f, 0.1f, CLEAR_FAR);
    VGX::vrxSetProjection(clearProjection, GX_ORTHOGRAPHIC);
    VGX::vrxGetProjectionv(ClearProj);
    SetIdentity(_vrxMTXIdentity);
    SetIdentity(_vrxMTXIdentityInvZ);
    SetIdentity(_vrxMTXClearIdentity);
    _vrxMTXIdentityInvZ[2][2] = -1.0f;
    _vrxMTXClearIdentity[2][3] = -16777214.0f;

    vrxResetStaticState();
    vrxInitSkin();
    vrxRenderWorkPos = vrxRenderWork;
    vrxRenderWorkFree.store(vrxRenderWork);
    vrxRenderWorkFrameStart = vrxRenderWork;
    vrxPerfGraphInit();

    GXFlush();
    ArmBreakpointAtWritePointer();

    RB_ResetFenceBanks();
    vrxFifoComplete.store(true);
    g_GraphicsInit = 1;
}

void PostRetraceCallback(uint32_t retraceCount)
{
    if (callVRXPostRetraceCallback.load())
        vrxPostRetraceCallback(retraceCount);
    if (gWiiPostRetraceCallback)
        gWiiPostRetraceCallback(retraceCount);
}

// Before the renderer has the pipe it is still the loader's, which its simple drawing uses as it is: there
// is nothing of the renderer's to put aside or restore.
void Wii_SwitchToGX()
{
    if (!g_GraphicsInit || s_lentToGX)
        return;
    s_lentToGX = true;
    vrxResetStaticState();
    vrxInvalidateTexMaps();
    GXDisableBreakPt();
    keepGXDrawSyncCallback = GXSetDrawSyncCallback(nullptr);
    keepVIPreRetraceCallback = VISetPreRetraceCallback(nullptr);
    callVRXPostRetraceCallback.store(0);
    VIWaitForRetrace();
    GXFlush();
    GXDrawDone();
    vrxClearGP();
    GXInvalidateTexAll();
    vrxFifoObj = GXInit(vrxFifo, vrxFifoSize);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXFlush();
    vrxResetRenderAlloc();
}

void R_ShutdownWii()
{
    Wii_SwitchToGX();
}

void Wii_SwitchFromGX()
{
    if (!s_lentToGX)
        return;
    s_lentToGX = false;
    GXFlush();
    ArmBreakpointAtWritePointer();
    vrxPerfInfo.FifoBreakpoint = nullptr;
    RB_ResetFenceBanks();
    VISetPreRetraceCallback(keepVIPreRetraceCallback);
    callVRXPostRetraceCallback.store(1);
    vrxPerfSetDrawSyncCallback(keepGXDrawSyncCallback);
    vrxResetStaticState();
    vrxResetRenderAlloc();
    vrxFifoComplete.store(true);
}

bool R_WiiIsWideScreen()
{
    return WiiSimpleDraw::IsWideScreen();
}

#ifdef BRANDVELL_TEST_HOOKS
void RB_ForgetPipeForTest()
{
    g_GraphicsInit = 0;
    s_lentToGX = false;
    callVRXPostRetraceCallback.store(1);
    keepGXDrawSyncCallback = nullptr;
    keepVIPreRetraceCallback = nullptr;
    // Blocks the base library gave came from memory a test's reset hands out again; the reserves stay.
    gSharedFifo = nullptr;
    gSharedXFB = nullptr;
    gSharedXFBsize = 0;
    vrxXFB = nullptr;
    s_useReserves = true;
    RB_FlipResetForTest();
}

void RB_UsePipeReservesForTest(bool use)
{
    s_useReserves = use;
}

bool RB_IsPipeReserveForTest(const void* block)
{
    return block && (block == s_fifoReserve || block == s_xfbReserve);
}
#endif
