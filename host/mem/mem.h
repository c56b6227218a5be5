// The expanded heap: a first-fit heap with 32-byte-aligned blocks over a caller's range.
#pragma once

#include <cstdint>

struct MEMiHeapHead;
typedef MEMiHeapHead* MEMHeapHandle;

constexpr uint16_t MEM_HEAP_OPT_0_CLEAR = 0x0001;
constexpr uint16_t MEM_HEAP_OPT_DEBUG_FILL = 0x0002;
constexpr uint16_t MEM_HEAP_OPT_THREAD_SAFE = 0x0004;

// Returns null when the range cannot hold the heap's header.
MEMHeapHandle MEMCreateExpHeapEx(void* startAddress, uint32_t size, uint16_t optFlag);
void* MEMDestroyExpHeap(MEMHeapHandle heap);
// alignment: a power of two; a negative alignment allocates from the top of the heap.
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment);
void MEMFreeToExpHeap(MEMHeapHandle heap, void* block);
uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap);
uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int alignment);
bool MEMIsInExpHeap(MEMHeapHandle heap, const void* block);
