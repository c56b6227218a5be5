// The allocation counter of the benchmarks that must not allocate inside a frame.
#include "alloc_count.h"

#include <cstddef>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

std::atomic<bool> g_counting;
std::atomic<long long> g_allocations;

namespace
{
void CountAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}
