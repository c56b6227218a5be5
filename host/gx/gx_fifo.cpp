// The FIFO and the modelled GPU. The CPU appends commands at its write pointer through the write-gather
// port; a flush publishes them; the GPU reads published bytes up to an armed breakpoint and hands them to
// the decoder, raising the draw-sync callback as an interrupt for every token with interrupt it passes.
// Immediate progress moves the GPU at the CPU's flushes, status and pointer reads and sleeps, on the
// CPU's own thread; threaded progress moves it on a worker, one slice per interrupt, so that everything
// both sides share is handed over with the simulated processor.
#include "host/gx/gx_internal.h"
#include "host/gx/gx_raster.h"
#include "host/os/os_control.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace gx_internal;

// A FIFO as the pipe keeps it. Offsets from its base: the GPU reads at rd; the CPU writes at wr; the
// `pending` bytes before the published write position are the GPU's to read, the `unpublished` ones after
// it are still the CPU's.
struct Ring
{
    uint8_t* base;
    uint32_t size;
    uint32_t rd;
    uint32_t wr;
    uint32_t pending;
    uint32_t unpublished;
    uint32_t hiWater;
    uint32_t loWater;
    uint32_t lastUse;
};

// The FIFOs the pipe knows: the CPU's and the GPU's (the same one when they are linked), and those set
// before, whose pointers the pipe keeps until their slots are needed.
constexpr int MAX_RINGS = 4;
Ring g_rings[MAX_RINGS];
int g_cpu = -1;
int g_gp = -1;
uint32_t g_useClock;
GXFifoObj g_initFifo;

bool g_bpArmed;
uint8_t* g_bpAddr;
bool g_haltedAtBp; // the last reading stopped because the next command lies across the breakpoint

// The GPU waits for bytes that finish the command at rd: it is not busy.
bool g_waitingForBytes;
uint32_t g_waitRd;
uint32_t g_waitPending;

GXDrawSyncCallback g_drawSync;
bool g_irqPending; // a token with interrupt was passed; the GPU reads on once its callback has run
uint16_t g_irqToken;

bool g_hung;
bool g_inRun;
bool g_threaded;
bool g_extBegun; // external work announced for the GPU worker under the virtual clock

int g_forced[GX_HOST_STATUS_FLAGS] = {-1, -1, -1, -1, -1};
std::vector<GXHostXfRasMetric> g_metricScript;
size_t g_metricNext;
GXHostXfRasMetric g_metric;
uint32_t g_metricTime;

// Threads waiting for the GPU worker to read on.
OSMutex g_progressMutex;
OSCond g_progressCond;

// Set from the module's threads while a worker slice may run.
std::atomic<GXHostReadHook> g_readHook{nullptr};

constexpr uint32_t SLICE_BYTES = 16384; // FIFO bytes of one worker slice
constexpr uint32_t LIST_COMMAND_COST = 8;

[[noreturn]] void Fail(const char* text)
{
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, text);
}

Ring* CpuRing()
{
    return g_cpu >= 0 ? &g_rings[g_cpu] : nullptr;
}

Ring* GpRing()
{
    return g_gp >= 0 ? &g_rings[g_gp] : nullptr;
}

uint32_t DefaultHiWater(uint32_t size)
{
    return size >= 32768 ? size - 16384 : size / 4 * 3;
}

// The ring of the FIFO at `base`, made from the object's pointers when the pipe does not know it yet.
int RingFor(uint8_t* base, uint32_t size, const GXFifoObj* from)
{
    if (!base || size < 32)
    {
        char text[96];
        snprintf(text, sizeof(text), "GX: a FIFO of %u bytes at %p cannot hold a command", size,
                 static_cast<void*>(base));
        Fail(text);
    }
    int slot = -1;
    for (int i = 0; i < MAX_RINGS; ++i)
        if (g_rings[i].base == base && g_rings[i].size == size)
        {
            g_rings[i].lastUse = ++g_useClock;
            return i;
        }
    for (int i = 0; i < MAX_RINGS; ++i)
        if (!g_rings[i].base)
        {
            slot = i;
            break;
        }
    if (slot < 0)
        for (int i = 0; i < MAX_RINGS; ++i)
            if (i != g_cpu && i != g_gp && (slot < 0 || g_rings[i].lastUse < g_rings[slot].lastUse))
                slot = i;
    Ring& r = g_rings[slot];
    r = {};
    r.base = base;
    r.size = size;
    r.hiWater = DefaultHiWater(size);
    r.loWater = size / 2;
    if (from && from->writePtr >= base && from->writePtr < base + size)
        r.rd = r.wr = uint32_t(from->writePtr - base);
    r.lastUse = ++g_useClock;
    return slot;
}

void Publish(Ring* r)
{
    r->pending += r->unpublished;
    r->unpublished = 0;
}

// Bytes the GPU may read from rd: the published ones, up to an armed breakpoint inside them.
uint32_t Readable(const Ring* r, bool* bpLimited)
{
    uint32_t avail = r->pending;
    *bpLimited = false;
    if (g_bpArmed && g_bpAddr >= r->base && g_bpAddr < r->base + r->size)
    {
        uint32_t bp = uint32_t(g_bpAddr - r->base);
        uint32_t d = bp >= r->rd ? bp - r->rd : bp + r->size - r->rd;
        if (d <= avail)
        {
            avail = d;
            *bpLimited = true;
        }
    }
    return avail;
}

bool WaitingForBytes(const Ring* r)
{
    return g_waitingForBytes && r->rd == g_waitRd && r->pending == g_waitPending;
}

bool Stuck()
{
    return g_hung || Decode_Faulted();
}

// Whether the GPU has something it can do now.
bool GpuMayRun()
{
    if (Stuck())
        return false;
    if (g_irqPending || Decode_InList())
        return true;
    const Ring* r = GpRing();
    if (!r)
        return false;
    bool bpLimited;
    return Readable(r, &bpLimited) > 0 && !WaitingForBytes(r);
}

bool DeliverInterrupt()
{
    const uint16_t token = g_irqToken;
    GXDrawSyncCallback callback = g_drawSync;
    if (!callback)
    {
        g_irqPending = false;
        return true;
    }
    if (g_threaded)
    {
        g_irqPending = false; // the worker's slice already runs as an interrupt
        callback(token);
        return true;
    }
    return OSHostRunInterruptHere(
        [&]
        {
            g_irqPending = false;
            callback(token);
        });
}

// The pipe's reading as the read hook is told it, stopped around the module's callbacks.
class ReadMark
{
  public:
    ReadMark() : hook_(g_readHook.load(std::memory_order_acquire)) { Start(); }
    ~ReadMark() { Stop(); }
    ReadMark(const ReadMark&) = delete;
    ReadMark& operator=(const ReadMark&) = delete;

    void Start()
    {
        if (hook_ && !reading_)
        {
            reading_ = true;
            hook_(true);
        }
    }
    void Stop()
    {
        if (hook_ && reading_)
        {
            reading_ = false;
            hook_(false);
        }
    }

  private:
    GXHostReadHook hook_;
    bool reading_ = false;
};

// Moves the GPU on until it can go no further (false) or has read about `budget` bytes (true). Short of
// the module, it also stops at the next draw-sync interrupt, raised and not yet delivered: it carries out
// nothing that runs the module's code.
bool RunGpu(uint32_t budget, bool shortOfModule = false)
{
    if (g_inRun)
        return false;
    g_inRun = true;
    struct Leave
    {
        ~Leave() { g_inRun = false; }
    } leave;
    ReadMark mark;
    uint32_t used = 0;
    for (;;)
    {
        if (Stuck())
            return false;
        if (g_irqPending)
        {
            if (shortOfModule)
                return false;
            mark.Stop();
            if (!DeliverInterrupt())
                return false;
            mark.Start();
            continue;
        }
        if (used >= budget)
            return true;
        StepOut out;
        Step step;
        if (Decode_InList())
        {
            step = Decode_ListCommand(&out);
            used += LIST_COMMAND_COST;
        }
        else
        {
            Ring* r = GpRing();
            if (!r)
                return false;
            bool bpLimited;
            const uint32_t avail = Readable(r, &bpLimited);
            if (avail == 0)
            {
                g_haltedAtBp = bpLimited;
                return false;
            }
            step = Decode_FifoCommand(r->base, r->size, r->rd, avail, &out);
            if (step == STEP_NEED_MORE)
            {
                if (out.needed > r->size)
                {
                    Decode_RecordFault(GX_HOST_FAULT_COMMAND_TOO_LARGE, r->base[r->rd], 0, r->rd, out.needed,
                                       "command 0x%02X of %u bytes is larger than the FIFO of %u bytes",
                                       r->base[r->rd], out.needed, r->size);
                    return false;
                }
                g_haltedAtBp = bpLimited;
                g_waitingForBytes = !bpLimited;
                g_waitRd = r->rd;
                g_waitPending = r->pending;
                return false;
            }
            if (step == STEP_DONE)
            {
                r->rd += out.consumed;
                if (r->rd >= r->size)
                    r->rd -= r->size;
                r->pending -= out.consumed;
                used += out.consumed;
                g_haltedAtBp = false;
                g_waitingForBytes = false;
            }
        }
        if (step == STEP_FAULT)
            return false;
        if (out.interrupt && g_drawSync)
        {
            g_irqPending = true;
            g_irqToken = out.token;
        }
    }
}

// Immediate progress at one of its points; in an interrupt the GPU waits for the next point.
void Progress()
{
    if (g_threaded || g_inRun || OSHostInInterrupt())
        return;
    RunGpu(UINT32_MAX);
}

void SleepHook()
{
    Progress();
}

// ---- the GPU worker --------------------------------------------------------------------------------

struct Worker
{
    std::mutex mutex;
    std::condition_variable cv;
    bool signal = false;
    bool stop = false;
    bool running = false;
    bool held = false; // GXHostHoldWorker
    std::thread thread;
};

Worker& W()
{
    static Worker* w = new Worker;
    return *w;
}

void WorkerMain()
{
    Worker& w = W();
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lk(w.mutex);
            w.cv.wait(lk, [&] { return w.signal || w.stop; });
            if (w.stop)
                return;
            w.signal = false;
        }
        bool more = true;
        bool endWork = false;
        while (more)
        {
            {
                std::unique_lock<std::mutex> lk(w.mutex);
                w.cv.wait(lk, [&] { return !w.held || w.stop; });
            }
            // Under the virtual clock each slice waits for the module's threads to fall idle, so that a
            // run sees the pipe at the same point of its frames whatever the host machine's load. The
            // slices go before a disc's completion waiting there too, whichever host thread came first:
            // the module wakes on the completion and goes on, and what it finds of the frames the pipe
            // closed (the draw log's, a flip's) may not hang on how soon this thread woke.
            OSHostRunLeadingInterruptWhenIdle(
                [&]
                {
                    more = RunGpu(SLICE_BYTES);
                    if (!more && g_extBegun)
                    {
                        g_extBegun = false;
                        endWork = true;
                    }
                    OSSignalCond(&g_progressCond);
                });
        }
        if (endWork)
            OSHostEndLeadingWork();
    }
}

// The CPU side (or an interrupt) gave the GPU something to do: the worker reads on, and the virtual clock
// waits for it meanwhile.
void SignalWorker()
{
    if (!g_threaded)
        return;
    if (!g_extBegun && GpuMayRun())
    {
        g_extBegun = true;
        OSHostBeginLeadingWork();
    }
    Worker& w = W();
    {
        std::lock_guard<std::mutex> lk(w.mutex);
        w.signal = true;
    }
    w.cv.notify_one();
}

void StartWorker()
{
    Worker& w = W();
    if (w.running)
        return;
    w.stop = false;
    w.signal = false;
    w.thread = std::thread(WorkerMain);
    w.running = true;
}

void StopWorker()
{
    Worker& w = W();
    if (!w.running)
        return;
    {
        std::lock_guard<std::mutex> lk(w.mutex);
        w.stop = true;
    }
    w.cv.notify_one();
    // A slice waiting for the processor runs on the worker while this thread is parked.
    const bool parked = OSHostBeginParkedWait();
    w.thread.join();
    if (parked)
        OSHostEndParkedWait();
    w.running = false;
    if (g_extBegun)
    {
        g_extBegun = false;
        OSHostEndLeadingWork();
    }
}

// Why the GPU reads no further, for a fatal error.
const char* StuckReason()
{
    if (g_hung)
        return "the GPU hangs";
    if (Decode_Faulted())
        return "the GPU stopped at a fault";
    if (g_irqPending)
        return "the GPU waits for its draw-sync interrupt";
    if (g_bpArmed)
        return "the GPU waits at a breakpoint";
    return "the GPU reads no further";
}

// Threaded progress: waits, giving the processor away, until `done` holds or the GPU cannot read on for
// a reason no interrupt ends (a hang or a fault); returns whether `done` holds.
template <typename Done> bool WaitForGpu(Done done)
{
    bool reached = true;
    OSLockMutex(&g_progressMutex);
    while (!done())
    {
        if (Stuck())
        {
            reached = false;
            break;
        }
        SignalWorker();
        OSWaitCond(&g_progressCond, &g_progressMutex);
    }
    OSUnlockMutex(&g_progressMutex);
    return reached;
}

uint32_t Room(const Ring* r)
{
    return r->size - r->pending - r->unpublished;
}

void MakeRoom(Ring* r)
{
    char text[200];
    Publish(r);
    if (r != GpRing())
    {
        snprintf(text, sizeof(text), "GX: the CPU's FIFO of %u bytes is full and the GPU reads another FIFO",
                 r->size);
        Fail(text);
    }
    if (g_threaded)
    {
        if (WaitForGpu([r] { return Room(r) > 0; }))
            return;
    }
    else
    {
        RunGpu(UINT32_MAX);
        if (Room(r) > 0)
            return;
    }
    snprintf(text, sizeof(text), "GX: the CPU's FIFO of %u bytes is full and %s", r->size, StuckReason());
    Fail(text);
}

void Append(const uint8_t* p, size_t n)
{
    Ring* r = CpuRing();
    if (!r)
        Fail("GX: the write-gather port was written before GXInit");
    while (n)
    {
        uint32_t room = Room(r);
        if (room == 0)
        {
            MakeRoom(r);
            continue;
        }
        uint32_t chunk = uint32_t(std::min<size_t>(n, std::min(room, r->size - r->wr)));
        memcpy(r->base + r->wr, p, chunk);
        r->wr += chunk;
        if (r->wr == r->size)
            r->wr = 0;
        r->unpublished += chunk;
        p += chunk;
        n -= chunk;
    }
}

void PublishAndProgress()
{
    if (Ring* r = CpuRing())
        Publish(r);
    if (g_threaded)
        SignalWorker();
    else
        Progress();
}

void FillObject(GXFifoObj* fifo, const Ring* r, bool gpSide)
{
    fifo->base = r->base;
    fifo->end = r->base + r->size;
    fifo->size = r->size;
    fifo->hiWatermark = r->hiWater;
    fifo->loWatermark = r->loWater;
    fifo->readPtr = r->base + r->rd;
    if (gpSide)
    {
        fifo->writePtr = r->base + (r->rd + r->pending) % r->size;
        fifo->count = r->pending;
    }
    else
    {
        fifo->writePtr = r->base + r->wr;
        fifo->count = r->pending + r->unpublished;
    }
}

// ---- encoding ----------------------------------------------------------------------------------------

struct Encoder
{
    uint8_t bytes[96];
    uint32_t n = 0;
    void U8(uint32_t v) { bytes[n++] = uint8_t(v); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    void F32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        U32(u);
    }
    void Send() { Append(bytes, n); }
};

Encoder HostCommand(GXHostOp op, uint32_t payload)
{
    Encoder e;
    e.U8(GX_CMD_HOST);
    e.U8(op);
    e.U16(payload);
    return e;
}

void LoadXF(uint32_t address, const float* rows, int rowCount, int cols, int stride)
{
    Encoder e;
    e.U8(GX_CMD_LOAD_XF);
    e.U16(uint32_t(rowCount * cols - 1));
    e.U16(address);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < cols; ++c)
            e.F32(rows[r * stride + c]);
    e.Send();
}

void LoadBP(uint32_t address, uint32_t value)
{
    Encoder e;
    e.U8(GX_CMD_LOAD_BP);
    e.U32(address << 24 | (value & 0xFFFFFF));
    e.Send();
}
} // namespace

// ---- FIFO objects ------------------------------------------------------------------------------------

GXFifoObj* GXInit(void* base, uint32_t size)
{
    auto* b = static_cast<uint8_t*>(base);
    GXHostRegisterGpuRange(b, size, "FIFO");
    int i = RingFor(b, size, nullptr);
    Ring& r = g_rings[i];
    r.rd = r.wr = r.pending = r.unpublished = 0;
    r.hiWater = DefaultHiWater(size);
    r.loWater = size / 2;
    g_cpu = g_gp = i;
    g_bpArmed = false;
    g_haltedAtBp = false;
    g_waitingForBytes = false;
    g_irqPending = false;
    Decode_AbortList();
    Decode_ClearFault();
    Decode_ReserveWrap(size);
    OSHostSetSleepHook(SleepHook);
    if (g_threaded)
        StartWorker();
    FillObject(&g_initFifo, &r, false);
    return &g_initFifo;
}

void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size)
{
    auto* b = static_cast<uint8_t*>(base);
    GXHostRegisterGpuRange(b, size, "FIFO");
    fifo->base = b;
    fifo->end = b + size;
    fifo->size = size;
    fifo->hiWatermark = DefaultHiWater(size);
    fifo->loWatermark = size / 2;
    fifo->readPtr = b;
    fifo->writePtr = b;
    fifo->count = 0;
}

void GXInitFifoLimits(GXFifoObj* fifo, uint32_t hiWatermark, uint32_t loWatermark)
{
    fifo->hiWatermark = hiWatermark;
    fifo->loWatermark = loWatermark;
}

void GXSetCPUFifo(GXFifoObj* fifo)
{
    if (Ring* old = CpuRing())
        Publish(old);
    g_cpu = RingFor(fifo->base, fifo->size, fifo);
}

void GXSetGPFifo(GXFifoObj* fifo)
{
    g_gp = RingFor(fifo->base, fifo->size, fifo);
    g_rings[g_gp].hiWater = fifo->hiWatermark;
    g_rings[g_gp].loWater = fifo->loWatermark;
    g_haltedAtBp = false;
    g_waitingForBytes = false;
    SignalWorker();
}

void GXGetCPUFifo(GXFifoObj* fifo)
{
    Progress();
    if (const Ring* r = CpuRing())
        FillObject(fifo, r, false);
}

void GXGetGPFifo(GXFifoObj* fifo)
{
    Progress();
    if (const Ring* r = GpRing())
        FillObject(fifo, r, true);
}

void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr)
{
    Progress();
    *readPtr = fifo->readPtr;
    *writePtr = fifo->writePtr;
}

// ---- the write-gather port ---------------------------------------------------------------------------

void GXWGPipeU8(uint8_t value)
{
    Append(&value, 1);
}

void GXWGPipeU16(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    Append(b, 2);
}

void GXWGPipeU32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    Append(b, 4);
}

void GXWGPipeF32(float value)
{
    uint32_t u;
    memcpy(&u, &value, 4);
    GXWGPipeU32(u);
}

void GXResetWriteGatherPipe()
{
    PublishAndProgress();
}

void GXFlush()
{
    PublishAndProgress();
}

void GXHostWriteFifo(const void* bytes, size_t count)
{
    Append(static_cast<const uint8_t*>(bytes), count);
}

// ---- draw sync, breakpoints, status --------------------------------------------------------------------

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback)
{
    GXDrawSyncCallback previous = g_drawSync;
    g_drawSync = callback;
    return previous;
}

uint16_t GXReadDrawSync()
{
    Progress();
    return Decode_DrawSyncToken();
}

void GXDrawDone()
{
    if (Ring* r = CpuRing())
        Publish(r);
    if (!g_threaded)
    {
        Progress();
        return;
    }
    WaitForGpu(
        []
        {
            const Ring* r = GpRing();
            return !g_irqPending && !Decode_InList() && (!r || r->pending == 0);
        });
}

void GXEnableBreakPt(void* breakPtr)
{
    g_bpArmed = true;
    g_bpAddr = static_cast<uint8_t*>(breakPtr);
    g_haltedAtBp = false;
    SignalWorker();
}

void GXDisableBreakPt()
{
    g_bpArmed = false;
    g_haltedAtBp = false;
    SignalWorker();
}

void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt)
{
    Progress();
    const Ring* r = GpRing();
    bool bpLimited = false;
    const uint32_t avail = r ? Readable(r, &bpLimited) : 0;
    const bool atBp = bpLimited && (avail == 0 || g_haltedAtBp);
    const bool idle =
        !Stuck() && !g_irqPending && !Decode_InList() && (avail == 0 || atBp || WaitingForBytes(r));
    const bool flags[GX_HOST_STATUS_FLAGS] = {
        r && r->hiWater && r->pending > r->hiWater, r && r->pending < r->loWater, idle, idle, atBp,
    };
    GXBool* out[GX_HOST_STATUS_FLAGS] = {overhi, underlow, readIdle, cmdIdle, brkpt};
    for (int i = 0; i < GX_HOST_STATUS_FLAGS; ++i)
        if (out[i])
            *out[i] = GXBool(g_forced[i] >= 0 ? g_forced[i] != 0 : flags[i]);
}

void GXReadXfRasMetric(uint32_t* xfWaitIn, uint32_t* xfWaitOut, uint32_t* rasBusy, uint32_t* clocks)
{
    Progress();
    GXHostXfRasMetric m;
    if (g_metricNext < g_metricScript.size())
        m = g_metricScript[g_metricNext++];
    else
    {
        // The GPU's clock is the time base; it moves by at least one at each read, so that two reads in a
        // row under a stopped virtual clock still see it run.
        const uint32_t now = uint32_t(OSGetTime());
        g_metric.clocks += 1 + (now - g_metricTime);
        g_metricTime = now;
        if (g_hung)
            ++g_metric.xfWaitOut;
        else if (!Decode_Faulted())
            ++g_metric.rasBusy;
        m = g_metric;
    }
    *xfWaitIn = m.xfWaitIn;
    *xfWaitOut = m.xfWaitOut;
    *rasBusy = m.rasBusy;
    *clocks = m.clocks;
}

void GXAbortFrame()
{
    if (Ring* r = GpRing())
    {
        if (r == CpuRing())
            Publish(r);
        r->rd = (r->rd + r->pending) % r->size;
        r->pending = 0;
    }
    Decode_AbortList();
    Decode_ClearFault();
    g_irqPending = false;
    g_hung = false;
    g_haltedAtBp = false;
    g_waitingForBytes = false;
}

// ---- immediate loads and settings ----------------------------------------------------------------------

void GXLoadPosMtxImm(const float mtx[3][4], uint32_t id)
{
    LoadXF(id * 4, &mtx[0][0], 3, 4, 4);
}

void GXLoadNrmMtxImm(const float mtx[3][4], uint32_t id)
{
    LoadXF(0x400 + id * 3, &mtx[0][0], 3, 3, 4);
}

void GXLoadTexMtxImm(const float mtx[][4], uint32_t id, GXTexMtxType type)
{
    const uint32_t address = id >= 64 ? 0x500 + (id - 64) * 4 : id * 4;
    LoadXF(address, &mtx[0][0], type == GX_MTX2x4 ? 2 : 3, 4, 4);
}

void GXSetTevColorS10(GXTevRegID id, GXColorS10 color)
{
    // The konst colours share these addresses, told apart by bit 23, which the colour registers leave clear.
    const uint32_t reg = 0xE0 + 2 * (uint32_t(id) & 3);
    LoadBP(reg, (uint32_t(color.r) & 0x7FF) | (uint32_t(color.a) & 0x7FF) << 12);
    LoadBP(reg + 1, (uint32_t(color.b) & 0x7FF) | (uint32_t(color.g) & 0x7FF) << 12);
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map)
{
    Encoder e = HostCommand(GX_HOST_OP_LOAD_TEXOBJ, 36);
    e.U8(map > 0xFF ? 0xFFu : uint32_t(map));
    e.U8(obj->format);
    e.U8(obj->wrapS);
    e.U8(obj->wrapT);
    e.U8(obj->mipmap);
    e.U8(obj->minFilt);
    e.U8(obj->magFilt);
    e.U8(obj->biasClamp);
    e.U8(obj->doEdgeLod);
    e.U8(obj->maxAniso);
    e.U8(obj->initFlags);
    e.U8(0);
    e.U16(obj->width);
    e.U16(obj->height);
    e.U32(GXHostGpuAddress(obj->image));
    e.U32(obj->tlutName);
    e.F32(obj->minLod);
    e.F32(obj->maxLod);
    e.F32(obj->lodBias);
    e.Send();
}

void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName)
{
    Encoder e = HostCommand(GX_HOST_OP_LOAD_TLUT, 16);
    e.U32(tlutName);
    e.U32(GXHostGpuAddress(obj->lut));
    e.U32(obj->format);
    e.U16(obj->numEntries);
    e.U16(0);
    e.Send();
}

void GXLoadLightObjImm(const GXLightObj* obj, GXLightID light)
{
    const uint32_t bits = uint32_t(light) & 0xFF;
    if (!bits)
        return;
    Encoder e = HostCommand(GX_HOST_OP_LOAD_LIGHT, 56);
    e.U8(uint32_t(__builtin_ctz(bits)));
    e.U8(0);
    e.U16(0);
    e.U8(obj->color.r);
    e.U8(obj->color.g);
    e.U8(obj->color.b);
    e.U8(obj->color.a);
    const float* fields[4] = {obj->a, obj->k, obj->pos, obj->dir};
    for (const float* f : fields)
        for (int i = 0; i < 3; ++i)
            e.F32(f[i]);
    e.Send();
}

void GXSetScissorBoxOffset(int32_t xOffset, int32_t yOffset)
{
    Encoder e = HostCommand(GX_HOST_OP_SCISSOR_OFFSET, 8);
    e.U32(uint32_t(xOffset));
    e.U32(uint32_t(yOffset));
    e.Send();
}

void GXSetClipMode(GXClipMode mode)
{
    Encoder e = HostCommand(GX_HOST_OP_CLIP_MODE, 4);
    e.U32(mode);
    e.Send();
}

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 depthFormat)
{
    Encoder e = HostCommand(GX_HOST_OP_PIXEL_FMT, 4);
    e.U8(pixelFormat);
    e.U8(depthFormat);
    e.U16(0);
    e.Send();
}

void __GXSetIndirectMask(uint32_t mask)
{
    Encoder e = HostCommand(GX_HOST_OP_INDIRECT_MASK, 4);
    e.U32(mask);
    e.Send();
}

void GXSetTexCoordScaleManually(GXTexCoordID coord, GXBool enable, uint16_t ss, uint16_t ts)
{
    Encoder e = HostCommand(GX_HOST_OP_TEXCOORD_SCALE, 8);
    e.U8(coord > 0xFF ? 0xFFu : uint32_t(coord));
    e.U8(enable ? 1 : 0);
    e.U16(0);
    e.U16(ss);
    e.U16(ts);
    e.Send();
}

void GXInvalidateVtxCache()
{
    HostCommand(GX_HOST_OP_INVALIDATE_VTX_CACHE, 0).Send();
}

void GXInvalidateTexAll()
{
    HostCommand(GX_HOST_OP_INVALIDATE_TEX_ALL, 0).Send();
}

// ---- controls ------------------------------------------------------------------------------------------

void GXHostSetThreaded(bool threaded)
{
    if (threaded == g_threaded)
        return;
    if (threaded)
    {
        g_threaded = true;
        StartWorker();
        SignalWorker();
    }
    else
    {
        StopWorker();
        g_threaded = false;
    }
}

bool GXHostIsThreaded()
{
    return g_threaded;
}

bool GXHostSettleFrames(uint32_t* frames)
{
    // The caller holds the processor, so no worker slice runs meanwhile. Called from a draw-sync callback
    // the GPU stands at that interrupt already.
    RunGpu(UINT32_MAX, true);
    // The interrupt it stopped at is the worker's to deliver, as if the worker had raised it.
    if (g_irqPending)
        SignalWorker();
    *frames = GXHostFrameHashCount();
    return !Stuck();
}

void GXHostForceGPStatus(GXHostStatusFlag flag, int value)
{
    if (flag >= 0 && flag < GX_HOST_STATUS_FLAGS)
        g_forced[flag] = value < 0 ? -1 : value != 0;
}

void GXHostScriptXfRasMetric(std::span<const GXHostXfRasMetric> reads)
{
    g_metricScript.assign(reads.begin(), reads.end());
    g_metricNext = 0;
}

void GXHostSetHang(bool hung)
{
    g_hung = hung;
    if (!hung)
        SignalWorker();
}

void GXHostHoldWorker(bool held)
{
    Worker& w = W();
    {
        std::lock_guard<std::mutex> lk(w.mutex);
        w.held = held;
    }
    w.cv.notify_all();
}

void GXHostSetReadHook(GXHostReadHook hook)
{
    g_readHook.store(hook, std::memory_order_release);
}

void GXHostResetForTest()
{
    GXHostHoldWorker(false);
    StopWorker();
    GXHostSetReadHook(nullptr);
    g_threaded = false;
    for (Ring& r : g_rings)
        r = {};
    g_cpu = g_gp = -1;
    g_useClock = 0;
    g_bpArmed = false;
    g_bpAddr = nullptr;
    g_haltedAtBp = false;
    g_waitingForBytes = false;
    g_drawSync = nullptr;
    g_irqPending = false;
    g_hung = false;
    for (int& f : g_forced)
        f = -1;
    g_metricScript.clear();
    g_metricNext = 0;
    g_metric = {};
    g_metricTime = 0;
    OSInitMutex(&g_progressMutex);
    OSInitCond(&g_progressCond);
    OSHostSetSleepHook(nullptr);
    Decode_Reset();
    GXHostRasterEnable(false);
    GXHostSetFrameSink(nullptr, nullptr);
    GXHostSetRecording(0);
    ResetGpuRanges();
}
