// The expanded heap: alignment, allocation from either end, freeing with coalescing.
#include "host/mem/mem.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Gives each test a heap over its own 64 KB static block, kept off the stack, and checks that
// allocations are aligned, run out cleanly and can be undone. The free size taken just after
// creation is the mark that the frees must return to.
struct Arena
{
    alignas(64) uint8_t bytes[64 * 1024];
};

TEST(ExpHeap, AlignsAndGivesEverythingBackAfterFrees)
{
    static Arena arena;
    MEMHeapHandle heap = MEMCreateExpHeapEx(arena.bytes, sizeof(arena.bytes), 0);
    ASSERT_NE(heap, nullptr);
    uint32_t freeAtStart = MEMGetTotalFreeSizeForExpHeap(heap);

    std::vector<void*> blocks;
    for (int align : {32, 64, 128, 256})
    {
        void* p = MEMAllocFromExpHeapEx(heap, 100, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(align), 0u);
        blocks.push_back(p);
    }
    // A negative alignment takes the block from the heap's top end, so it lies above the four
    // taken from the bottom.
    void* top = MEMAllocFromExpHeapEx(heap, 1000, -32);
    ASSERT_NE(top, nullptr);
    EXPECT_GT(reinterpret_cast<uintptr_t>(top), reinterpret_cast<uintptr_t>(blocks.back()));
    EXPECT_GE(reinterpret_cast<uintptr_t>(arena.bytes) + sizeof(arena.bytes),
              reinterpret_cast<uintptr_t>(top) + 1000);
    blocks.push_back(top);

    // Free in an order that needs coalescing on both sides.
    for (size_t i : {1u, 3u, 0u, 4u, 2u})
        MEMFreeToExpHeap(heap, blocks[i]);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), freeAtStart);
    // The total alone would also match with the space in pieces; one allocatable block of that
    // size shows the pieces were joined.
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap, 32), freeAtStart);
}

TEST(ExpHeap, ReportsExhaustionWithNull)
{
    static Arena arena;
    MEMHeapHandle heap = MEMCreateExpHeapEx(arena.bytes, sizeof(arena.bytes), MEM_HEAP_OPT_0_CLEAR);
    // The largest single block, so taking it leaves no room even for one byte.
    uint32_t all = MEMGetAllocatableSizeForExpHeapEx(heap, 32);
    void* p = MEMAllocFromExpHeapEx(heap, all, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p)[all - 1], 0);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap, 1, 32), nullptr);
    MEMFreeToExpHeap(heap, p);
    EXPECT_NE(MEMAllocFromExpHeapEx(heap, 1, 32), nullptr);
}
} // namespace
