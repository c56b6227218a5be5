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

#ifdef HEAP_COUNT_MALLOC
// The address checker's allocator calls these for every malloc, calloc, realloc and aligned allocation.
void CountMalloc(const volatile void*, size_t)
{
    if (g_counting)
        ++g_allocations;
}

void IgnoreFree(const volatile void*) {}
#endif
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The form the standard library's temporary buffers take: replaced too, so that what it gives is freed by
// the same allocator as the plain form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_counting)
        ++g_allocations;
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

void HeapCount_Start()
{
#ifdef HEAP_COUNT_MALLOC
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    (void)hooked;
#endif
    g_allocations = 0;
    g_counting = true;
}

int HeapCount_Stop()
{
    g_counting = false;
    return g_allocations;
}
