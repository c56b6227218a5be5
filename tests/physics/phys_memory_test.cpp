// The bump heap, the plan's sizing, the requirement list and the pools carved from one buffer.
#include "physics/phys_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// A heap over a 16-aligned local block, so that alignment cases are known exactly.
class HeapTest : public ::testing::Test
{
  protected:
    // Each test starts with the cursor at offset 0 of a 64-byte heap.
    void SetUp() override { heap.set(block, sizeof(block)); }
    // The block is aligned to 64, so an offset from its start is a multiple of 4, 8 or 16 exactly
    // when the address is.
    alignas(64) char block[64];
    phys_memory_heap heap;
};

TEST_F(HeapTest, SetCoversTheBlock)
{
    EXPECT_EQ(heap.m_buffer_start, block);
    EXPECT_EQ(heap.m_buffer_cur, block);
    EXPECT_EQ(heap.m_user_start, block);
    EXPECT_EQ(heap.m_buffer_end, block + 64);
}

TEST_F(HeapTest, ExactFitSucceedsAndOneByteShortFailsUnchanged)
{
    ASSERT_EQ(heap.allocate(3, 1, "head"), block);
    // 61 bytes remain; at alignment 4 the block would start at 4 and leave 60.
    EXPECT_EQ(heap.allocate(61, 4, "short"), nullptr);
    // A refused request must not keep its alignment padding. If the cursor had moved to 4, the
    // exact request for 61 bytes below would fail.
    EXPECT_EQ(heap.m_buffer_cur, block + 3);
    EXPECT_EQ(heap.allocate(61, 1, "exact"), block + 3);
    EXPECT_EQ(heap.m_buffer_cur, block + 64);
    EXPECT_EQ(heap.allocate(1, 1, "past"), nullptr);
    EXPECT_EQ(heap.m_buffer_cur, block + 64);
    // Nothing more, but nothing less either: an empty request at the end still fits.
    EXPECT_EQ(heap.allocate(0, 1, "empty"), block + 64);
}

TEST_F(HeapTest, BlocksStartAtTheirAlignment)
{
    struct Case
    {
        int skip, size, align;
        long expected_offset;
    };
    // The expected offset is the skip rounded up to the alignment. A skip of 5 at alignment 8
    // gives 8 and a skip of 17 at alignment 2 gives 18, while 16 at alignment 16 is already
    // aligned and stays.
    const Case cases[] = {{1, 4, 4, 4},    {5, 8, 8, 8},   {1, 16, 16, 16},
                          {16, 4, 16, 16}, {17, 1, 2, 18}, {3, 1, 1, 3}};
    for (const Case& c : cases)
    {
        heap.reset();
        ASSERT_NE(heap.allocate(c.skip, 1, nullptr), nullptr);
        char* p = heap.allocate(c.size, c.align, nullptr);
        EXPECT_EQ(p - block, c.expected_offset) << c.skip << " then " << c.size << " at " << c.align;
        EXPECT_EQ(heap.m_buffer_cur, p + c.size);
    }
}

TEST_F(HeapTest, RequestsNoBlockCanHoldAreRefused)
{
    heap.allocate(8, 1, nullptr);
    // Sizes near the top of an int, and the alignment rounding near the end, must not wrap into a fit.
    const struct
    {
        // With 8 bytes taken, 56 remain, so 57 cannot fit, and rounding up to 16 leaves just 48.
        // Negative sizes and alignments that are not positive powers of two (0, 3, -16) are
        // refused too.
        int size, align;
    } cases[] = {{INT_MAX, 1}, {INT_MAX, 64}, {57, 16}, {-1, 4}, {4, 0}, {4, 3}, {4, -16}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(heap.allocate(c.size, c.align, nullptr), nullptr) << c.size << " at " << c.align;
        EXPECT_EQ(heap.m_buffer_cur, block + 8);
    }
    // A heap that was never given a block has no room, even for one byte.
    phys_memory_heap unset;
    EXPECT_EQ(unset.allocate(1, 1, nullptr), nullptr);
}

TEST_F(HeapTest, UserStartIsWhereResetReturns)
{
    heap.allocate(10, 1, nullptr);
    heap.capture_user_start();
    heap.allocate(20, 1, nullptr);
    heap.reset_to_user_start();
    EXPECT_EQ(heap.m_buffer_cur, block + 10);
    // A full reset goes back to the start of the block but keeps the captured mark, so a later
    // reset_to_user_start would still land on offset 10.
    heap.reset();
    EXPECT_EQ(heap.m_buffer_cur, block);
    EXPECT_EQ(heap.m_user_start, block + 10);
}

TEST(MemoryPlanTest, EntriesStartAtTheirOwnAlignment)
{
    phys_memory_pool_info_list list;
    // Two contributors: an odd total first, then an entry of alignment 16, then a 4-aligned pool.
    ASSERT_TRUE(list.add(3, 1, 7, false));
    ASSERT_TRUE(list.add(48, 16, 2, true));
    ASSERT_TRUE(list.add(12, 4, 3, true));
    ASSERT_TRUE(list.add(100, 8, 0, true));
    phys_memory_manager_new pmm;
    ASSERT_TRUE(pmm.calc_size(list));
    // 21 -> 32, + 96 = 128, + 36 = 164, -> 168 for the empty entry.
    EXPECT_EQ(pmm.m_memory_buffer_size, 168);
    // The plan takes the strictest alignment among its entries, here 16 out of 1, 16, 4 and 8,
    // because one buffer has to suit them all.
    EXPECT_EQ(pmm.m_memory_buffer_alignment, 16);
}

TEST(MemoryPlanTest, APlanPastAnIntIsRefused)
{
    phys_memory_pool_info_list list;
    // 2047 blocks of 2^20 bytes come to 2,146,435,072, just under INT_MAX. One block more makes
    // exactly 2^31, which an int cannot hold.
    list.add(1 << 20, 16, 2047, true);
    phys_memory_manager_new pmm;
    ASSERT_TRUE(pmm.calc_size(list));
    EXPECT_EQ(pmm.m_memory_buffer_size, 2047 << 20);
    list.add(1 << 20, 16, 1, true);
    EXPECT_FALSE(pmm.calc_size(list));
    // The refusal also clears the size left by the earlier successful plan, so a caller cannot go
    // on with a stale value.
    EXPECT_EQ(pmm.m_memory_buffer_size, 0);
    phys_memory_pool_info_list huge;
    // Here a single entry overflows by itself. The low 32 bits of INT_MAX * INT_MAX are 1, so a
    // wrapped product would look like a one-byte plan.
    huge.add(INT_MAX, 4, INT_MAX, true);
    EXPECT_FALSE(pmm.calc_size(huge));
}

TEST(MemoryPlanTest, TheSixtyFifthEntryIsRefused)
{
    phys_memory_pool_info_list list;
    for (int i = 0; i < PHYS_MEMORY_POOL_INFO_COUNT; ++i)
        ASSERT_TRUE(list.add(i + 1, 4, 1, true));
    EXPECT_FALSE(list.add(999, 4, 1, true));
    EXPECT_EQ(list.m_list_pmpi_count, PHYS_MEMORY_POOL_INFO_COUNT);
    // Sizes were added as i + 1, so the last entry holds 64. Finding it intact shows that the
    // refused 999 overwrote nothing.
    EXPECT_EQ(list.m_list_pmpi[63].m_object_size, 64);
}

// The members take 17 bytes and the type has only the alignment of an int, so 16-byte alignment
// must come from the pool's slots. It has no constructor of its own, so a reused slot keeps its
// old contents.
struct Rec
{
    int id;
    char pad[13];
};

// A manager over a buffer planned for a number of pool slots (plus optional spare bytes).
class PoolTest : public ::testing::Test
{
  protected:
    // Call this before the first add: it sizes the plan, lines up the buffer and connects the pool
    // to its manager.
    void start(int slots, int spare = 0)
    {
        phys_memory_pool_info_list list;
        list.add(phys_free_list<Rec>::slot_size(), alignof(phys_free_list<Rec>::T_internal), slots, true);
        list.add(1, 1, spare, false);
        ASSERT_TRUE(pmm.calc_size(list));
        // The 16 extra bytes leave room to move the base up by as many as 15.
        buffer.assign(static_cast<size_t>(pmm.m_memory_buffer_size) + 16, 0);
        char* base = buffer.data();
        // An address ending in 8 moves up by 8. The outer modulo turns the 16 of an already
        // aligned address into 0.
        base += (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16;
        // The manager is told only the planned size, so the extra bytes cannot hide a plan that is
        // too small.
        pmm.set_buffer(base, pmm.m_memory_buffer_size);
        pool.m_pmm = &pmm;
    }
    std::vector<Rec*> listed() const
    {
        std::vector<Rec*> out;
        for (auto it = pool.begin(); it != pool.end(); ++it)
            out.push_back(*it);
        return out;
    }

    // Declared first and so destroyed last: the manager and pool point into this storage. For the
    // same reason it must not be resized after start.
    std::vector<char> buffer;
    phys_memory_manager_new pmm;
    phys_free_list<Rec> pool;
};

TEST_F(PoolTest, SlotsAreSixteenAlignedAndFillThePlanExactly)
{
    static_assert(phys_free_list<Rec>::slot_size() % PHYS_SLOT_ALIGNMENT == 0);
    start(3);
    Rec* r[3];
    for (Rec*& p : r)
    {
        p = pool.add(0, "rec");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % PHYS_SLOT_ALIGNMENT, 0u);
    }
    // The cursor ends exactly at the end of the buffer, so no padding is lost between slots.
    EXPECT_EQ(pmm.m_allocater.m_buffer_cur, pmm.m_allocater.m_buffer_end);
    EXPECT_EQ(pool.add(0, "rec"), nullptr);
    EXPECT_EQ(pool.get_count(), 3);
    // Newest first.
    EXPECT_EQ(listed(), (std::vector<Rec*>{r[2], r[1], r[0]}));
}

TEST_F(PoolTest, ARemovedSlotIsTakenAgainWithoutTouchingTheBuffer)
{
    start(4);
    Rec* a = pool.add(0, nullptr);
    Rec* b = pool.add(0, nullptr);
    Rec* c = pool.add(0, nullptr);
    a->id = 1;
    b->id = 2;
    c->id = 3;
    // One planned slot is still uncarved, so only an unmoved cursor proves that the next add
    // reuses b's slot.
    char* cur = pmm.m_allocater.m_buffer_cur;
    pool.remove(b);
    EXPECT_EQ(pool.get_count(), 2);
    EXPECT_EQ(listed(), (std::vector<Rec*>{c, a}));
    Rec* again = pool.add(0, nullptr);
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->id, 2) << "a plain record is handed out as it was left";
    EXPECT_EQ(pmm.m_allocater.m_buffer_cur, cur);
    // The reused slot goes to the front: the list follows the order of takes, not of addresses.
    EXPECT_EQ(listed(), (std::vector<Rec*>{b, c, a}));
    pool.remove(nullptr);
    EXPECT_EQ(pool.get_count(), 3);
}

TEST_F(PoolTest, RemovingWhileIteratingTakesTheNextFirst)
{
    start(6);
    std::vector<Rec*> all;
    for (int i = 0; i < 6; ++i)
    {
        all.push_back(pool.add(0, nullptr));
        all.back()->id = i;
    }
    for (auto it = pool.begin(); it != pool.end();)
    {
        // The successor is fetched before the removal, because removing an element unlinks the
        // slot the iterator stands on.
        auto next = it.next_after_remove();
        if ((*it)->id % 2)
            pool.remove(*it);
        it = next;
    }
    EXPECT_EQ(listed(), (std::vector<Rec*>{all[4], all[2], all[0]}));
    EXPECT_EQ(pool.get_count(), 3);
}

TEST_F(PoolTest, APoolPlannedForNoneStillCarvesFromSpareRoom)
{
    // The planned count sizes the buffer but does not limit the pool. Two slots' worth of spare
    // bytes therefore allow two takes, and the third fails.
    start(0, 2 * phys_free_list<Rec>::slot_size());
    EXPECT_NE(pool.add(0, nullptr), nullptr);
    EXPECT_NE(pool.add(0, nullptr), nullptr);
    EXPECT_EQ(pool.add(0, nullptr), nullptr);
    EXPECT_EQ(pool.get_count(), 2);
}

TEST_F(PoolTest, RandomTakesAndRemovesMatchAVector)
{
    start(40);
    // The fixed seed makes a failing operation number repeatable.
    std::mt19937 rng(1042);
    std::vector<Rec*> model; // newest first, as the pool lists them
    int next_id = 0;
    for (int op = 0; op < 4000; ++op)
    {
        if (rng() % 2)
        {
            Rec* r = pool.add(0, nullptr);
            // With all 40 slots live, add must return null and leave both the pool and the model
            // unchanged.
            if (model.size() == 40)
            {
                ASSERT_EQ(r, nullptr);
                continue;
            }
            ASSERT_NE(r, nullptr);
            // A slot that is still live must not be handed out a second time.
            ASSERT_EQ(std::find(model.begin(), model.end(), r), model.end());
            r->id = next_id++;
            model.insert(model.begin(), r);
        }
        else if (!model.empty())
        {
            const size_t i = rng() % model.size();
            pool.remove(model[i]);
            model.erase(model.begin() + static_cast<long>(i));
        }
        ASSERT_EQ(pool.get_count(), static_cast<int>(model.size()));
        ASSERT_EQ(listed(), model) << "after op " << op;
    }
    // However they interleaved, the slots never left the planned buffer.
    for (Rec* r : model)
    {
        EXPECT_GE(reinterpret_cast<char*>(r), pmm.m_allocater.m_buffer_start);
        EXPECT_LE(reinterpret_cast<char*>(r) + phys_free_list<Rec>::slot_size(),
                  pmm.m_allocater.m_buffer_end);
    }
}

// An element type with a constructor has it run on every take, reused slots included.
struct Counted
{
    int value;
    Counted() : value(42) {}
};

TEST(PoolConstructorTest, ConstructorRunsOnEveryTake)
{
    alignas(16) char block[256];
    phys_memory_manager_new pmm;
    pmm.set_buffer(block, sizeof(block));
    phys_free_list<Counted> pool;
    pool.m_pmm = &pmm;
    Counted* c = pool.add(0, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 42);
    // Without a constructor call on reuse, this 7 would still be there after the next add.
    c->value = 7;
    pool.remove(c);
    EXPECT_EQ(pool.add(0, nullptr)->value, 42);
}
} // namespace
