// The allocation counter of the benchmarks that must not allocate inside a frame. Where the address
// checker runs it owns the heap, and its allocator reports every allocation (C functions and operator
// new alike) to a hook; elsewhere the C library's allocator is taken over.
#include "alloc_count.h"

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_COUNT_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_COUNT_HOOK 1
#endif
#endif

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

#ifdef ALLOC_COUNT_HOOK
// The address checker's allocator interface (its header is not installed everywhere).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace
{
void CountMalloc(const volatile void*, size_t)
{
    CountAllocation();
}

void IgnoreFree(const volatile void*) {}
} // namespace
#else
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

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
#endif

bool bench::AllocationCountSeesTheHeap()
{
#ifdef ALLOC_COUNT_HOOK
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    (void)hooked;
#endif
    g_allocations = 0;
    g_counting = true;
    int* volatile probe = new int(1);
    delete probe;
    g_counting = false;
    if (g_allocations == 1)
        return true;
    std::printf("the allocation count does not see the heap (%lld for one allocation)\n",
                g_allocations.load());
    return false;
}

bool bench::ReportAllocationsPerFrame(const char* label, long long allocations, long long frames)
{
    const double perFrame = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    std::printf("  heap allocations per frame, %s: %.3f (%lld in %lld frames)\n", label, perFrame,
                allocations, frames);
    return allocations == 0;
}
