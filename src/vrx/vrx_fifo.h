// Flip pacing against the vertical blank, the FIFO wait with its time-out and the hang diagnosis.
#pragma once

#include "vrx/vrx_ring.h"

#include <atomic>
#include <cstdint>

enum vrxFrameLockType
{
    VRXFL_NONE = 0,
    VRXFL_ONE = 1,
    VRXFL_TWO = 2,
    VRXFL_ONE_OR_IMMEDIATE = 3, // waits 3 blanks, as its value says
    VRXFL_TWO_OR_IMMEDIATE = 4, // waits 4 blanks
};

constexpr int64_t VRX_FIFO_TIMEOUT_TICKS = 60750000; // one second of the time base

// Shared by the draw-sync and retrace interrupts and the main thread; each is written by one side at a time.
extern std::atomic<vrxFrameLockType> vrxFrameLock;
extern std::atomic<bool> vrxFlipQueued;
extern std::atomic<uint32_t> vrxVBlankCount;
extern std::atomic<uint32_t> vrxLastVBlank;
extern std::atomic<void*> vrxFrameBkpt;
extern std::atomic<uint32_t> vrxQueuedFrame;
extern std::atomic<uint32_t> vrxRenderedFrame;
extern std::atomic<uint32_t> vrxFlipCycle;
extern std::atomic<uint32_t> vrxLastFlipCycle;
extern std::atomic<bool> vrxFifoComplete;
extern int64_t vrxFifoTimeout;
extern int vrxTimeoutCount; // FIFO waits that gave up, since start-up
// Frames let on to the display by a flip, since start-up; a frame the GPU never finished is not among them.
extern std::atomic<uint32_t> vrxFramesFlipped;

vrxFrameLockType vrxSetFrameLock(vrxFrameLockType FPS);
void vrxDrawDoneCallback(vrxBreakpoint* bkpt, void* user);
void vrxQueueFlip();
void vrxExecuteFlip();
void vrxPostRetraceCallback(uint32_t retraceCount);
bool vrxFastFifoWait();
void vrxDebugFifo();
void vrxDiagHang();

constexpr uint32_t VRX_TEMP_FIFO_SIZE = 65536;
extern GXFifoObj* vrxFifoObj;
// Re-creates the FIFO object over vrxFifo and resets the pipe's pointers and limits, passing through a
// temporary FIFO while the GPU drains.
void vrxResetFifoObj();

#ifdef BRANDVELL_TEST_HOOKS
void vrxFifoResetForTest();
// The temporary FIFO, or null before the first FIFO reset.
void* vrxTempFifoForTest();
// The lines the time-out report and the hang diagnosis printed last, joined.
const char* vrxFifoReportForTest();
#endif
