// The pipe in threaded progress with the video interface's retrace worker, on the virtual clock: frames
// paced as the graphics library paces them (fences that move the breakpoint on, a frame-done fence that
// holds the GPU until a retrace flips it), and the retrace at every 60th of a second.
#include "tests/host/gx_fixture.h"

#include "host/gx/gx_fifo_log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace gxtest;

constexpr OSTime RETRACE_TICKS = OS_TIMER_CLOCK / 60;

class GXThreadedTest : public GXTest
{
  protected:
    void SetUp() override
    {
        GXTest::SetUp();
        GXHostSetRecording(0);
        OSHostSetVirtualClock(true);
        GXHostSetThreaded(true);
    }
};

// ---- a frame pacer like the library's --------------------------------------------------------------

constexpr int FENCES = 3;           // fences within a frame, each moving the breakpoint on
constexpr int RECORDS = FENCES + 2; // then the frame-done fence and the frame's end fence
constexpr int DONE = FENCES, END = FENCES + 1;

struct Pacer
{
    uint8_t* records[2][RECORDS]; // FIFO address after each fence's tokens, per frame of the two in flight
    uint32_t nextSeq;             // the fence the GPU must pass next
    uint32_t passed;
    uint32_t outOfOrder;
    int completeFrame = -1;
    bool flipQueued;
    uint8_t* frameBreakpoint;
    uint32_t flips;
    uint32_t retraces;
};
Pacer g_pacer;

uint16_t Token(int frame, int record)
{
    return uint16_t(uint32_t(frame * RECORDS + record));
}

void PacerDrawSync(uint16_t token)
{
    Pacer& p = g_pacer;
    if (token != uint16_t(p.nextSeq))
        ++p.outOfOrder;
    const int frame = int(p.nextSeq / RECORDS), record = int(p.nextSeq % RECORDS);
    ++p.nextSeq;
    ++p.passed;
    if (record < DONE)
        GXEnableBreakPt(p.records[frame & 1][record + 1]);
    else if (record == DONE)
    {
        // The GPU stays at this fence until a retrace flips the frame.
        p.completeFrame = frame;
        p.frameBreakpoint = p.records[frame & 1][END];
        p.flipQueued = true;
    }
}

void PacerRetrace(uint32_t)
{
    Pacer& p = g_pacer;
    ++p.retraces;
    if (p.flipQueued)
    {
        p.flipQueued = false;
        ++p.flips;
        GXEnableBreakPt(p.frameBreakpoint);
    }
}

uint8_t* FlushedWritePointer()
{
    Nops(31);
    GXResetWriteGatherPipe();
    GXFifoObj obj;
    GXGetCPUFifo(&obj);
    GXGetGPFifo(&obj);
    void *rd, *wr;
    GXGetFifoPtrs(&obj, &rd, &wr);
    return static_cast<uint8_t*>(wr);
}

void Fence(int frame, int record)
{
    Bp(0x48, Token(frame, record));
    Bp(0x47, Token(frame, record));
    g_pacer.records[frame & 1][record] = FlushedWritePointer();
}

TEST_F(GXThreadedTest, TenThousandPacedFramesRunEveryFenceOnceAndInOrder)
{
    constexpr int FRAMES = 10000;
    g_pacer = {};
    GXSetDrawSyncCallback(PacerDrawSync);
    VISetPostRetraceCallback(PacerRetrace);
    VIHostSetRetraceWorker(true);
    GXEnableBreakPt(FlushedWritePointer());
    const OSTime start = OSGetTime();
    for (int frame = 0; frame < FRAMES; ++frame)
    {
        for (int k = 0; k < FENCES; ++k)
        {
            Cp(0x50, uint32_t(frame));
            Bp(0x41, uint32_t(k));
            Xf(0x1008, {uint32_t(frame + k)});
            Fence(frame, k);
        }
        Fence(frame, DONE);
        Bp(0x52, 1u << 14); // the frame's display copy, run once the flip releases the GPU
        Fence(frame, END);
        // Wait for the previous frame's GPU work and its flip, then let the GPU into this frame.
        while (g_pacer.completeFrame < frame - 1)
            OSSleepTicks(OSMicrosecondsToTicks(1));
        while (g_pacer.flipQueued)
            VIWaitForRetrace();
        GXEnableBreakPt(g_pacer.records[frame & 1][0]);
    }
    while (g_pacer.completeFrame < FRAMES - 1 || g_pacer.flipQueued)
        VIWaitForRetrace();
    GXDrawDone();
    VIHostSetRetraceWorker(false);
    const OSTime end = OSGetTime();

    EXPECT_EQ(g_pacer.passed, uint32_t(FRAMES * RECORDS));
    EXPECT_EQ(g_pacer.outOfOrder, 0u);
    EXPECT_EQ(g_pacer.flips, uint32_t(FRAMES));
    EXPECT_EQ(GXHostFrameHashCount(), uint32_t(FRAMES));
    EXPECT_FALSE(GXHostIsFaulted());
    EXPECT_EQ(GXHostGetState().cp[0x50], uint32_t(FRAMES - 1));
    // One retrace at every 60th of a second that passed, no more, no fewer.
    const uint32_t boundaries = uint32_t(end / RETRACE_TICKS - start / RETRACE_TICKS);
    EXPECT_EQ(g_pacer.retraces, boundaries);
    EXPECT_GE(boundaries, uint32_t(FRAMES));
}

// The worker slow to wake while a device's completion, raised after the GPU was let through to a display
// copy, waits for the processor too: the thread the completion wakes finds the copy read all the same.
TEST_F(GXThreadedTest, ADeviceCompletionFindsTheFrameTheGpuWasLetThroughHoweverLateItsWorkerWakes)
{
    FlushedWritePointer();
    GXDrawDone();
    GXEnableBreakPt(FlushedWritePointer());
    Bp(0x52, 1u << 14);
    uint8_t* afterCopy = FlushedWritePointer();
    ASSERT_EQ(GXHostFrameHashCount(), 0u);

    GXHostHoldWorker(true);
    GXEnableBreakPt(afterCopy);
    OSSemaphore done;
    OSInitSemaphore(&done, 0);
    std::atomic<bool> completed{false};
    uint32_t framesAtCompletion = 0;
    OSHostBeginExternalWork();
    std::thread device(
        [&]
        {
            OSHostRunInterruptWhenIdle(
                [&]
                {
                    framesAtCompletion = GXHostFrameHashCount();
                    completed = true;
                    OSSignalSemaphore(&done);
                });
            OSHostEndExternalWork();
        });
    std::thread waker(
        [&]
        {
            while (OSHostPendingInterrupts() == 0 && !completed.load())
                std::this_thread::yield();
            GXHostHoldWorker(false);
        });
    OSWaitSemaphore(&done);
    GXDrawDone();
    device.join();
    waker.join();
    EXPECT_EQ(framesAtCompletion, 1u);
    EXPECT_EQ(GXHostFrameHashCount(), 1u);
}

// What the pipe closes short of the module does not wait for its worker: with the worker held since the
// stream was flushed, the reader's thread reads on itself, through plain commands and display lists, up
// to a fence's interrupt (the module's callback), the breakpoint or the unflushed bytes, and runs no
// callback. A hang or a fault reads nothing more, and says so. Let go, the worker carries on from there:
// each interrupt once, every frame once.
uint32_t g_interrupts;
void CountInterrupt(uint16_t)
{
    ++g_interrupts;
}

TEST_F(GXThreadedTest, SettlingClosesWhatTheGpuReachesShortOfTheModuleWhileItsWorkerIsHeld)
{
    const auto copy = [] { Bp(0x52, 1u << 14); };
    const auto fence = []
    {
        Bp(0x48, 7);
        Bp(0x47, 7);
    };
    const uint32_t list = Place(Bytes().Bp(0x41, 3).Bp(0x48, 7).Bp(0x47, 7).Bp(0x52, 1u << 14).PadTo(32), 0);
    struct Case
    {
        const char* name;
        std::function<void()> write; // with the worker held
        uint32_t settled;
        bool readsOn;
        std::function<void()> release; // what lets the rest through
        uint32_t closed;
        uint32_t interrupts;
    };
    const Case cases[] = {
        {"a flushed frame",
         [&]
         {
             copy();
             GXFlush();
         },
         1, true, [] {}, 1, 0},
        {"a frame after a fence",
         [&]
         {
             copy();
             fence();
             copy();
             GXFlush();
         },
         1, true, [] {}, 2, 1},
        {"a fence in a display list",
         [&]
         {
             copy();
             Call(list, 32);
             copy();
             GXFlush();
         },
         1, true, [] {}, 3, 1},
        {"a frame past the breakpoint",
         [&]
         {
             copy();
             GXEnableBreakPt(FlushedWritePointer());
             copy();
             GXFlush();
         },
         1, true, [] { GXDisableBreakPt(); }, 2, 0},
        {"a frame not flushed",
         [&]
         {
             copy();
             GXFlush();
             copy();
         },
         1, true, [] { GXFlush(); }, 2, 0},
        {"a fault before the frame",
         [&]
         {
             GXWGPipeU8(0x01);
             copy();
             GXFlush();
         },
         0, false, [] {}, 0, 0},
        {"a frame after a fault",
         [&]
         {
             copy();
             GXWGPipeU8(0x01);
             copy();
             GXFlush();
         },
         1, false, [] {}, 1, 0},
        {"a hung pipe",
         [&]
         {
             GXHostSetHang(true);
             copy();
             GXFlush();
         },
         0, false, [] { GXHostSetHang(false); }, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostResetForTest();
        GXInit(fifo, FIFO_BYTES);
        memoryGpu = GXHostRegisterGpuRange(memory.data(), MEMORY_BYTES, "test memory");
        ASSERT_EQ(memoryGpu, list);
        GXHostSetThreaded(true);
        g_interrupts = 0;
        GXSetDrawSyncCallback(CountInterrupt);
        GXHostHoldWorker(true);
        c.write();
        uint32_t frames = 99;
        EXPECT_EQ(GXHostSettleFrames(&frames), c.readsOn);
        EXPECT_EQ(frames, c.settled);
        EXPECT_EQ(g_interrupts, 0u);
        // A second look finds the pipe where the first left it.
        EXPECT_EQ(GXHostSettleFrames(&frames), c.readsOn);
        EXPECT_EQ(frames, c.settled);

        GXHostHoldWorker(false);
        c.release();
        GXDrawDone();
        EXPECT_EQ(GXHostFrameHashCount(), c.closed);
        EXPECT_EQ(g_interrupts, c.interrupts);
    }
}

// The FIFO log's flip gives the frames the pipe was given, not those its worker had got to: with the
// worker held, the frames before the fence's interrupt at the first flip, the one after it at the next.
TEST_F(GXThreadedTest, TheFifoLogGivesTheFramesGivenToThePipeHoweverFarItsWorkerGot)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("gx_fifo_log_held_" + std::to_string(getpid()) + ".txt");
    ASSERT_TRUE(GXHostOpenFifoLog(path.c_str()));
    g_interrupts = 0;
    GXSetDrawSyncCallback(CountInterrupt);
    GXHostHoldWorker(true);
    Bp(0x41, 1);
    Bp(0x52, 1u << 14);
    Bp(0x41, 2);
    Bp(0x52, 1u << 14);
    Bp(0x48, 7);
    Bp(0x47, 7);
    Bp(0x52, 1u << 14);
    GXFlush();
    GXHostLogFifoAtFlip(1, 40, false);
    EXPECT_EQ(g_interrupts, 0u);
    GXHostHoldWorker(false);
    GXDrawDone();
    GXHostLogFifoAtFlip(2, 42, false);
    GXHostCloseFifoLog();

    std::ostringstream expected;
    const auto frameLine = [&](uint32_t frame)
    {
        uint64_t hash;
        ASSERT_TRUE(GXHostGetFrameHash(frame, &hash));
        char line[48];
        snprintf(line, sizeof(line), "fifo %u %016llx\n", frame, static_cast<unsigned long long>(hash));
        expected << line;
    };
    expected << "flip 1 retrace 40\n";
    frameLine(0);
    frameLine(1);
    expected << "flip 2 retrace 42\n";
    frameLine(2);
    expected << "faults 0\n";
    std::ifstream file(path);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), expected.str());
    EXPECT_EQ(g_interrupts, 1u);
    std::filesystem::remove(path);
}

std::vector<OSTime> g_retraceTimes;
void RecordRetrace(uint32_t)
{
    g_retraceTimes.push_back(OSGetTime());
}

TEST_F(GXThreadedTest, SixHundredRetracesInTenSecondsAtTheirTimes)
{
    g_retraceTimes.clear();
    VISetPostRetraceCallback(RecordRetrace);
    VIHostSetRetraceWorker(true);
    const uint32_t before = VIGetRetraceCount();
    const OSTime start = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(10000));
    EXPECT_EQ(OSGetTime() - start, OSMillisecondsToTicks(10000));
    EXPECT_EQ(VIGetRetraceCount() - before, 600u);
    VIHostSetRetraceWorker(false);
    ASSERT_EQ(g_retraceTimes.size(), 600u);
    for (size_t i = 0; i < g_retraceTimes.size(); ++i)
    {
        EXPECT_EQ(g_retraceTimes[i] % RETRACE_TICKS, 0) << i;
        EXPECT_EQ(g_retraceTimes[i], (start / RETRACE_TICKS + 1 + OSTime(i)) * RETRACE_TICKS) << i;
    }
}

TEST_F(GXThreadedTest, WaitingForTheRetraceReturnsAtTheNextOne)
{
    VIHostSetRetraceWorker(true);
    for (int i = 0; i < 5; ++i)
    {
        const OSTime before = OSGetTime();
        VIWaitForRetrace();
        EXPECT_EQ(OSGetTime(), (before / RETRACE_TICKS + 1) * RETRACE_TICKS);
    }
    VIHostSetRetraceWorker(false);
}

// The worker's slices are told to the read hook on its own thread, each a start and a stop, and every
// command is carried out inside one.
struct SliceSeen
{
    bool enter;
    std::thread::id thread;
    uint32_t cp30;
};
std::mutex g_slicesMutex;
std::vector<SliceSeen> g_slices;

void RecordSlice(bool enter)
{
    std::lock_guard<std::mutex> lk(g_slicesMutex);
    g_slices.push_back({enter, std::this_thread::get_id(), GXHostGetState().cp[0x30]});
}

TEST_F(GXThreadedTest, TheReadHookIsToldEachSliceOnTheWorker)
{
    g_slices.clear();
    GXHostSetReadHook(RecordSlice);
    Cp(0x30, 1);
    GXDrawDone();
    const uint32_t before = uint32_t(g_slices.size());
    // Far more than one slice's bytes.
    for (uint32_t i = 2; i <= 20000; ++i)
        Cp(0x30, i);
    GXDrawDone();
    GXHostSetReadHook(nullptr);
    std::lock_guard<std::mutex> lk(g_slicesMutex);
    ASSERT_EQ(before % 2, 0u);
    ASSERT_GE(before, 2u);
    EXPECT_EQ(g_slices[before - 1].cp30, 1u);
    ASSERT_GE(g_slices.size() - before, 4u);
    ASSERT_EQ(g_slices.size() % 2, 0u);
    for (size_t i = 0; i < g_slices.size(); ++i)
    {
        EXPECT_EQ(g_slices[i].enter, i % 2 == 0) << i;
        EXPECT_NE(g_slices[i].thread, std::this_thread::get_id()) << i;
        // Nothing is carried out between one slice's stop and the next one's start.
        if (i > 0 && i % 2 == 0)
        {
            EXPECT_EQ(g_slices[i].cp30, g_slices[i - 1].cp30) << i;
        }
    }
    EXPECT_EQ(g_slices.back().cp30, 20000u);
}

TEST_F(GXThreadedTest, DrawDoneWaitsForTheWorkerAndTheClockWaitsForTheGpu)
{
    const OSTime start = OSGetTime();
    for (uint32_t i = 0; i < 20000; ++i)
        Cp(0x30, i);
    GXDrawDone();
    EXPECT_EQ(GXHostGetState().cp[0x30], 19999u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));
    EXPECT_EQ(OSGetTime(), start);
}
} // namespace
