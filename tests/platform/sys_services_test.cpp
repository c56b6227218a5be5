// System services: the millisecond clock, the event queue, the fatal-error layout and the heap.
#include "platform/sys_services.h"

#include "support/test_support.h"

#include <cstring>
#include <string>

namespace
{
// Adds nothing to EngineTest; it gives these tests a suite name of their own.
class SysServicesTest : public EngineTest
{
};

TEST_F(SysServicesTest, MillisecondsStartAtZeroAndCount60750TicksEach)
{
    OSHostSetVirtualClock(true);
    // The first call fixes the zero point, so later readings count from here.
    EXPECT_EQ(Sys_Milliseconds(), 0);
    OSHostAdvanceClock(60000);
    EXPECT_EQ(Sys_Milliseconds(), 0);
    // 60000 ticks are rounded down to 0 ms; the 750 more make 60750, exactly 1 ms, so the
    // remainder was not lost between the readings.
    OSHostAdvanceClock(750);
    EXPECT_EQ(Sys_Milliseconds(), 1);
}

TEST_F(SysServicesTest, QueueOverflowDropsTheOldestEvent)
{
    // The queue holds 256 events. The 257th pushes out value 0, and the loop below reads 1 to 256
    // in order.
    for (int i = 0; i < 257; ++i)
        Sys_QueEvent(1, SE_GESTURE, i, 1, 0, 0, nullptr);
    EXPECT_STREQ(
        com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES],
        "Sys_QueEvent: overflow\n");
    for (int i = 1; i < 257; ++i)
    {
        sysEvent_t ev = Sys_GetEvent();
        ASSERT_EQ(ev.evType, SE_GESTURE);
        ASSERT_EQ(ev.evValue, i);
    }
    EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
}

TEST_F(SysServicesTest, EventTimeZeroTakesTheClock)
{
    OSHostSetVirtualClock(true);
    // Sets the clock's zero before it is moved on.
    Sys_Milliseconds();
    OSHostAdvanceClock(OSMillisecondsToTicks(42));
    Sys_QueEvent(0, SE_CHAR, 'a', 0, 0, 0, nullptr);
    EXPECT_EQ(Sys_GetEvent().evTime, 42);
    sysEvent_t none = Sys_GetEvent();
    EXPECT_EQ(none.evType, SE_NONE);
    // An empty queue still returns an event, of type SE_NONE and stamped with the current time.
    EXPECT_EQ(none.evTime, 42);
}

TEST_F(SysServicesTest, FatalLayoutBreaksLongLinesWithATab)
{
    std::string msg(60, 'x');
    msg[40] = ' ';
    msg[55] = ' ';
    char out[1024];
    Sys_LayoutFatalText(msg.c_str(), out, sizeof(out));
    // The line breaks at the last space that fits, 55 and not 40. The tab is put in before that
    // space, which stays, so 60 characters become 61.
    std::string expected = msg.substr(0, 55) + "\t" + msg.substr(55);
    EXPECT_EQ(std::string(out), expected);
}

TEST_F(SysServicesTest, SysErrorPrintsAndStopsOnTheFatalScreen)
{
    // Sys_Error does not return; CatchHostStop gives control back to the test.
    CaughtHostStop stop = CatchHostStop([] { Sys_Error("disc %s", "gone"); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_FATAL);
    EXPECT_EQ(stop.text, "disc gone");
    EXPECT_STREQ(
        com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES],
        "^1Sys_Error: disc gone\n");
}

TEST_F(SysServicesTest, SnapVectorTruncatesTowardZero)
{
    float v[3] = {0.5f, -0.5f, 2.0f};
    Sys_SnapVector(v);
    EXPECT_EQ(v[0], 0.0f);
    // -0.5 may become negative zero, which compares equal to 0.0f.
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 2.0f);
    float w[3] = {3.7f, -3.7f, 0.0f};
    Sys_SnapVector(w);
    EXPECT_EQ(w[0], 3.0f);
    // Rounding down would give -4 here.
    EXPECT_EQ(w[1], -3.0f);
}

TEST_F(SysServicesTest, HeapHandsOutAlignedBlocksAndStopsWhenFull)
{
    void* a = Sys_HeapAlloc(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    Sys_HeapFree(a);
    // The heap's own bookkeeping takes some of its space, so a block of the full size cannot fit.
    CaughtHostStop stop = CatchHostStop([] { Sys_HeapAlloc(SYS_HEAP_SIZE); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.text.rfind("Out of memory: size=307200 free=", 0), 0u);
}

// The heap lives on across the fixtures' resets of the host; what takes the arena afterwards (the
// fatal thread reads the symbol file at its start) must not write over the heap's blocks.
TEST_F(SysServicesTest, AfterAHostResetTheArenaStartsPastTheHeap)
{
    void* a = Sys_HeapAlloc(100);
    Sys_HeapFree(a);
    // The fixture is reset by hand in mid-test; the framework's own TearDown then matches this
    // second SetUp.
    EngineTest::TearDown();
    EngineTest::SetUp();
    const uint8_t* lo = static_cast<const uint8_t*>(OSGetMEM2ArenaLo());
    ASSERT_FALSE(MEMIsInExpHeap(gHeapMem2, lo + 64));
    // Plays the part of whoever takes the arena next. If it overlapped the heap, these bytes would
    // damage its blocks before the allocation below.
    memset(OSGetMEM2ArenaLo(), 0xA5, 256);
    a = Sys_HeapAlloc(100);
    EXPECT_NE(a, nullptr);
    Sys_HeapFree(a);
}

TEST_F(SysServicesTest, QuitUnwindsToTheQuitPoint)
{
    bool quit = false;
    try
    {
        Sys_Quit();
    }
    catch (const SysQuitUnwind& q)
    {
        // Stays false if Sys_Quit returns or the value is different.
        quit = q.value == -1;
    }
    EXPECT_TRUE(quit);
}
} // namespace
