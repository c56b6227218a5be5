// Every heap allocation of a benchmark program while counting is on: the C library's allocator is taken
// over, or the address checker's reports to a hook (bench/alloc_count.cpp), so that operator new and the
// C functions alike are counted.
#pragma once

#include <atomic>

extern std::atomic<bool> g_counting;
extern std::atomic<long long> g_allocations;

namespace bench
{
// Whether the count sees one allocation made on purpose (a frame's zero proves nothing otherwise); says
// why not when it does not. Called before the first count.
bool AllocationCountSeesTheHeap();
// Keeps the call stacks of the first `count` allocations counted from the next count on (at most
// ALLOCATION_STACKS_KEPT), whichever thread makes them, for PrintAllocationStacks to name where they come
// from.
constexpr int ALLOCATION_STACKS_KEPT = 8;
void KeepAllocationStacks(int count);
// The stacks kept since KeepAllocationStacks, symbolized, after the count has stopped.
void PrintAllocationStacks();
// Prints the allocations per frame of one case; true when there were none.
bool ReportAllocationsPerFrame(const char* label, long long allocations, long long frames);
} // namespace bench
