// Every heap allocation of a benchmark program while counting is on: the C library's allocator is taken
// over (bench/alloc_count.cpp), so that operator new and the C functions alike are counted.
#pragma once

#include <atomic>

extern std::atomic<bool> g_counting;
extern std::atomic<long long> g_allocations;
