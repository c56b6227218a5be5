// Base library glue: allocation through the engine's callbacks, the fatal-error path and the pool of
// four thread records.
#include "core/kx_glue.h"

#include "core/pmem.h"
#include "support/static_pools.h"
#include "support/test_support.h"

namespace
{
// Runs the library glue against freshly reset memory pools and library state, with the engine's
// callbacks installed for each fixture test. The tests drive one path at a time: allocation, fatal
// errors, then thread records. A test that needs the library without the engine's callbacks calls
// kxResetForTest itself and may install its own set.
class KxGlueTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        kxResetForTest();
        // Comes last because kxResetForTest drops the installed callbacks; in the other order the
        // tests would run without any.
        Sys_SetupKXCallbacks(0, 307200);
    }
    void TearDown() override
    {
        OSHostResetForTest();
        kxResetForTest();
        StaticPools_ResetPhysicalMemory();
        EngineTest::TearDown();
    }
};

TEST_F(KxGlueTest, AllocationsAreNamedAndComeFromTheHighEnds)
{
    // The name holds for one allocation only: the second call below, made without a new name,
    // reports the default.
    Sys_SetAllocName("RenderAllocBuffer");
    uint8_t* a = (uint8_t*)kxMemAlloc(1000, 128, 0);
    EXPECT_STREQ(KX_GetLastAllocNameForTest(), "RenderAllocBuffer");
    EXPECT_EQ((uintptr_t)a % 32, 0u);
    // Blocks are taken downwards from the high end, so the newest block starts exactly at the
    // current position.
    EXPECT_EQ(a, g_mem2.buf + g_mem2.prim[PHYS_ALLOC_HIGH].pos);
    kxMemAlloc(16, 4, 0);
    EXPECT_STREQ(KX_GetLastAllocNameForTest(), "Globals.KX_MemAlloc");
    uint8_t* b = (uint8_t*)kxMemAlloc(64, 4, KX_ALLOC_MEM1);
    EXPECT_EQ(b, g_mem.buf + g_mem.prim[PHYS_ALLOC_HIGH].pos);
    EXPECT_EQ(kxMemAllocCounter, 3);
}

TEST_F(KxGlueTest, TheUnimplementedCallbacksAreFatal)
{
    EXPECT_COM_ERROR(ERR_FATAL, "no implementation (KX_MemFree)", kxMemFree(nullptr));
    EXPECT_COM_ERROR(ERR_FATAL, "no implementation", KX_ReadFile("a", nullptr, 0, 0));
    EXPECT_COM_ERROR(ERR_FATAL, "no implementation", KX_ReleaseFile(nullptr));
    EXPECT_COM_ERROR(ERR_FATAL, "no implementation", KX_MemRealloc(nullptr, 4, 4, 0));
}

TEST_F(KxGlueTest, FatalErrorsGoToTheCallbackAndAreCut)
{
    EXPECT_EQ(kxFatal("%s", "ignored"), 0); // the engine's callback ignores it
    kxResetForTest();
    // With no callback installed kxFatal returns 1; with one it returns 0.
    EXPECT_EQ(kxFatal("x"), 1);
    // Static, because a lambda without captures, as a plain function pointer needs, can still
    // reach it.
    static std::string seen;
    kxSystemCallbacks callbacks = {};
    callbacks.CriticalError = [](const char* text) { seen = text; };
    kxSetSystemCallbacks(&callbacks);
    std::string longText(600, 'a');
    EXPECT_EQ(kxFatal("%s", longText.c_str()), 0);
    EXPECT_EQ(seen.size(), (size_t)KX_FATAL_TEXT_SIZE - 1);
    // Without a memory callback nothing can be found; a failure that is not allowed is reported.
    seen.clear();
    EXPECT_EQ(kxMemAlloc(16, 4, KX_ALLOC_MAY_FAIL), nullptr);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(kxMemAlloc(16, 4, 0), nullptr);
    EXPECT_EQ(seen, "Memory allocation failed. 16 bytes, 4 align");
}

void* EndAtOnce(void*)
{
    return nullptr;
}

TEST_F(KxGlueTest, AFifthThreadReusesTheOldestEndedRecord)
{
    OSHostSetVirtualClock(true);
    OSThread* first[KX_THREAD_COUNT];
    for (OSThread*& t : first)
        t = kxCreateThread(EndAtOnce, nullptr, "kes", 16, 8192, 0);
    for (int i = 1; i < KX_THREAD_COUNT; ++i)
        EXPECT_NE(first[i], first[i - 1]);
    OSSleepTicks(OSMillisecondsToTicks(1)); // all four run and end
    EXPECT_EQ(kxCreateThread(EndAtOnce, nullptr, "kes", 16, 8192, 0), first[0]);
    OSSleepTicks(OSMillisecondsToTicks(1));
    OSHostSetVirtualClock(false);
}

TEST(KxTimingTest, RawTicksAreInMilliseconds)
{
    InitTiming();
    // One tick is 1/60750 of a millisecond, about 0.0000165.
    EXPECT_DOUBLE_EQ(msecPerRawTimerTick * 60750.0, 1.0);
}
} // namespace
