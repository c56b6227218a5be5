// Slot pools, the library clock and the path normaliser of the streaming file library.
#include "platform/kes/qx.h"
#include "support/test_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The pool's entry sits inside the caller's record, here behind the payload. The pool is given the
// address of the first entry and steps by sizeof(Record) to reach the others.
struct Record
{
    int payload;
    qxSlotEntry slotEntry;
};

TEST(KesSlotPool, HandlesCarryIndexAndGeneration)
{
    std::vector<Record> records(128);
    qxSlotPool pool;
    ASSERT_TRUE(qxSlotPoolInit(&pool, &records[0].slotEntry, 128, sizeof(Record)));
    // The mask covers the index bits and the generation lies above them: with 8 index bits, 0x105
    // is record 5 in generation 1.
    EXPECT_EQ(pool.mask, 255u);
    uint32_t handles[6];
    for (uint32_t& h : handles)
        h = qxSlotNew(&pool);
    EXPECT_EQ(handles[0], 0x100u);
    EXPECT_EQ(handles[5], 0x105u);
    EXPECT_EQ(qxSlotIndex(&pool, 0x105), 5);
    EXPECT_EQ(qxSlotEntryPtr(&pool, 0x105), &records[5].slotEntry);

    qxSlotFree(&pool, 0x105);
    EXPECT_EQ(qxSlotIndex(&pool, 0x105), -1);
    EXPECT_EQ(qxSlotIndex(&pool, 0x80000105), -1); // the free record's own handle
    // Freed records go to the end of the free list: record 5 comes back after the other 122.
    for (int i = 6; i < 128; ++i)
        EXPECT_EQ(qxSlotNew(&pool), 0x100u | unsigned(i));
    // The second use of record 5 raises its generation to 2, which is what makes the old 0x105
    // stale.
    EXPECT_EQ(qxSlotNew(&pool), 0x205u);
    EXPECT_EQ(qxSlotIndex(&pool, 0x105), -1); // stale
    EXPECT_EQ(qxSlotIndex(&pool, 0x205), 5);
    EXPECT_EQ(qxSlotNew(&pool), QX_SLOT_INVALID);
    // The mask lets through indexes up to 255, so the count of 128 needs a check of its own.
    EXPECT_EQ(qxSlotIndex(&pool, 0x1FF), -1); // index beyond the count
    qxSlotFree(&pool, 0x105);                 // a stale handle frees nothing
    EXPECT_EQ(qxSlotIndex(&pool, 0x205), 5);
}

TEST(KesSlotPool, ReuseOrderIterationAndLimits)
{
    Record records[2];
    qxSlotPool pool;
    ASSERT_TRUE(qxSlotPoolInit(&pool, &records[0].slotEntry, 2, sizeof(Record)));
    EXPECT_EQ(pool.mask, 3u);
    uint32_t a = qxSlotNew(&pool);
    uint32_t b = qxSlotNew(&pool);
    EXPECT_EQ(qxSlotFirst(&pool), a);
    EXPECT_EQ(qxSlotNext(&pool, a), b);
    EXPECT_EQ(qxSlotNext(&pool, b), QX_SLOT_INVALID);
    // Freed in the reverse of the order they were taken, so that the next handle shows which end
    // of the free list is used.
    qxSlotFree(&pool, b);
    qxSlotFree(&pool, a);
    EXPECT_EQ(qxSlotFirst(&pool), QX_SLOT_INVALID);
    EXPECT_EQ(qxSlotIndex(&pool, qxSlotNew(&pool)), 1); // record 1 was freed first
    EXPECT_EQ(qxSlotNext(&pool, 0x12345), QX_SLOT_INVALID);

    std::vector<Record> many(2);
    // Only two records stand behind this count, so the pool must refuse it before it writes any
    // entry.
    EXPECT_FALSE(qxSlotPoolInit(&pool, &many[0].slotEntry, 1048576, sizeof(Record)));
    // The step from record to record may not be smaller than the entry itself.
    EXPECT_FALSE(qxSlotPoolInit(&pool, &many[0].slotEntry, 1, sizeof(qxSlotEntry) - 1));
    ASSERT_TRUE(qxSlotPoolInit(&pool, &many[0].slotEntry, 1, sizeof(Record)));
    EXPECT_EQ(pool.mask, 1u);
}

TEST(KesSlotPool, GenerationSkipsZeroWhenItWraps)
{
    Record record;
    qxSlotPool pool;
    ASSERT_TRUE(qxSlotPoolInit(&pool, &record.slotEntry, 1, sizeof(Record)));
    // With one record, bit 0 is the index, bit 31 marks a free record and the bits between are the
    // generation, here all ones. The next generation would be 0, so it becomes 1, and 1 << 1 gives
    // handle 2.
    record.slotEntry.slot = 0xFFFFFFFE; // free, at the last generation
    EXPECT_EQ(qxSlotNew(&pool), 2u);    // generation 0 is skipped
}

TEST(KesPathFix, NormalisesSeparatorsAndDotSegments)
{
    struct Case
    {
        const char* src;
        // The room in the output including the terminator: 4 leaves three letters of abcdef.
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"\\\\server\\a\\\\b\\.\\c", 256, "\\\\server/a/b/c"},
        {"./a/./b", 256, "a/b"},
        {"x:./a", 256, "x:a"},
        {"abcdef", 4, "abc"},
        {"/a\\b//c", 256, "/a/b/c"},
        {"a/b.c/./d", 256, "a/b.c/d"},
        {"", 1, ""},
    };
    for (const Case& c : cases)
    {
        char out[256];
        EXPECT_EQ(qxPathFix(c.src, out, c.size), out);
        EXPECT_STREQ(out, c.expected) << c.src;
        char inPlace[256];
        std::snprintf(inPlace, sizeof(inPlace), "%s", c.src);
        // The result is never longer than the source in these cases, so one buffer can serve as
        // both.
        qxPathFix(inPlace, inPlace, c.size);
        EXPECT_STREQ(inPlace, c.expected) << c.src << " in place";
    }
    char out[4];
    EXPECT_EQ(qxPathFix("a", out, 0), nullptr);
}

class KesClockTest : public EngineTest
{
};

TEST_F(KesClockTest, CountsMillisecondsFromTheFirstCall)
{
    OSHostSetVirtualClock(true);
    // Forgets the earlier start, so that the next qxTime call becomes the zero point.
    qxResetTimeForTest();
    EXPECT_EQ(qxTime(), 0u);
    // Advances by 5.5 ms; the half is cut off, not rounded up.
    OSHostAdvanceClock(OSMillisecondsToTicks(5) + OS_TICKS_PER_MSEC / 2);
    EXPECT_EQ(qxTime(), 5u);
    EXPECT_EQ(qx_time, 5u);
    OSHostSetVirtualClock(false);
}

} // namespace
