// The back end's console start-up, flip and per-level stand-ins as far as the front end relies on them,
// with the least behaviour until the back end draws: a frame ends through the graphics library's fence,
// flip pacing and display copy.
#include "render_back/render_back.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "host/loader/wii_simple_draw.h"
#include "host/vi/vi.h"
#include "render/r_backend_data.h"
#include "render_back/rb_inputs.h"
#include "render/render.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"

#include <cstring>

namespace
{
constexpr unsigned int WII_FIFO_BYTES = 1048576;
constexpr uint16_t XFB_WIDTH = 640;
constexpr uint16_t XFB_HEIGHT = 480;
// A second of blanks: a flip that has not come by then will not come.
constexpr int MAX_FLIP_WAIT_BLANKS = 60;

void* s_fifoMemory;
void* s_displayBuffer;
uint8_t* s_lastFlipWorkPos;
bool s_wiiReady;

void RB_RetraceCallback(uint32_t retraceCount)
{
    vrxPostRetraceCallback(retraceCount);
    if (gWiiPostRetraceCallback)
        gWiiPostRetraceCallback(retraceCount);
}

// The GPU waits where the CPU writes now, until the first frame's breakpoint lets it on.
void HoldAtWritePosition()
{
    GXFifoObj fifo;
    GXGetCPUFifo(&fifo);
    void *readPtr, *writePtr;
    GXGetFifoPtrs(&fifo, &readPtr, &writePtr);
    VGX::vrxEnableBreakPt(writePtr, true);
}

void RestartBanks()
{
    vrxRenderBreakpoint = vrxBreakpointsA;
    vrxBuildBreakpoint = vrxBreakpointsB;
    vrxCurBreakpoint = VRX_FENCE_BANK_B;
    vrxFifoComplete.store(true);
}
} // namespace

// The FIFO and the display buffer lie in physical memory taken with the module's static data, which the
// pipe can read and write.
void RB_AllocPipeMemory()
{
    if (s_fifoMemory)
        return;
    s_fifoMemory = PMem_AllocNamed(WII_FIFO_BYTES, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "gxFifo", TRACK_RENDERER_GLOBALS);
    s_displayBuffer = PMem_AllocNamed(uint32_t(XFB_WIDTH) * XFB_HEIGHT * 2, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                      "gxDisplayBuffer", TRACK_RENDERER_GLOBALS);
}

void R_InitWii()
{
    RB_AllocPipeMemory();
    vrxSetBufferSize(VRX_BUFFER_COMMAND_FIFO, WII_FIFO_BYTES, true);
    vrxFifo = s_fifoMemory;
    // The render mode is the resident loader's, which set the display up.
    vrxRenderModeObj = WiiSimpleDraw::GetRenderMode();
    vrxResetFifoObj();
    VISetPostRetraceCallback(RB_RetraceCallback);
    vrxPerfSetDrawSyncCallback(vrxDrawSyncCallback);
    vrxResetStaticState();
    vrxResetRenderAlloc();
    RestartBanks();
    HoldAtWritePosition();
    s_lastFlipWorkPos = vrxRenderWorkPos;
    VISetNextFrameBuffer(s_displayBuffer);
    s_wiiReady = true;
}

// The CPU runs one frame ahead: the wait is for the previous frame's end and its flip, and only then is
// the breakpoint armed past this frame's frame-done fence, where the GPU is held until this frame's flip.
// Arming it while the previous frame still waits for its blank would let the GPU past that frame's copy,
// and the flip would then move the breakpoint back behind the GPU, which never gets there again.
static void RB_FlipPipe()
{
    vrxAddBreakpoint(vrxDrawDoneCallback, nullptr);
    VGX::vrxPixModeSync();
    VGX::vrxCopyDisp(s_displayBuffer, 1);
    vrxRenderWorkFree.store(s_lastFlipWorkPos);
    s_lastFlipWorkPos = vrxRenderWorkPos;
    vrxAddBreakpoint(nullptr, nullptr);
    bool timedOut = vrxFastFifoWait();
    for (int blanks = 0; !timedOut && vrxFlipQueued.load(); ++blanks)
    {
        if (blanks == MAX_FLIP_WAIT_BLANKS)
        {
            vrxDebugFifo();
            timedOut = true;
            break;
        }
        VIWaitForRetrace();
    }
    vrxFifoComplete.store(false);
    vrxSwapBreakpointBanks();
    if (timedOut)
    {
        vrxResetFifoObj();
        vrxResetStaticState();
        RestartBanks();
        HoldAtWritePosition();
    }
}

void RB_InitSceneViewport() {}

void RB_AllocSunSpriteQueries() {}

void RB_AllocCoronaSpriteQueries() {}

void R_SaveLightVisHistory() {}

void R_InitLightVisHistory(const char*)
{
    COM_TRACE_CALL();
}

void RB_ResetCoronas()
{
    COM_TRACE_CALL();
}

// Frames end without a flip until the pipe is set up.
void R_Flip()
{
    if (s_wiiReady)
        RB_FlipPipe();
    VIFlush();
}

#ifdef BRANDVELL_TEST_HOOKS
void RB_ForgetPipeForTest()
{
    s_wiiReady = false;
}
#endif
