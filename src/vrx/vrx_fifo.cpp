// Flip pacing: the GPU waits at the breakpoint after a finished frame until the frame lock's blanks have
// passed. The FIFO wait gives up after a second of the time base and reports what the GPU is doing.
#include "vrx/vrx_fifo.h"

#include "core/com_print.h"
#include "core/kx_base.h"
#include "host/gx/gx.h"
#include "host/os/os.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Ties the end of a GPU frame to the vertical blank through shared atomics. The draw-done callback
// records the finished frame and the breakpoint that holds the GPU, then queues a flip; the flip
// runs at once without a frame lock, otherwise from the retrace callback. Running it moves the
// breakpoint on, which releases the GPU. The main thread's wait polls the completion flag that the
// draw-done callback sets, and services a missed fence itself. The FIFO reset stands apart and
// swaps the CPU and GPU onto a temporary FIFO while it sets limits.
std::atomic<vrxFrameLockType> vrxFrameLock{VRXFL_TWO};
std::atomic<bool> vrxFlipQueued;
std::atomic<uint32_t> vrxVBlankCount;
std::atomic<uint32_t> vrxLastVBlank;
std::atomic<void*> vrxFrameBkpt;
std::atomic<uint32_t> vrxQueuedFrame;
std::atomic<uint32_t> vrxRenderedFrame;
std::atomic<uint32_t> vrxFlipCycle;
std::atomic<uint32_t> vrxLastFlipCycle;
std::atomic<bool> vrxFifoComplete;
int64_t vrxFifoTimeout = VRX_FIFO_TIMEOUT_TICKS;
int vrxTimeoutCount;
std::atomic<uint32_t> vrxFramesFlipped;

GXFifoObj* vrxFifoObj;
static void* TempFifo;
static GXFifoObj TempFifoObj;

// Holds only whole lines and stays terminated; a line that no longer fits is still printed but
// left out here.
static char s_report[512];
static size_t s_reportLen;

static void Report(const char* fmt, ...) PRINTF_LIKE(1, 2);
static void Report(const char* fmt, ...)
{
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    Com_Printf(CON_CHANNEL_SYSTEM, "%s", line);
    size_t n = strlen(line);
    if (s_reportLen + n < sizeof(s_report))
    {
        memcpy(s_report + s_reportLen, line, n + 1);
        s_reportLen += n;
    }
}

// Returns the previous lock so a caller can restore it. A flip already queued stays queued and is
// tested against the new value at the next retrace.
vrxFrameLockType vrxSetFrameLock(vrxFrameLockType FPS)
{
    return vrxFrameLock.exchange(FPS);
}

void vrxExecuteFlip()
{
    // Must precede the store below, which overwrites the value. Only the low 32 bits of the time
    // are kept, so intervals need unsigned subtraction.
    vrxLastFlipCycle.store(vrxFlipCycle.load());
    vrxFlipCycle.store(uint32_t(OSGetTime()));
    vrxRenderedFrame.store(vrxQueuedFrame.load());
    VGX::vrxEnableBreakPt(vrxFrameBkpt.load(), true);
    vrxFramesFlipped.fetch_add(1);
}

void vrxQueueFlip()
{
    if (vrxFrameLock.load() == VRXFL_NONE)
        vrxExecuteFlip();
    else
        vrxFlipQueued.store(true);
}

void vrxDrawDoneCallback(vrxBreakpoint* bkpt, void* user)
{
    vrxFifoComplete.store(true);
    vrxQueuedFrame.store(uint32_t(reinterpret_cast<uintptr_t>(user)));
    // The GPU stays held here: the draw-sync callback must not move the breakpoint on by itself.
    vrxFrameBkpt.store(bkpt[1].addr);
    bkpt[1].addr = nullptr;
    vrxQueueFlip();
}

void vrxPostRetraceCallback(uint32_t retraceCount)
{
    uint32_t count = vrxVBlankCount.fetch_add(1) + 1;
    // The unsigned difference survives counter wrap. With a lock of 2 and the last flip at blank
    // 10, blank 11 gives 1 and waits, blank 12 gives 2 and flips; a frame queued late, after blank
    // 15, flips at 16.
    if (vrxFlipQueued.load() && count - vrxLastVBlank.load() >= uint32_t(vrxFrameLock.load()))
    {
        vrxExecuteFlip();
        vrxLastVBlank.store(count);
        vrxFlipQueued.store(false);
    }
}

void vrxDiagHang()
{
    uint32_t a[4], b[4];
    GXReadXfRasMetric(&a[0], &a[1], &a[2], &a[3]);
    GXReadXfRasMetric(&b[0], &b[1], &b[2], &b[3]);
    // Two samples show which counters move: f1 and f2 are true when theirs stood still, f3 and f4
    // when theirs changed. Samples {5, 9, 3, 7} and {5, 9, 4, 8} set all four, which with both
    // idle flags set reads as waiting for input.
    bool f1 = a[1] == b[1], f2 = a[0] == b[0], f3 = a[3] != b[3], f4 = a[2] != b[2];
    GXBool overhi, underlow, readIdle, cmdIdle, brkpt;
    GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
    Report("GP status %d%d%d%d%d%d --> ", readIdle, cmdIdle, f1, f2, f3, f4);
    if (!f2 && f3)
        Report("GP hang due to XF stall bug\n");
    else if (!f1 && f2 && f3)
        Report("GP hang due to unterminated primitive\n");
    else if (!cmdIdle && f1 && f2 && f3)
        Report("GP hang due to illegal instruction\n");
    else if (readIdle && cmdIdle && f1 && f2 && f3 && f4)
        Report("GP not hung, waiting for input\n");
    else
        Report("I have no idea\n");
}

void vrxDebugFifo()
{
    vrxDiagHang();
    GXFifoObj fifo;
    GXGetGPFifo(&fifo);
    void *readPtr, *writePtr;
    GXGetFifoPtrs(&fifo, &readPtr, &writePtr);
    GXBool overhi, underlow, readIdle, cmdIdle, brkpt;
    GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
    ++vrxTimeoutCount;
    Report("*** FIFO Timeout (%d) at 0x%X ***\n", vrxTimeoutCount, GXHostGpuAddress(readPtr));
    Report("OverHi: %d, UnderLow: %d, ReadIdle: %d, CmdIdle: %d, BrkPt: %d\n", overhi, underlow, readIdle,
           cmdIdle, brkpt);
}

bool vrxFastFifoWait()
{
    OSTime start = OSGetTime();
    bool timedOut = false;
    for (int pass = 0; !vrxFifoComplete.load(); ++pass)
    {
        OSTime now = OSGetTime();
        // A time base that was set back would make the difference negative and postpone the
        // time-out, so counting restarts from zero.
        if (now < start)
            start = 0;
        if (now - start >= vrxFifoTimeout)
        {
            s_reportLen = 0;
            s_report[0] = 0;
            vrxDebugFifo();
            // Leaves the flag as a finished frame would; only the return value tells the caller
            // that the wait gave up.
            vrxFifoComplete.store(true);
            timedOut = true;
            break;
        }
        // The first pass polls without sleeping; later ones yield for about a microsecond.
        if (pass > 0)
            OSSleepTicks(OS_TIMER_CLOCK / 1000000);
        GXBool overhi, underlow, readIdle, cmdIdle, brkpt;
        GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
        if (readIdle && brkpt)
        {
            uint16_t token = GXReadDrawSync();
            // The token's high byte picks the bank and its low byte the record.
            vrxBreakpoint* bank = token >> 8 == VRX_FENCE_BANK_A >> 8 ? vrxBreakpointsA : vrxBreakpointsB;
            vrxBreakpoint* record = &bank[token & 0xFF];
            // A fence the GPU stopped after whose interrupt has not run yet is serviced here.
            if ((token & 0xFF) < VRX_BREAKPOINTS_PER_BANK - 1 && record > vrxLastBreakpoint.load())
                vrxDrawSyncCallback(token);
        }
    }
    return timedOut;
}

// Spins without a time-out, so it returns only once the GPU has stopped reading.
static void WaitReadIdle()
{
    for (;;)
    {
        GXBool overhi, underlow, readIdle, cmdIdle, brkpt;
        GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
        if (readIdle)
            return;
    }
}

void vrxResetFifoObj()
{
    // Allocated once and reused by later resets. The flush writes the zeroes from the data cache
    // to memory.
    if (!TempFifo)
    {
        TempFifo = kxMemAlloc(VRX_TEMP_FIFO_SIZE, 32, 0x90000);
        memset(TempFifo, 0, VRX_TEMP_FIFO_SIZE);
        DCFlushRange(TempFifo, VRX_TEMP_FIFO_SIZE);
        GXInitFifoBase(&TempFifoObj, TempFifo, VRX_TEMP_FIFO_SIZE);
    }
    vrxFifoObj = GXInit(vrxFifo, vrxFifoSize);
    GXFlush();
    GXGetCPUFifo(vrxFifoObj);
    WaitReadIdle();
    GXGetGPFifo(vrxFifoObj);
    GXSetCPUFifo(&TempFifoObj);
    GXSetGPFifo(&TempFifoObj);
    // Set while both CPU and GPU use the temporary FIFO. The high mark lies 512 bytes below the
    // size and the low mark 64 bytes under that, so vrxFifoSize must exceed 576.
    GXInitFifoLimits(vrxFifoObj, vrxFifoSize - 512, vrxFifoSize - 576);
    WaitReadIdle();
    GXSetCPUFifo(vrxFifoObj);
    GXSetGPFifo(vrxFifoObj);
}

#ifdef BRANDVELL_TEST_HOOKS
void vrxFifoResetForTest()
{
    vrxFrameLock.store(VRXFL_TWO);
    vrxFlipQueued.store(false);
    vrxVBlankCount.store(0);
    vrxLastVBlank.store(0);
    vrxFrameBkpt.store(nullptr);
    vrxQueuedFrame.store(0);
    vrxRenderedFrame.store(0);
    vrxFlipCycle.store(0);
    vrxLastFlipCycle.store(0);
    vrxFifoComplete.store(false);
    vrxFifoTimeout = VRX_FIFO_TIMEOUT_TICKS;
    vrxTimeoutCount = 0;
    vrxFramesFlipped.store(0);
    s_reportLen = 0;
    s_report[0] = 0;
    if (TempFifo)
        kxMemFree(TempFifo);
    // Null makes the next vrxResetFifoObj allocate and initialise a new temporary FIFO.
    TempFifo = nullptr;
    vrxFifoObj = nullptr;
}

void* vrxTempFifoForTest()
{
    return TempFifo;
}

const char* vrxFifoReportForTest()
{
    return s_report;
}
#endif
