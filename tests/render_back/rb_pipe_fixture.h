// The console's video and pipe as the back end starts them, on the recording pipe in its immediate mode with
// the virtual clock: retraces come only when the test's thread waits for one. Blocks the base library's
// allocator hands out are GPU-visible host memory, logged with their sizes and flags; the draw-sync tokens
// the GPU passes are logged in the order their interrupts ran.
#pragma once

#include "core/kx_base.h"
#include "host/gx/gx_control.h"
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "render_back/rb_flip.h"
#include "render_back/rb_video.h"
#include "render_back/render_back.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rbtest
{
struct Allocation
{
    void* block;
    uint32_t size;
    uint32_t align;
    uint32_t flags;
};

class PipeTest : public ::testing::Test
{
  protected:
    static inline std::vector<Allocation> allocations;
    static inline std::vector<uint16_t> tokens;
    static inline std::vector<std::string> reports;

    void SetUp() override
    {
        OSHostResetForTest();
        VIHostResetForTest();
        GXHostResetForTest();
        GXHostSetRecording(GX_HOST_RECORD_COMMANDS);
        OSHostSetVirtualClock(true);
        ResetLibrary();
        Loader_ResetScreenStatsForTest();
        allocations.clear();
        tokens.clear();
        reports.clear();
        kxSystemCallbacks cb{};
        cb.MemAlloc = Alloc;
        cb.MemFree = Free;
        kxSetSystemCallbacks(&cb);
        OSHostSetReportHook(Report);
        gWiiPostRetraceCallback = nullptr;
    }
    void TearDown() override
    {
        OSHostSetReportHook(nullptr);
        GXSetDrawSyncCallback(nullptr);
        VISetPostRetraceCallback(nullptr);
        VISetPreRetraceCallback(nullptr);
        gWiiPostRetraceCallback = nullptr;
        ResetLibrary();
        kxResetForTest();
        for (const Allocation& a : allocations)
            free(a.block);
        allocations.clear();
        GXHostResetForTest();
        VIHostResetForTest();
        OSHostResetForTest();
    }

    static void ResetLibrary()
    {
        RB_ForgetPipeForTest();
        vrxFifoResetForTest();
        vrxRingResetForTest();
        vrxRegCacheResetForTest();
        vrxPEResetForTest();
    }

    static void* Alloc(unsigned int size, unsigned int alignment, unsigned int flags)
    {
        void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        GXHostRegisterGpuRange(p, size, "base library block");
        allocations.push_back({p, size, alignment, flags});
        return p;
    }
    static void Free(void* p)
    {
        for (Allocation& a : allocations)
            if (a.block == p)
                a.block = nullptr;
        free(p);
    }
    static void Report(const char* text) { reports.push_back(text); }

    // The library's draw-sync callback as R_InitWii installed it, behind a log of the tokens.
    static void LogToken(uint16_t token)
    {
        tokens.push_back(token);
        vrxDrawSyncCallback(token);
    }
    static void LogTokens() { ASSERT_EQ(GXSetDrawSyncCallback(LogToken), vrxDrawSyncCallback); }

    static void* WritePointer()
    {
        void *readPtr, *writePtr;
        RB_ReadFifoPtrs(&readPtr, &writePtr);
        return writePtr;
    }
    static void* ReadPointer()
    {
        void *readPtr, *writePtr;
        RB_ReadFifoPtrs(&readPtr, &writePtr);
        return readPtr;
    }
};
} // namespace rbtest
