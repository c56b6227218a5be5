#include "support/heap_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNT_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_COUNT_MALLOC 1
#endif
#endif

#ifdef HEAP_COUNT_MALLOC
// The address checker's allocator interface (its header is not installed everywhere).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace
{
std::atomic<bool> g_counting;
std::atomic<int> g_allocations;

// The marked stretches: the calling thread's depth in each (plain, so that reading it from inside the
// allocator needs no initialisation of its own), and the counts of all threads.
thread_local int t_scopeDepth[COM_FRAME_STRETCH_COUNT];
std::atomic<bool> g_countingScopes;
std::atomic<int> g_scopeEntries[COM_FRAME_STRETCH_COUNT];
std::atomic<int> g_scopeAllocations[COM_FRAME_STRETCH_COUNT];

void CountAllocation()
{
    if (g_counting)
        ++g_allocations;
    if (!g_countingScopes)
        return;
    for (int scope = 0; scope < COM_FRAME_STRETCH_COUNT; ++scope)
        if (t_scopeDepth[scope] > 0)
            ++g_scopeAllocations[scope];
}

#ifdef BRANDVELL_TEST_HOOKS
void FollowScope(ComFrameStretch scope, bool enter)
{
    if (enter)
    {
        ++t_scopeDepth[scope];
        if (g_countingScopes)
            ++g_scopeEntries[scope];
    }
    else if (t_scopeDepth[scope] > 0)
    {
        // A stretch entered before the marks were followed leaves without having been seen to enter.
        --t_scopeDepth[scope];
    }
}
#endif

#ifdef HEAP_COUNT_MALLOC
// The address checker's allocator calls these for every malloc, calloc, realloc and aligned allocation.
void CountMalloc(const volatile void*, size_t)
{
    CountAllocation();
}

void IgnoreFree(const volatile void*) {}
#endif
} // namespace

void* operator new(std::size_t size)
{
    CountAllocation();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The form the standard library's temporary buffers take: replaced too, so that what it gives is freed by
// the same allocator as the plain form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    CountAllocation();
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
void HookTheCAllocator()
{
#ifdef HEAP_COUNT_MALLOC
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    (void)hooked;
#endif
}
} // namespace

void HeapCount_Start()
{
    HookTheCAllocator();
    g_allocations = 0;
    g_counting = true;
}

int HeapCount_Stop()
{
    g_counting = false;
    return g_allocations;
}

void HeapCount_StartScopes()
{
    HookTheCAllocator();
    for (int scope = 0; scope < COM_FRAME_STRETCH_COUNT; ++scope)
    {
        g_scopeEntries[scope] = 0;
        g_scopeAllocations[scope] = 0;
    }
#ifdef BRANDVELL_TEST_HOOKS
    // Left in place when counting stops: a thread inside a stretch then still leaves it.
    com_frameStretchHook = FollowScope;
#endif
    g_countingScopes = true;
}

HeapScopeCounts HeapCount_StopScopes()
{
    g_countingScopes = false;
    HeapScopeCounts counts = {};
    for (int scope = 0; scope < COM_FRAME_STRETCH_COUNT; ++scope)
    {
        counts.entries[scope] = g_scopeEntries[scope];
        counts.allocations[scope] = g_scopeAllocations[scope];
    }
    return counts;
}
