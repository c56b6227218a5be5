// The locked cache: its window is GPU-visible memory, its transfers copy at once, and a transfer that runs
// past the window or past the memory it reads or writes is a host fatal error naming it; the data-cache
// range operations leave memory alone and zeroing clears whole lines.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/lc/lc.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "support/test_support.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
class LCTest : public ::testing::Test
{
  public:
    static constexpr uint32_t MEMORY_BYTES = 8192;
    std::vector<uint8_t> memory; // exactly its size, so that a copy past it is a sanitizer report
    uint8_t* window = nullptr;

    void SetUp() override
    {
        OSHostResetForTest();
        GXHostResetForTest();
        memory.resize(MEMORY_BYTES);
        // The pattern repeats only every 256 bytes, so a copy taken from a slightly wrong offset
        // does not compare equal.
        for (uint32_t i = 0; i < MEMORY_BYTES; ++i)
            memory[i] = uint8_t(i * 7 + 1);
        // Registered after the resize, because resizing a vector can move its storage; the vector
        // must keep its size from here on.
        GXHostRegisterGpuRange(memory.data(), MEMORY_BYTES, "memory");
        window = static_cast<uint8_t*>(LCGetBase());
        memset(window, 0, LC_WINDOW_BYTES);
    }
    // Runs while memory is still alive, since the fixture's members are destroyed after TearDown.
    void TearDown() override { GXHostResetForTest(); }
};

TEST_F(LCTest, WindowIsGpuVisible)
{
    const uint32_t gpu = GXHostGpuAddress(window);
    ASSERT_NE(gpu, 0u);
    EXPECT_EQ(GXHostHostPointer(gpu, LC_WINDOW_BYTES), window);
    // One byte more than the window finds no pointer, so the visible range ends exactly where the
    // window does.
    EXPECT_EQ(GXHostHostPointer(gpu, LC_WINDOW_BYTES + 1), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(window) % 32, 0u);
}

TEST_F(LCTest, TransfersCopyWholeBlocksAtOnce)
{
    // The count is in blocks of 32 bytes: 2 blocks fill window bytes 64 to 127, and the zeros at
    // 63 and 128 show that nothing spilled over.
    LCLoadBlocks(window + 64, memory.data() + 128, 2);
    EXPECT_EQ(memcmp(window + 64, memory.data() + 128, 64), 0);
    EXPECT_EQ(window[63], 0);
    EXPECT_EQ(window[128], 0);
    // Makes the window differ from what was loaded, so the store is seen to bring back the
    // window's bytes.
    window[64] = 0xEE;
    LCStoreBlocks(memory.data() + 512, window + 64, 2);
    LCQueueWait(0);
    EXPECT_EQ(LCQueueLength(), 0u);
    EXPECT_EQ(memory[512], 0xEE);
    EXPECT_EQ(memcmp(memory.data() + 513, window + 65, 63), 0);

    // A count of 0 is 128 blocks: 4 KB.
    LCLoadBlocks(window, memory.data(), 0);
    EXPECT_EQ(memcmp(window, memory.data(), 4096), 0);
    // The earlier load ended at byte 127, so this byte is still zero from SetUp unless the 4 KB
    // load ran over.
    EXPECT_EQ(window[4096], 0);

    // Data stores round up to whole blocks.
    const uint8_t before = memory[4096 + 64];
    // 40 bytes become two blocks, 64 bytes; the byte after them must keep its old value.
    LCStoreData(memory.data() + 4096, window + 100, 40);
    EXPECT_EQ(memcmp(memory.data() + 4096, window + 100, 64), 0);
    EXPECT_EQ(memory[4096 + 64], before);
}

TEST_F(LCTest, TransferPastEitherSideIsAFatalErrorNamingIt)
{
    static uint8_t unregistered[256];
    struct Case
    {
        const char* name;
        std::function<void(LCTest&)> transfer;
        std::string text; // after the host address
    };
    // The window's end is checked against the rounded length: 128 blocks from 12288 + 32 end at
    // 16416, 33 bytes become 64, and one block from 16 bytes before the end runs 16 over. The last
    // case fails because a store's source must lie in the window, even when both sides are
    // GPU-visible.
    const Case cases[] = {
        {"load past the window's end",
         [](LCTest& t) { LCLoadBlocks(t.window + LC_WINDOW_BYTES - 32, t.memory.data(), 2); },
         "run past the locked cache window"},
        {"load of 128 blocks from the window's middle",
         [](LCTest& t) { LCLoadBlocks(t.window + 12288 + 32, t.memory.data(), 0); },
         "run past the locked cache window"},
        {"load from past the memory's end",
         [](LCTest& t) { LCLoadBlocks(t.window, t.memory.data() + MEMORY_BYTES - 32, 2); },
         "run past their GPU-visible memory"},
        {"store into memory that is not GPU-visible",
         [](LCTest& t) { LCStoreBlocks(unregistered, t.window, 1); }, "run past their GPU-visible memory"},
        {"store from past the window's end",
         [](LCTest& t) { LCStoreBlocks(t.memory.data(), t.window + LC_WINDOW_BYTES - 16, 1); },
         "run past the locked cache window"},
        {"data store rounded past the window's end",
         [](LCTest& t) { LCStoreData(t.memory.data(), t.window + LC_WINDOW_BYTES - 32, 33); },
         "run past the locked cache window"},
        {"store from memory into memory",
         [](LCTest& t) { LCStoreBlocks(t.memory.data(), t.memory.data() + 64, 1); },
         "run past the locked cache window"},
    };
    // Matched to cases by position, so a case added or moved there needs the same change here.
    const std::string calls[] = {"LCLoadBlocks",  "LCLoadBlocks", "LCLoadBlocks", "LCStoreBlocks",
                                 "LCStoreBlocks", "LCStoreData",  "LCStoreBlocks"};
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> copy = memory;
        CaughtHostStop stop = CatchHostStop([&] { c.transfer(*this); });
        ASSERT_TRUE(stop.stopped);
        EXPECT_EQ(stop.stop, OS_HOST_STOP_FATAL);
        // The host address in the middle of the text varies between runs, so only its start and
        // end are compared.
        EXPECT_THAT(stop.text, ::testing::StartsWith(calls[i++] + ": "));
        EXPECT_THAT(stop.text, ::testing::EndsWith(c.text));
        EXPECT_EQ(memory, copy); // nothing was copied
    }
}

TEST(DataCache, RangeOperationsLeaveMemoryAndZeroingClearsWholeLines)
{
    // Aligned so that array indexes match cache lines: bytes 40 to 49 lie wholly in the line from
    // 32 to 63.
    alignas(32) uint8_t bytes[128];
    memset(bytes, 0xAB, sizeof(bytes));
    DCStoreRange(bytes, sizeof(bytes));
    DCFlushRange(bytes, sizeof(bytes));
    DCInvalidateRange(bytes, sizeof(bytes));
    ICInvalidateRange(bytes, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0xAB);
    DCZeroRange(bytes + 40, 10); // the line 32-63
    // Also proves that the four range operations above left the other 96 bytes as they were.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(bytes[i], i >= 32 && i < 64 ? 0 : 0xAB) << i;
}
} // namespace
