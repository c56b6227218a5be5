// Inflate work memory: a fixed buffer with a first-fit, address-sorted block table, reached by zlib
// through its allocation hooks, so no inflate stream takes memory from the heap.
#include "database/db_local.h"

#include <cstring>
#include <mutex>

namespace
{
struct ZipAllocation
{
    uint8_t* address;
    int size;
    bool used;
};

alignas(16) uint8_t g_zipBuffer[ZIP_BUFFER_SIZE];
ZipAllocation g_zipAllocations[ZIP_MAX_ALLOCATIONS];
int g_zipAllocationCount;
bool g_zipInit;
// The fast-file reader and the network decompression may inflate on two threads at once; the engine's
// numbered critical sections are empty in this build, so the table keeps a lock of its own.
std::mutex g_zipLock;
} // namespace

void* Zip_Alloc(int size)
{
    std::lock_guard<std::mutex> lock(g_zipLock);
    if (!g_zipInit)
    {
        g_zipAllocations[0] = {g_zipBuffer, ZIP_BUFFER_SIZE, false};
        g_zipAllocationCount = 1;
        g_zipInit = true;
    }
    if (size < 0 || size > ZIP_BUFFER_SIZE)
        return nullptr;
    int blockSize = size + 4 - size % 4;
    for (int i = 0; i < g_zipAllocationCount; ++i)
    {
        ZipAllocation* a = &g_zipAllocations[i];
        if (a->used || a->size < blockSize)
            continue;
        // A full table hands out the whole block instead of splitting it.
        if (a->size - blockSize > ZIP_SPLIT_MIN && g_zipAllocationCount < ZIP_MAX_ALLOCATIONS)
        {
            memmove(&g_zipAllocations[i + 2], &g_zipAllocations[i + 1],
                    (g_zipAllocationCount - i - 1) * sizeof(ZipAllocation));
            g_zipAllocations[i + 1] = {a->address + blockSize, a->size - blockSize, false};
            a->size = blockSize;
            ++g_zipAllocationCount;
        }
        a->used = true;
        return a->address;
    }
    return nullptr;
}

void Zip_Free(void* ptr)
{
    std::lock_guard<std::mutex> lock(g_zipLock);
    for (int i = 0; i < g_zipAllocationCount; ++i)
    {
        if (g_zipAllocations[i].address != ptr)
            continue;
        g_zipAllocations[i].used = false;
        if (i + 1 < g_zipAllocationCount && !g_zipAllocations[i + 1].used)
        {
            g_zipAllocations[i].size += g_zipAllocations[i + 1].size;
            memmove(&g_zipAllocations[i + 1], &g_zipAllocations[i + 2],
                    (g_zipAllocationCount - i - 2) * sizeof(ZipAllocation));
            --g_zipAllocationCount;
        }
        return;
    }
}

void* zcalloc(void* opaque, unsigned int items, unsigned int size)
{
    uint64_t bytes = (uint64_t)items * size;
    if (bytes > ZIP_BUFFER_SIZE)
        return nullptr;
    return Zip_Alloc((int)bytes);
}

void zcfree(void* opaque, void* ptr)
{
    Zip_Free(ptr);
}

void Zip_BeginAlloc(int prim) {}

void Zip_EndAlloc() {}

#ifdef BRANDVELL_TEST_HOOKS
void Zip_ResetForTest()
{
    std::lock_guard<std::mutex> lock(g_zipLock);
    g_zipInit = false;
    g_zipAllocationCount = 0;
}

int Zip_GetAllocationCount()
{
    return g_zipAllocationCount;
}

int Zip_GetUsedBytes()
{
    int used = 0;
    for (int i = 0; i < g_zipAllocationCount; ++i)
        used += g_zipAllocations[i].used ? g_zipAllocations[i].size : 0;
    return used;
}
#endif
