// The allocation counter of the benchmarks that must not allocate inside a frame. Where the address
// checker runs it owns the heap, and its allocator reports every allocation (C functions and operator
// new alike) to a hook; elsewhere the C library's allocator is taken over.
#include "alloc_count.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <execinfo.h>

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
// The stacks of the first allocations counted: taken inside the allocator, so into fixed room, and only
// the return addresses (naming them would allocate).
constexpr int STACK_DEPTH = 40;
struct AllocationStack
{
    void* pcs[STACK_DEPTH];
    int depth;
};
AllocationStack g_stacks[bench::ALLOCATION_STACKS_KEPT];
std::atomic<int> g_stacksWanted;
// The walk of a stack may itself allocate on a thread's first walk; what it allocates is not followed.
thread_local bool t_walking;

void CountAllocation()
{
    if (!g_counting.load(std::memory_order_relaxed) || t_walking)
        return;
    const long long n = g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (n < g_stacksWanted.load(std::memory_order_relaxed))
    {
        t_walking = true;
        g_stacks[n].depth = backtrace(g_stacks[n].pcs, STACK_DEPTH);
        t_walking = false;
    }
}
} // namespace

#ifdef ALLOC_COUNT_HOOK
// The address checker's allocator interface (its header is not installed everywhere).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size);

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

void bench::KeepAllocationStacks(int count)
{
    // The unwinder is loaded by the first walk, which allocates: done here, before any count.
    void* warm[4];
    (void)backtrace(warm, 4);
    for (AllocationStack& stack : g_stacks)
        stack.depth = 0;
    g_stacksWanted = count < ALLOCATION_STACKS_KEPT ? count : ALLOCATION_STACKS_KEPT;
}

void bench::PrintAllocationStacks()
{
    const long long kept = g_allocations < g_stacksWanted ? g_allocations.load() : g_stacksWanted.load();
    for (int n = 0; n < kept; ++n)
    {
        std::printf("  allocation %d:\n", n + 1);
        std::fflush(stdout);
#ifdef ALLOC_COUNT_HOOK
        for (int frame = 0; frame < g_stacks[n].depth; ++frame)
        {
            char line[512];
            // A return address is just past its call: the call's own line is the byte before.
            __sanitizer_symbolize_pc(static_cast<char*>(g_stacks[n].pcs[frame]) - 1, "%F %L", line,
                                     sizeof(line));
            std::printf("    #%d %s\n", frame, line);
        }
#else
        backtrace_symbols_fd(g_stacks[n].pcs, g_stacks[n].depth, 1);
#endif
    }
    std::fflush(stdout);
}
