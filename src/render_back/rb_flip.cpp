// The end of a frame: the frame-done fence, the display copy, the wait for the GPU to finish the frame
// before (the CPU runs one frame ahead) and for its flip at the retrace, the fence banks' swap, the
// performance figures, and the rebuild of a pipe that hung.
#include "render_back/rb_flip.h"

#include "core/heap_scope.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "render_back/rb_perf.h"
#include "render_back/rb_video.h"
#include "render_back/render_back.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_state.h"

uint8_t* vrxRenderWorkFrameStart;
std::atomic<uint8_t> vrxFifoTimedOut;

namespace
{
constexpr float TICKS_PER_MS = 60750.0f;

// Telemetry high-water marks of the frame's figures.
constexpr int HWM_FIFO_BYTES = 49;
constexpr int HWM_RENDER_WORK_BYTES = 50;
constexpr int HWM_POLYS = 51;
constexpr int HWM_SECTIONS = 52;
constexpr int HWM_SKIN_VERTS = 53;

void SetDisplayCopyFilter()
{
    const uint8_t* vf = vrxRenderModeObj->vfilter;
    SetBPReg(BP_COPY_VFILTER0,
             uint32_t(vf[0]) | uint32_t(vf[1]) << 6 | uint32_t(vf[2]) << 12 | uint32_t(vf[3]) << 18);
    SetBPReg(BP_COPY_VFILTER1, uint32_t(vf[4]) | uint32_t(vf[5]) << 6 | uint32_t(vf[6]) << 12);
}

void SwapFenceBanks()
{
    vrxBuildBreakpoint->addr = nullptr;
    if (vrxRenderBreakpoint == vrxBreakpointsA)
    {
        vrxRenderBreakpoint = vrxBreakpointsB;
        vrxBuildBreakpoint = vrxBreakpointsA;
    }
    else
    {
        vrxRenderBreakpoint = vrxBreakpointsA;
        vrxBuildBreakpoint = vrxBreakpointsB;
    }
}

// The bytes the frame wrote into the FIFO, from where the previous flip left the write pointer; a write
// pointer not past that point has come round the ring.
void CountFifoUsage(uint8_t* writePtr)
{
    auto* start = static_cast<uint8_t*>(vrxPerfInfo.FifoBreakpoint);
    if (!start)
        return;
    vrxPerfInfo.FifoBytesUsed =
        writePtr > start ? uint32_t(writePtr - start) : uint32_t(writePtr - start + int64_t(vrxFifoSize));
    if (vrxPerfInfo.FifoBytesUsed > vrxPerfInfo.MaxFifoBytesUsed)
        vrxPerfInfo.MaxFifoBytesUsed = vrxPerfInfo.FifoBytesUsed;
}

// The frame that timed out is dropped; the next one starts on a pipe rebuilt from its FIFO up.
void RecoverHungPipe()
{
    OSReport("FIFO Timeout\n");
    GXBool overhi, underlow, readIdle, cmdIdle, brkpt;
    GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
    OSReport("GP: hi: %d, low: %d, read: %d, cmd: %d, bp: %d\n", overhi, underlow, readIdle, cmdIdle, brkpt);
    vrxFifoTimedOut.store(0);
    GXFlush();
    GXAbortFrame();
    GXFlush();
    vrxResetFifoObj();
    vrxInitRenderModeObj();
    VIConfigure(vrxRenderModeObj);
    vrxResetStaticState();
    VISetNextFrameBuffer(vrxXFB);
    VIFlush();
    VIWaitForRetrace();
    GXFlush();
    void *readPtr, *writePtr;
    RB_ReadFifoPtrs(&readPtr, &writePtr);
    VGX::vrxEnableBreakPt(writePtr, false);
    RB_ResetFenceBanks();
    vrxFifoComplete.store(true);
}
} // namespace

void R_Flip()
{
    COM_HEAP_SCOPE(COM_HEAP_SCOPE_FLIP);
    vrxAddBreakpoint(vrxDrawDoneCallback, nullptr);
    VGX::vrxPixModeSync();
    SetDisplayCopyFilter();
    const GXRenderModeObj& mode = *vrxRenderModeObj;
    VGX::vrxSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    VGX::vrxSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GPCache.Flush();
    vrxRenderWorkFree.store(vrxRenderWorkFrameStart);
    VGX::vrxCopyDisp(vrxXFB, 0);
    GPCache.Flush();

    const OSTime cpuFinish = OSGetTime();
    vrxPerfInfo.CPUFinish = uint64_t(cpuFinish);
    vrxPerfInfo.CPUMS = float(cpuFinish - int64_t(vrxPerfInfo.CPUStart)) / TICKS_PER_MS;

    vrxAddBreakpoint(nullptr, nullptr);
    vrxFifoTimedOut.store(vrxFastFifoWait());
    if (vrxFlipQueued.load())
    {
        while (vrxFlipQueued.load())
            VIWaitForRetrace();
    }
    else
    {
        Sys_Wait(1);
    }

    vrxPerfInfo.CPUStart = uint64_t(OSGetTime());
    vrxPerfInfo.RenderMS = float(vrxPerfInfo.RenderFinish - vrxPerfInfo.RenderStart) / TICKS_PER_MS;

    SwapFenceBanks();

    void *readPtr, *writePtr;
    RB_ReadFifoPtrs(&readPtr, &writePtr);
    CountFifoUsage(static_cast<uint8_t*>(writePtr));

    vrxPerfInfo.SkinVertsMS = float(vrxPerfInfo.SkinVertsCycles) / TICKS_PER_MS;
    vrxPerfInfo.RenderWorkBytesUsed = vrxRenderWorkAlocBytes;
    vrxRenderWorkAlocBytes = 0;
    if (vrxPerfInfo.RenderWorkBytesUsed > vrxPerfInfo.MaxRenderWorkBytesUsed)
        vrxPerfInfo.MaxRenderWorkBytesUsed = vrxPerfInfo.RenderWorkBytesUsed;
    vrxRenderWorkFrameStart = vrxRenderWorkPos;

    Blackbox_HighWaterMark(HWM_FIFO_BYTES, int(vrxPerfInfo.FifoBytesUsed));
    Blackbox_HighWaterMark(HWM_RENDER_WORK_BYTES, int(vrxPerfInfo.RenderWorkBytesUsed));
    Blackbox_HighWaterMark(HWM_POLYS, int(vrxSyncPerfInfo.TotalPolys));
    Blackbox_HighWaterMark(HWM_SECTIONS, int(vrxPerfInfo.NumSections));
    Blackbox_HighWaterMark(HWM_SKIN_VERTS, vrxPerfInfo.SkinVerts);

    vrxCurBreakpoint = vrxBuildBreakpoint == vrxBreakpointsA ? VRX_FENCE_BANK_A : VRX_FENCE_BANK_B;
    PPCSync();

    vrxSyncPerfInfo = vrxPerfInfo;

    vrxPerfInfo.RenderStart = uint32_t(OSGetTime());
    vrxFifoComplete.store(false);
    vrxPerfInfo.LastFifoBreakpoint = vrxPerfInfo.FifoBreakpoint;
    vrxPerfInfo.FifoBreakpoint = writePtr;
    vrxPerfInfo.TotalPolys = 0;
    vrxPerfInfo.NumSections = 0;
    vrxPerfInfo.SkinVertsCycles = 0;
    vrxPerfInfo.SkinVerts = 0;

    VGX::vrxEnableBreakPt(vrxRenderBreakpoint->addr, false);

    if (vrxFifoTimedOut.load())
        RecoverHungPipe();
}

float R_WiiGetCpuMS()
{
    return vrxSyncPerfInfo.CPUMS;
}

float R_WiiGetSkinVertsMS()
{
    return vrxSyncPerfInfo.SkinVertsMS;
}

#ifdef BRANDVELL_TEST_HOOKS
void RB_FlipResetForTest()
{
    vrxRenderWorkFrameStart = nullptr;
    vrxFifoTimedOut.store(0);
    vrxPerfInfo = {};
    vrxSyncPerfInfo = {};
}
#endif
