// Physical memory: phases at both ends of both banks, their order rules and the out-of-memory stop.
#include "core/pmem.h"

#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstdint>
#include <memory>

namespace
{
class PMemTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Created after the base set-up and destroyed before the base tear-down, so its lifetime
        // nests inside the engine fixture's.
        pristine_ = std::make_unique<PristinePhysicalMemory>();
    }
    void TearDown() override
    {
        // Reset by hand, because the member's own destructor would run only after TearDown, when
        // the base fixture has already been taken down.
        pristine_.reset();
        EngineTest::TearDown();
    }

  private:
    std::unique_ptr<PristinePhysicalMemory> pristine_;
};

// Stops at the first non-zero byte. A length of zero counts as filled.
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

TEST_F(PMemTest, BanksAreAlignedAndGlobalsIsOpenInTheHighEnd)
{
    for (const PhysicalMemory* pmem : {&g_mem, &g_mem2})
    {
        EXPECT_EQ((uintptr_t)pmem->buf % PHYS_ARENA_ALIGN, 0u);
        EXPECT_EQ(pmem->size % PHYS_ARENA_ALIGN, 0u);
        EXPECT_GT(pmem->size, 0u);
        // The one entry in the high end is the open "Globals" phase, whose name is checked below.
        // The low end has no open phase, so its name is null.
        EXPECT_EQ(pmem->prim[PHYS_ALLOC_HIGH].allocListCount, 1u);
    }
    EXPECT_STREQ(g_mem.name, "mem1");
    EXPECT_STREQ(g_mem2.name, "mem2");
    EXPECT_STREQ(PMem_GetAllocName(PHYS_ALLOC_HIGH), "Globals");
    EXPECT_EQ(PMem_GetAllocName(PHYS_ALLOC_LOW), nullptr);
    // Both banks lie below 4 GB, so their addresses fit 32 bits.
    EXPECT_LT((uintptr_t)g_mem.buf + g_mem.size, (uintptr_t)1 << 32);
    EXPECT_LT((uintptr_t)g_mem2.buf + g_mem2.size, (uintptr_t)1 << 32);
}

TEST_F(PMemTest, HighAllocationIsAlignedZeroFilledAtTheTop)
{
    // The high end's pos is an offset from buf and grows downwards, so this is the address just
    // past the free bytes. The next high block must end at or below it.
    uint8_t* top = g_mem2.buf + g_mem2.prim[PHYS_ALLOC_HIGH].pos;
    uint32_t freeBefore = PMem_GetFreeMem2Amount();
    // Dirty the bytes first, so the zero fill is what the test sees.
    memset(top - 256, 0xAB, 256);
    uint8_t* block = (uint8_t*)PMem_AllocNamed(100, 128, PHYS_MEM2, PHYS_ALLOC_HIGH, "t", TRACK_MISC);
    EXPECT_EQ((uintptr_t)block % 128, 0u);
    // Together with the next line this pins the block to the highest place possible: it ends at or
    // below the top, yet the next 128-byte boundary up would leave fewer than 100 bytes.
    EXPECT_LE(block + 100, top);
    EXPECT_GT(block + 128, top - 100);
    EXPECT_TRUE(IsZeroFilled(block, 100));
    // Rounding the block down to its alignment may use up extra bytes, so the free amount can fall
    // by more than the 100 requested.
    EXPECT_GE(freeBefore - PMem_GetFreeMem2Amount(), 100u);
    EXPECT_EQ(PMem_GetFreeAmount(), g_mem.size); // MEM1 untouched
}

TEST_F(PMemTest, LowAllocationsBumpUpwardsWithAlignment)
{
    uint8_t* a = (uint8_t*)PMem_AllocNamed(10, 4, PHYS_MEM1, PHYS_ALLOC_LOW, "a", TRACK_MISC);
    uint8_t* b = (uint8_t*)PMem_AllocNamed(10, 64, PHYS_MEM1, PHYS_ALLOC_LOW, "b", TRACK_MISC);
    EXPECT_EQ(a, g_mem.buf);
    // The first block ends at offset 10, which rounds up to 64 for the second. Adding its 10 bytes
    // leaves the low position at 74.
    EXPECT_EQ(b, g_mem.buf + 64);
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_LOW].pos, 74u);
    // The amount is the low position minus the high one, so it is negative while a gap remains and
    // its size is the room left.
    EXPECT_EQ(PMem_GetOverAllocatedSize(), 74 - (int)g_mem.prim[PHYS_ALLOC_HIGH].pos);
}

TEST_F(PMemTest, ExactFillSucceedsAndOneMoreByteStops)
{
    uint32_t gap = PMem_GetFreeAmount();
    // An alignment of 1 adds no padding, so the request takes the gap to the last byte and the two
    // ends meet exactly.
    PMem_AllocNamed(gap, 1, PHYS_MEM1, PHYS_ALLOC_LOW, "fill", TRACK_MISC);
    EXPECT_EQ(PMem_GetOverAllocatedSize(), 0);
    EXPECT_EQ(PMem_GetFreeAmount(), 0u);

    CaughtHostStop low =
        CatchHostStop([] { PMem_AllocNamed(1, 1, PHYS_MEM1, PHYS_ALLOC_LOW, "x", TRACK_MISC); });
    EXPECT_TRUE(low.stopped);
    EXPECT_EQ(low.stop, OS_HOST_STOP_FATAL);
    // The shortfall is recorded even though the allocation stops: one byte wanted with none free
    // gives 1, and the 8-byte request from the high end below gives 8.
    EXPECT_EQ(PMem_GetOverAllocatedSize(), 1);
    CaughtHostStop high =
        CatchHostStop([] { PMem_AllocNamed(8, 1, PHYS_MEM1, PHYS_ALLOC_HIGH, "x", TRACK_MISC); });
    EXPECT_TRUE(high.stopped);
    EXPECT_EQ(PMem_GetOverAllocatedSize(), 8);
    EXPECT_EQ(PMem_GetFreeAmount(), 0u); // a failed allocation moves nothing
}

TEST_F(PMemTest, RequestNearFourGigabytesFailsInsteadOfWrapping)
{
    CaughtHostStop stop =
        CatchHostStop([] { PMem_AllocNamed(0xFFFFFF00u, 128, PHYS_MEM2, PHYS_ALLOC_LOW, "x", TRACK_MISC); });
    EXPECT_TRUE(stop.stopped);
    // Read as a signed 32-bit number, 0xFFFFFF00 is -256, which would look like spare room. The
    // shortfall must still come out positive.
    EXPECT_GT(PMem_GetOverAllocatedSize(), 0);
    stop =
        CatchHostStop([] { PMem_AllocNamed(0xFFFFFF00u, 128, PHYS_MEM2, PHYS_ALLOC_HIGH, "x", TRACK_MISC); });
    EXPECT_TRUE(stop.stopped);
}

TEST_F(PMemTest, PhasesCloseOnlyNewestFirst)
{
    // A phase covers both banks, so both positions are noted and must return to these values when
    // it is freed.
    uint32_t before = g_mem.prim[PHYS_ALLOC_HIGH].pos;
    uint32_t before2 = g_mem2.prim[PHYS_ALLOC_HIGH].pos;
    PMem_BeginAlloc("A", PHYS_ALLOC_HIGH, TRACK_MISC);
    PMem_AllocNamed(1000, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "a", TRACK_MISC);
    PMem_AllocNamed(1000, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "a", TRACK_MISC);
    // Ending a phase closes it but keeps its memory; only PMem_Free gives the bytes back.
    PMem_EndAlloc("A", PHYS_ALLOC_HIGH);
    PMem_BeginAlloc("B", PHYS_ALLOC_HIGH, TRACK_MISC);
    PMem_AllocNamed(500, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "b", TRACK_MISC);
    PMem_EndAlloc("B", PHYS_ALLOC_HIGH);

    PMem_Free("B", PHYS_ALLOC_HIGH);
    // B's bytes are gone and A's remain. A's 1000 bytes, rounded down to a 32-byte boundary, took
    // 1024.
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].pos, before - 1024);
    PMem_Free("A", PHYS_ALLOC_HIGH);
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].pos, before);
    EXPECT_EQ(g_mem2.prim[PHYS_ALLOC_HIGH].pos, before2);
    // Only the "Globals" entry is left, so both freed phases also gave up their list entries.
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].allocListCount, 1u);
}

TEST_F(PMemTest, FreeingAnOlderPhaseFirstIsFatalAndLaterRollsBackBoth)
{
    uint32_t before = g_mem.prim[PHYS_ALLOC_HIGH].pos;
    PMem_BeginAlloc("A", PHYS_ALLOC_HIGH, TRACK_MISC);
    PMem_AllocNamed(1000, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "a", TRACK_MISC);
    // B begins while A is still open, as no PMem_EndAlloc comes between them. That makes A the
    // older of two live phases.
    PMem_BeginAlloc("B", PHYS_ALLOC_HIGH, TRACK_MISC);
    PMem_AllocNamed(500, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "b", TRACK_MISC);
    EXPECT_COM_ERROR(ERR_FATAL, "free does not match allocation", PMem_Free("A", PHYS_ALLOC_HIGH));
    // A was marked freed before the error, so closing B now takes A back with it.
    PMem_Free("B", PHYS_ALLOC_HIGH);
    // One call gave back both phases: the position is where it stood before A began, not where B
    // began.
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].pos, before);
}

TEST_F(PMemTest, UnknownNamesAndAllocationsOutsideAPhaseAreAccepted)
{
    uint32_t before = g_mem.prim[PHYS_ALLOC_LOW].pos;
    // A name with no matching phase is ignored: nothing moves and no error is raised.
    PMem_Free("nothing", PHYS_ALLOC_LOW);
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_LOW].pos, before);
    // No phase is open in the low end here, yet the allocation still succeeds.
    EXPECT_NE(PMem_AllocNamed(16, 16, PHYS_MEM1, PHYS_ALLOC_LOW, "loose", TRACK_MISC), nullptr);
}

TEST_F(PMemTest, ResumeNamesThePhaseWithoutANewEntry)
{
    PMem_BeginAlloc("level", PHYS_ALLOC_LOW, TRACK_MISC);
    PMem_EndAlloc("level", PHYS_ALLOC_LOW);
    // The name belongs to the open phase only, so ending it gives null although the entry stays in
    // the list.
    EXPECT_EQ(PMem_GetAllocName(PHYS_ALLOC_LOW), nullptr);
    PMem_ResumeAlloc("level", PHYS_ALLOC_LOW, TRACK_MISC);
    EXPECT_STREQ(PMem_GetAllocName(PHYS_ALLOC_LOW), "level");
    // Resuming reuses the entry that PMem_BeginAlloc made. The count would be 2 in each bank if it
    // had added another.
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_LOW].allocListCount, 1u);
    EXPECT_EQ(g_mem2.prim[PHYS_ALLOC_LOW].allocListCount, 1u);
}

TEST_F(PMemTest, EndAllocLowersMinFreeAndNeverRaisesIt)
{
    EXPECT_EQ(PMem_GetMinFreeAmount(), g_mem.size);
    PMem_BeginAlloc("p", PHYS_ALLOC_LOW, TRACK_MISC);
    PMem_AllocNamed(4096, 32, PHYS_MEM1, PHYS_ALLOC_LOW, "p", TRACK_MISC);
    PMem_AllocNamed(2048, 32, PHYS_MEM2, PHYS_ALLOC_LOW, "p", TRACK_MISC);
    EXPECT_EQ(PMem_GetMinFreeAmount(), g_mem.size); // only a phase end records it
    PMem_EndAlloc("p", PHYS_ALLOC_LOW);
    uint32_t low = PMem_GetMinFreeAmount();
    // The phase end records the free amount of both banks as it stands at that moment.
    EXPECT_EQ(low, PMem_GetFreeAmount());
    EXPECT_EQ(PMem_GetMinFreeMem2Amount(), PMem_GetFreeMem2Amount());
    PMem_Free("p", PHYS_ALLOC_LOW);
    // All the memory is free again by now, so this phase end sees a larger amount. The recorded
    // minimum must stay at the lower value.
    PMem_EndAlloc("p", PHYS_ALLOC_LOW);
    EXPECT_EQ(PMem_GetMinFreeAmount(), low);
    EXPECT_EQ(PMem_PhysUsed(&g_mem), 0u);
}

TEST(AlignTest, RoundsToPowersOfTwo)
{
    // Rounding up adds 127 and clears the low seven bits: 0x1001 + 0x7F = 0x1080. An address
    // already on the boundary stays where it is, and rounding down only clears the bits.
    EXPECT_EQ(AlignUp((void*)0x1001, 128), (void*)0x1080);
    EXPECT_EQ(AlignUp((void*)0x1000, 128), (void*)0x1000);
    EXPECT_EQ(AlignDn((void*)0x10FF, 128), (void*)0x1080);
}
} // namespace
