// The two memory banks: one host mapping each, placed below 4 GB so that an address inside a bank fits
// the 32 bits that the graphics pipe's command stream or a stored offset carries.
#include "host/os/os_control.h"
#include "host/os/os_internal.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OS_HEAP_FROM_SANITIZER 1
// The allocator interface of the address and thread checkers (its header is not installed everywhere).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
// Larger than the console's 24 and 64 MB: records hold 8-byte pointers on this host.
uint32_t g_mem1Size = 64u << 20;
uint32_t g_mem2Size = 256u << 20;

struct Bank
{
    uint8_t* base = nullptr;
    uint32_t size = 0;
    void* lo = nullptr;
    void* hi = nullptr;
};

Bank g_banks[2];

Bank& MapBank(int index)
{
    Bank& b = g_banks[index];
    if (b.base)
        return b;
    b.size = index == 0 ? g_mem1Size : g_mem2Size;
    void* p = mmap(nullptr, b.size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
    {
        fprintf(stderr, "host OS: cannot map memory bank %d (%u bytes) below 4 GB\n", index + 1, b.size);
        abort();
    }
    b.base = static_cast<uint8_t*>(p);
    b.lo = b.base;
    b.hi = b.base + b.size;
    return b;
}
} // namespace

void OSHostSetArenaSizes(uint32_t mem1Bytes, uint32_t mem2Bytes)
{
    if (!g_banks[0].base)
        g_mem1Size = mem1Bytes;
    if (!g_banks[1].base)
        g_mem2Size = mem2Bytes;
}

void os_internal::ResetArenasForTest()
{
    for (int i = 0; i < 2; ++i)
    {
        if (g_banks[i].base)
        {
            g_banks[i].lo = g_banks[i].base;
            g_banks[i].hi = g_banks[i].base + g_banks[i].size;
        }
    }
}

void OSHostGetMemoryBank(int index, void** base, uint32_t* size)
{
    Bank& b = MapBank(index == 0 ? 0 : 1);
    *base = b.base;
    *size = b.size;
}

bool os_internal::InMemoryBank(const void* addr, size_t nBytes)
{
    auto p = reinterpret_cast<uintptr_t>(addr);
    for (const Bank& b : g_banks)
    {
        auto base = reinterpret_cast<uintptr_t>(b.base);
        if (b.base && p >= base && p - base <= b.size && nBytes <= b.size - (p - base))
            return true;
    }
    return false;
}

void* OSGetMEM1ArenaLo()
{
    return MapBank(0).lo;
}
void* OSGetMEM1ArenaHi()
{
    return MapBank(0).hi;
}
void* OSGetMEM2ArenaLo()
{
    return MapBank(1).lo;
}
void* OSGetMEM2ArenaHi()
{
    return MapBank(1).hi;
}
void OSSetMEM1ArenaLo(void* addr)
{
    MapBank(0).lo = addr;
}
void OSSetMEM1ArenaHi(void* addr)
{
    MapBank(0).hi = addr;
}
void OSSetMEM2ArenaLo(void* addr)
{
    MapBank(1).lo = addr;
}
void OSSetMEM2ArenaHi(void* addr)
{
    MapBank(1).hi = addr;
}

namespace
{
size_t (*g_heapCounter)() = nullptr;
} // namespace

void OSHostSetHeapCounter(size_t (*counter)())
{
    g_heapCounter = counter;
}

size_t OSHostHeapBytesInUse()
{
#ifdef OS_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    if (g_heapCounter)
        return g_heapCounter();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
