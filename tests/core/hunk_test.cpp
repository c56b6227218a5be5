// Hunk, pages, growable allocators, large locals and the file-data cache.
#include "core/hunk.h"

#include "core/pmem.h"
#include "core/threads.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstring>

namespace
{
// Checks the memory layers from the bottom up: whole pages, the two-ended hunk with its file-data
// cache, the growable users built on pages, the scratch buffer behind LargeLocal, and the shared
// script strings. These layers keep global state, so the fixture resets pages, hunk and threads
// both before and after each test; addresses and counters can then be compared with exact values.
// Tests that need a second thread start it with Sys_CreateThread and sleep on a virtual clock to
// let it run. The string tests use a fixture of their own, which sets up both script instances.
class HunkTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Sys_ResetThreadsForTest();
    }
    void TearDown() override
    {
        OSHostResetForTest();
        Sys_ResetThreadsForTest();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        EngineTest::TearDown();
    }
};

// An empty range counts as zero filled.
bool IsZeroFilled(const void* p, size_t n)
{
    const uint8_t* b = (const uint8_t*)p;
    for (size_t i = 0; i < n; ++i)
    {
        if (b[i])
            return false;
    }
    return true;
}

// Serves as the allocator callback of the file-data cache. Its memory comes from the low end of
// the hunk, which is why clearing to a low mark can reach the cached records.
void* HunkLowAlloc(int size)
{
    return Hunk_AllocLowInternal(size);
}

// ---- pages -----------------------------------------------------------------------------------------

TEST_F(HunkTest, ReservationsTakeWholePagesAndFreedPagesAreFoundAgain)
{
    uint8_t* a = (uint8_t*)Z_VirtualReserve(1, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, g_ZMemBuf);
    // One byte costs a whole page.
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT - 1);
    // One byte more than a page takes two pages, 1 and 2, so the free index moves on to page 3.
    uint8_t* b = (uint8_t*)Z_VirtualReserve(ZMEM_PAGE_SIZE + 1, "b");
    EXPECT_EQ(b, g_ZMemBuf + ZMEM_PAGE_SIZE);
    EXPECT_EQ(g_pageFreeIndex, 3);
    // Freeing page 0 pulls the free index back to it, and the next one-page request gets the same
    // address again.
    Z_VirtualFreeInternal(a);
    EXPECT_EQ(g_pageFreeIndex, 0);
    EXPECT_EQ(Z_VirtualReserve(100, "c"), a);
    // Passing block b on the way to a free run leaves the free index where it was.
    Z_VirtualFreeInternal(a);
    // Page 0 is free but stands alone before block b on pages 1 and 2, so a run of two pages is
    // first found at page 3. The index stays at 0, as that page is still the first free one.
    uint8_t* d = (uint8_t*)Z_VirtualReserve(2 * ZMEM_PAGE_SIZE, "d");
    EXPECT_EQ(d, g_ZMemBuf + 3 * ZMEM_PAGE_SIZE);
    EXPECT_EQ(g_pageFreeIndex, 0);
    // The low-water mark: at the worst moment b and d held two pages each, 4 in all.
    EXPECT_EQ(g_minNumPagesFree, ZMEM_PAGE_COUNT - 4);
}

TEST_F(HunkTest, ReservationFailsWhenNoRunIsLongEnough)
{
    EXPECT_EQ(Z_VirtualReserve((ZMEM_PAGE_COUNT + 1) * ZMEM_PAGE_SIZE, "x"), nullptr);
    ASSERT_NE(Z_VirtualReserve(ZMEM_PAGE_COUNT * ZMEM_PAGE_SIZE, "all"), nullptr);
    EXPECT_EQ(Z_VirtualReserve(1, "y"), nullptr);
    // With no page left, the reserving call returns null, while the allocating call stops the
    // host. Callers of the latter get no null to test for.
    CaughtHostStop stop = CatchHostStop([] { Z_VirtualAllocInternal(1); });
    EXPECT_TRUE(stop.stopped);
}

TEST_F(HunkTest, CommittedAllocationsAreZeroFilled)
{
    uint8_t* p = (uint8_t*)Z_VirtualAllocInternal(100);
    // The whole committed page is checked, not just the 100 bytes asked for.
    EXPECT_TRUE(IsZeroFilled(p, ZMEM_PAGE_SIZE));
}

// ---- hunk ------------------------------------------------------------------------------------------

TEST_F(HunkTest, LowAllocationsAreAlignedZeroFilledAndPermanent)
{
    Com_InitHunkMemory();
    ASSERT_NE(s_hunkData, nullptr);
    EXPECT_EQ(s_hunkTotal, HUNK_TOTAL_SIZE);
    uint8_t* a = (uint8_t*)Hunk_AllocLowInternal(10);
    uint8_t* b = (uint8_t*)Hunk_AllocLowInternal(10);
    EXPECT_EQ((uintptr_t)a % 32, 0u);
    // Ten bytes end at offset 10, and the next block starts at the following multiple of 32.
    EXPECT_EQ(b - a, 32);
    EXPECT_TRUE(IsZeroFilled(a, 10));
    EXPECT_TRUE(Hunk_DataOnHunk(a));
    // The end of the hunk is exclusive: the first byte past it is not on the hunk.
    EXPECT_FALSE(Hunk_DataOnHunk(s_hunkData + s_hunkTotal));
    // Dirties the block, so that the zero check after its reuse proves it was cleared again.
    memset(b, 0xAB, 10);
    int mark = Hunk_SetMarkLow();
    // The mark is not rounded up: b starts at 32 and takes 10 bytes, giving 42.
    EXPECT_EQ(mark, 42);
    // Offset 32 keeps a, which ends at 10, and gives up b, so the next allocation lands on b's
    // address.
    Hunk_ClearToMarkLow(32);
    uint8_t* again = (uint8_t*)Hunk_AllocLowInternal(10);
    EXPECT_EQ(again, b);
    EXPECT_TRUE(IsZeroFilled(again, 10));
}

TEST_F(HunkTest, HighPermanentAllocationDropsTemporaryHighMemory)
{
    Com_InitHunkMemory();
    uint8_t* top = s_hunkData + s_hunkTotal;
    uint8_t* t1 = (uint8_t*)Hunk_AllocateTempMemoryHighInternal(20);
    // The high end grows downwards in steps of 32: 20 bytes take 32.
    EXPECT_EQ(t1, top - 32);
    EXPECT_EQ(hunk_high.temp, 32);
    EXPECT_EQ(hunk_high.permanent, 0);
    // The temporary block is dropped first, so the 100 bytes, rounded up to 128, are measured from
    // the top and overlap t1. Temporary high memory must not be used after a permanent high
    // allocation.
    uint8_t* p = (uint8_t*)Hunk_AllocInternal(100);
    EXPECT_EQ(p, top - 128);
    EXPECT_EQ(hunk_high.temp, hunk_high.permanent);
    EXPECT_TRUE(IsZeroFilled(p, 100));
    // Clearing takes the temporary level back to the permanent 128, not to zero.
    Hunk_AllocateTempMemoryHighInternal(16);
    Hunk_ClearTempMemoryHigh();
    EXPECT_EQ(hunk_high.temp, 128);
    Hunk_AllocLowInternal(64);
    // Set by hand to stand for temporary memory at the low end.
    hunk_low.temp = 200;
    Hunk_ClearTempMemory();
    EXPECT_EQ(hunk_low.temp, hunk_low.permanent);
}

TEST_F(HunkTest, ExhaustionIsADropErrorWithThePlainTextMarker)
{
    Com_InitHunkMemory();
    // The message gives the total as 3600 KB, so 3 MB low and 1 MB high cannot both fit. The sizes
    // are cut to whole megabytes, and the high figure already includes the request that failed.
    Hunk_AllocLowInternal(3 * 1048576);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15Hunk_AllocAlign failed on 1048576 bytes (total 3 MB, low 3 MB, high 1 MB)",
                     Hunk_AllocInternal(1048576));
    // Empties both ends, so that the next message counts its own requests only.
    Hunk_Clear();
    Hunk_AllocInternal(2 * 1048576);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15Hunk_AllocLowAlign failed on 2097152 bytes (total 3 MB, low 2 MB, high 2 MB)",
                     Hunk_AllocLowInternal(2 * 1048576));
    Hunk_Clear();
    // 4000000 / 1024 = 3906.25, printed as 3906 KB.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15Hunk_AllocateTempMemoryHigh: failed on 4000000 bytes (total 3600 KB, low 0 KB, "
                     "high 3906 KB)",
                     Hunk_AllocateTempMemoryHighInternal(4000000));
    // This is more than the hunk's 3600 KB, so a refused request counts towards the peak as well.
    EXPECT_GE(s_hunkMaxUsed, 4000000);
}

TEST_F(HunkTest, ClearToMarkDropsCachedFileDataAboveTheMark)
{
    Com_InitHunkMemory();
    // Only the addresses of these matter: the cache hands back the pointer it was given. They are
    // not on the hunk, so what is dropped at the mark is the cache's record, not the data.
    static int below;
    static int above;
    static int nameless;
    Hunk_SetDataForFile(FILEDATA_ACTOR_SCRIPTS, "maps/below.gsc", &below, HunkLowAlloc);
    int mark = Hunk_SetMarkLow();
    // The returned name is the cache's own copy. It keeps the case it was given, although lookups
    // ignore case, and it lives on the hunk only as long as its record.
    const char* copy = Hunk_SetDataForFile(FILEDATA_ACTOR_SCRIPTS, "maps/Above.gsc", &above, HunkLowAlloc);
    // A record without a name shares the cache with the named ones, so the lookups and the
    // clearing below must cope with it.
    Hunk_AddData(FILEDATA_ANIM_LIST, &nameless, HunkLowAlloc);
    EXPECT_STREQ(copy, "maps/Above.gsc");
    EXPECT_TRUE(Hunk_DataOnHunk(copy));
    EXPECT_EQ(Hunk_FindDataForFile(FILEDATA_ACTOR_SCRIPTS, "MAPS/above.gsc"), &above);
    // The type is part of the key: the same name under another type is not found.
    EXPECT_EQ(Hunk_FindDataForFile(FILEDATA_PATHNODE_SCRIPTS, "maps/above.gsc"), nullptr);
    // Records made after the mark go and the one made before it stays.
    Hunk_ClearToMarkLow(mark);
    EXPECT_EQ(Hunk_FindDataForFile(FILEDATA_ACTOR_SCRIPTS, "maps/above.gsc"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(FILEDATA_ACTOR_SCRIPTS, "maps/below.gsc"), &below);
    Hunk_Clear();
    EXPECT_EQ(Hunk_FindDataForFile(FILEDATA_ACTOR_SCRIPTS, "maps/below.gsc"), nullptr);
}

TEST_F(HunkTest, DebugMemoryIsFatal)
{
    EXPECT_COM_ERROR(ERR_FATAL, "script debug info is not enabled", Hunk_AllocDebugMem(16));
    EXPECT_COM_ERROR(ERR_FATAL, "script debug info is not enabled", Hunk_FreeDebugMem(nullptr));
}

// ---- growable allocators ---------------------------------------------------------------------------

TEST_F(HunkTest, UserAllocatorsCommitAsTheyGrowAndChainRecords)
{
    // The third argument makes a user fixed and the fourth marks it as temporary memory; the last
    // is its type.
    HunkUser* user = Hunk_UserCreate(ZMEM_PAGE_SIZE, "parse", false, true, false, 3);
    EXPECT_EQ(user->current, user);
    EXPECT_EQ((uintptr_t)user->pos % 32, 0u);
    // The record sits at the start of its own pages, so allocations begin behind it, on a multiple
    // of 32.
    EXPECT_GE(user->pos, (uint8_t*)(user + 1));
    EXPECT_EQ(user->locked, (uint8_t*)user + ZMEM_PAGE_SIZE);
    uint8_t* a = (uint8_t*)Hunk_UserAlloc(user, 1000, 8);
    // pos points just past the newest block.
    EXPECT_EQ(a, user->pos - 1000);
    uint8_t* big = (uint8_t*)Hunk_UserAlloc(user, 65000, 4);
    EXPECT_NE(user->current, user); // the second request did not fit the head
    HunkUser* grown = user->current;
    EXPECT_EQ(user->next, grown);
    // The chained record takes over the flags and type of the head.
    EXPECT_TRUE(grown->tempMem);
    EXPECT_EQ(grown->type, 3);
    EXPECT_FALSE(grown->fixed);
    EXPECT_GE(big, (uint8_t*)grown);
    EXPECT_LE(big + 65000, grown->end);
    EXPECT_TRUE(IsZeroFilled(big, 65000));
    int freeBefore = g_numPagesFree;
    Hunk_UserDestroy(user);
    // Destroying the head frees the whole chain: one page for the head and one for the grown
    // record.
    EXPECT_EQ(g_numPagesFree, freeBefore + 2);
}

// A user clears what it wrote when it goes, so the next commit of its pages may skip them: whatever
// takes them next (another user, a plain allocation, a grown record) must still see zeros only.
TEST_F(HunkTest, PagesAUserGivesBackAreZeroForWhateverTakesThemNext)
{
    HunkUser* user = Hunk_UserCreate(3 * ZMEM_PAGE_SIZE, "program", false, false, false, 0);
    uint8_t* head = (uint8_t*)user;
    uint8_t* a = (uint8_t*)Hunk_UserAlloc(user, 70000, 1); // commits a second page
    memset(a, 0xab, 70000);
    Hunk_UserSetPos(user, a + 10); // written bytes past a moved-back pos must be cleared too
    uint8_t* b = (uint8_t*)Hunk_UserAlloc(user, 20, 1);
    // These bytes overlap the start of a, yet the older writes reach much further. Clearing only
    // up to pos would leave 0xab behind.
    memset(b, 0xcd, 20);
    Hunk_UserDestroy(user);
    uint8_t* plain = (uint8_t*)Z_VirtualAllocInternal(3 * ZMEM_PAGE_SIZE);
    // The zero check means something only if the same pages came back.
    ASSERT_EQ(plain, head);
    EXPECT_TRUE(IsZeroFilled(plain, 3 * ZMEM_PAGE_SIZE));
    // A plain allocation's pages are its own to write: given back, they are zeroed again when reused.
    memset(plain, 0xef, 3 * ZMEM_PAGE_SIZE);
    Z_VirtualFreeInternal(plain);
    HunkUser* again = Hunk_UserCreate(3 * ZMEM_PAGE_SIZE, "program", false, false, false, 0);
    ASSERT_EQ((uint8_t*)again, head);
    // Two pages still fit behind the record at the start of the three reserved ones.
    uint8_t* c = (uint8_t*)Hunk_UserAlloc(again, 2 * ZMEM_PAGE_SIZE, 1);
    EXPECT_TRUE(IsZeroFilled(c, 2 * ZMEM_PAGE_SIZE));
    Hunk_UserDestroy(again);
}

TEST_F(HunkTest, FixedUserExhaustionIsFatalAndOversizeRequestsStop)
{
    HunkUser* fixed = Hunk_UserCreate(ZMEM_PAGE_SIZE, "temp", true, false, false, 0);
    // The record itself takes part of the page, so a request for a full page cannot fit. A fixed
    // user may not chain another record and raises an error.
    EXPECT_COM_ERROR(ERR_FATAL, "Hunk_UserAlloc: out of memory", Hunk_UserAlloc(fixed, ZMEM_PAGE_SIZE, 4));
    HunkUser* growable = Hunk_UserCreate(ZMEM_PAGE_SIZE, "parse", false, false, false, 0);
    // A growable user could chain, but a new record of one page would be too small as well, so the
    // host stops instead of growing without end.
    CaughtHostStop stop = CatchHostStop([&] { Hunk_UserAlloc(growable, ZMEM_PAGE_SIZE, 4); });
    EXPECT_TRUE(stop.stopped);
}

TEST_F(HunkTest, AlignVariantsNeverSplitAValueAcrossALine)
{
    HunkUser* user = Hunk_UserCreate(4 * ZMEM_PAGE_SIZE, "temp", true, false, false, 0);
    // The starting pos is a multiple of 32, so line is one too, and the offsets below count from a
    // line boundary.
    uint8_t* line = user->pos + 64;
    // A value moves only if it would cross offset 32: 4 bytes at 30 would end at 34 and go to 32,
    // while 4 bytes at 28 end exactly at 32 and stay.
    struct
    {
        int offset;
        int size;
        int expected; // offset from line of the result
    } cases[] = {
        {30, 4, 32}, {28, 4, 28}, {31, 2, 32}, {30, 2, 30}, {31, 1, 31}, {31, 8, 32}, {29, 3, 29},
    };
    for (auto& c : cases)
    {
        Hunk_UserSetPos(user, line + c.offset);
        EXPECT_EQ((uint8_t*)Hunk_UserAllocAlign(user, c.size), line + c.expected)
            << c.offset << " " << c.size;
    }
    // The strict variant also aligns by size: 2 bytes at 29 go to 30 and 4 bytes go to 32. Three
    // bytes stay at the odd 29, and 8 bytes are content with 28.
    struct
    {
        int offset;
        int size;
        int expected;
    } strict[] = {{29, 4, 32}, {29, 2, 30}, {29, 3, 29}, {28, 8, 28}};
    for (auto& c : strict)
    {
        Hunk_UserSetPos(user, line + c.offset);
        EXPECT_EQ((uint8_t*)Hunk_UserAllocAlignStrict(user, c.size), line + c.expected);
    }
}

// ---- large locals ----------------------------------------------------------------------------------

void* serverBlock;
void* serverBlock2;

// Runs on the server thread. Both blocks are given back before it ends, so the main thread may
// compare the saved addresses but not use the memory.
void TakeRightBlocks(unsigned int)
{
    LargeLocal a(1000);
    serverBlock = a.GetBuf();
    {
        LargeLocal b(10);
        serverBlock2 = b.GetBuf();
    }
}

TEST_F(HunkTest, LargeLocalsTakeTheLeftEndOnTheMainThreadAndTheRightElsewhere)
{
    LargeLocal_StaticInit();
    void* first;
    {
        LargeLocal a(10);
        LargeLocal b(100);
        first = a.GetBuf();
        EXPECT_EQ((uint8_t*)b.GetBuf() - (uint8_t*)a.GetBuf(), 12); // rounded up to 4
    }
    {
        LargeLocal c(1);
        EXPECT_EQ(c.GetBuf(), first); // both were given back
    }
    OSHostSetVirtualClock(true);
    Sys_CreateThread(TakeRightBlocks, THREAD_CONTEXT_SERVER);
    // Lets the server thread run to its end, so that the addresses below are filled in.
    Sys_Sleep(1);
    OSHostSetVirtualClock(false);
    // first is the left end of the buffer, so the server's block ends exactly at the right end.
    EXPECT_EQ((uint8_t*)serverBlock, (uint8_t*)first + LARGE_LOCAL_BUF_SIZE - 1000);
    // The second block lies below the first, its 10 bytes rounded up to 12.
    EXPECT_EQ((uint8_t*)serverBlock2, (uint8_t*)serverBlock - 12);
    // The limit is checked after rounding: 262145 becomes 262148, the number in the message.
    EXPECT_COM_ERROR(ERR_FATAL, "LargeLocal: 262148 bytes (limit is 262144)",
                     LargeLocal big(LARGE_LOCAL_BUF_SIZE + 1));
    LargeLocalReset();
}

// The portal walk holds a 131,072-byte block across code that may raise an error: unwinding must give
// the block back, and the buffer holds two such blocks.
TEST_F(HunkTest, ALargeLocalIsGivenBackWhenAnErrorUnwindsPastIt)
{
    LargeLocal_StaticInit();
    // Half of the buffer's 262144 bytes.
    constexpr int WALK_SCRATCH = 131072;
    void* first;
    {
        LargeLocal walk(WALK_SCRATCH);
        first = walk.GetBuf();
    }
    EXPECT_COM_ERROR(ERR_DROP, "More than 256 queued portals", {
        LargeLocal walk(WALK_SCRATCH);
        static_cast<uint8_t*>(walk.GetBuf())[WALK_SCRATCH - 1] = 1;
        Com_Error(ERR_DROP, "More than %i queued portals", 256);
    });
    {
        LargeLocal again(WALK_SCRATCH);
        // A block lost in the unwinding would keep this one from starting at the left end and
        // leave no room for the second.
        EXPECT_EQ(again.GetBuf(), first);
        LargeLocal second(WALK_SCRATCH);
        EXPECT_EQ(static_cast<uint8_t*>(second.GetBuf()), static_cast<uint8_t*>(first) + WALK_SCRATCH);
    }
    LargeLocalReset();
}
} // namespace

namespace
{
bool serverReleased;

// The flag is set while the block is still held, because the destructor runs only on return.
// Whoever gets the space afterwards therefore finds it already true.
void HoldMostOfTheBuffer(unsigned int)
{
    LargeLocal held(200000);
    Sys_Sleep(5);
    serverReleased = true;
}

bool serverTookAll;

// The flag is reached only once the constructor has been granted the block.
void TakeTheWholeBuffer(unsigned int)
{
    // A size equal to the limit is still allowed; only a larger one is an error.
    LargeLocal all(LARGE_LOCAL_BUF_SIZE);
    serverTookAll = true;
}

TEST_F(HunkTest, AnEmptyBufferGrantsItsWholeSizeOffTheMainThread)
{
    LargeLocal_StaticInit();
    serverTookAll = false;
    OSHostSetVirtualClock(true);
    Sys_CreateThread(TakeTheWholeBuffer, THREAD_CONTEXT_SERVER);
    Sys_Sleep(5);
    OSHostSetVirtualClock(false);
    EXPECT_TRUE(serverTookAll);
    LargeLocalReset();
}

TEST_F(HunkTest, ALargeLocalThatDoesNotFitWaitsForABlockToComeBack)
{
    LargeLocal_StaticInit();
    serverReleased = false;
    OSHostSetVirtualClock(true);
    Sys_CreateThread(HoldMostOfTheBuffer, THREAD_CONTEXT_SERVER);
    Sys_Sleep(1); // the server takes its block from the right end
    OSTime t0 = OSGetTime();
    {
        // The server's 200000 bytes leave 62144, too few for 100000, so this constructor blocks
        // until the server thread returns its block.
        LargeLocal mine(100000);
        EXPECT_TRUE(serverReleased);
        // The server sleeps 5 ms, of which 1 ms had passed before t0, leaving at least 4 ms to
        // wait.
        EXPECT_GE(OSGetTime() - t0, OSMillisecondsToTicks(4));
    }
    OSHostSetVirtualClock(false);
}

// ---- shared strings --------------------------------------------------------------------------------

class HunkStringTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        SL_Init(SCRIPTINSTANCE_CLIENT);
    }

    // Gives 0 for a text the instance does not hold, so an absent string needs no separate check.
    static unsigned int Refs(const char* text, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        unsigned int id = SL_FindString(text, inst);
        return id ? RefString_RefCount(GetRefString(inst, id)) : 0;
    }
};

TEST_F(HunkStringTest, CopiesOfOneTextShareStorageAndCountReferences)
{
    // A local array, so that the returned pointer can be shown to be a copy and not the caller's
    // own text.
    char text[] = "fog_density";
    const char* a = CopyStringInternal(text, SCRIPTINSTANCE_SERVER);
    const char* b = CopyStringInternal("fog_density", SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, text);
    EXPECT_STREQ(a, "fog_density");
    EXPECT_EQ(Refs("fog_density"), 2u);
    // The canonical copy is a string of the instance, not of the other one.
    EXPECT_EQ(SL_FindString("fog_density", SCRIPTINSTANCE_CLIENT), 0u);
    // The shared pointer is the string table's own text, not a second buffer.
    EXPECT_EQ(a,
              SL_ConvertToString(SL_FindString("fog_density", SCRIPTINSTANCE_SERVER), SCRIPTINSTANCE_SERVER));

    // Each copy needs its own free: the first takes the count from 2 to 1, the second removes the
    // string.
    FreeStringInternal(a, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(Refs("fog_density"), 1u);
    FreeStringInternal(b, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(SL_FindString("fog_density", SCRIPTINSTANCE_SERVER), 0u);
}

TEST_F(HunkStringTest, FreeingATextWithNoCanonicalCopyChangesNothing)
{
    const char* kept = CopyStringInternal("kept", SCRIPTINSTANCE_SERVER);
    FreeStringInternal("never copied", SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(Refs("kept"), 1u);
    EXPECT_STREQ(kept, "kept");
}

TEST_F(HunkStringTest, ReplaceCopiesFirstThenFreesTheOldText)
{
    const char* slot = nullptr;
    ReplaceStringInternal(&slot, "first", SCRIPTINSTANCE_SERVER); // an empty slot frees nothing
    EXPECT_STREQ(slot, "first");
    EXPECT_EQ(Refs("first"), 1u);

    // The same text again: its only reference is the slot's, so the text must survive the swap.
    const char* before = slot;
    // The new text is the old one. Copying first raises the count to 2 and the free takes it back
    // to 1; freeing first would drop the last reference to the text still to be copied.
    ReplaceStringInternal(&slot, slot, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(Refs("first"), 1u);

    ReplaceStringInternal(&slot, "second", SCRIPTINSTANCE_SERVER);
    EXPECT_STREQ(slot, "second");
    // The slot held the only reference, so the replaced text is gone from the table.
    EXPECT_EQ(SL_FindString("first", SCRIPTINSTANCE_SERVER), 0u);
    EXPECT_EQ(Refs("second"), 1u);
}
} // namespace
