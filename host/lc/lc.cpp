// The locked cache: the switch, the 16 KB window and its transfers, each a copy made at once after both
// of its sides have been checked.
#include "host/lc/lc.h"

#include "host/gx/gx.h"
#include "host/os/os.h"

#include <cstdio>
#include <cstring>

namespace
{
// Stands in for the locked cache with a static array. Each transfer works out its size in bytes,
// has Check test the cache side and the memory side, and then copies before it returns, so nothing
// is ever queued. The enable flag is only kept and reported; transfers do not consult it.
bool g_lcEnabled;
alignas(32) uint8_t g_window[LC_WINDOW_BYTES];

[[noreturn]] void Fail(const char* text)
{
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, text);
}

bool InWindow(const void* p, uint32_t bytes)
{
    auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(g_window);
    // Subtracting from the window's size, rather than adding to the address, keeps a huge count
    // from wrapping. At offset 16352, 32 bytes fit and 64 do not.
    return at >= base && at - base <= LC_WINDOW_BYTES && bytes <= LC_WINDOW_BYTES - (at - base);
}

// Memory that a transfer reads or writes must be GPU-visible as a whole, as DMA reaches nothing else.
bool InMemory(const void* p, uint32_t bytes)
{
    uint32_t gpu = GXHostGpuAddress(p);
    // The address must translate back to the same pointer for the full length. The window is
    // excluded, so it cannot serve as the memory side.
    return gpu != 0 && !InWindow(p, 1) && GXHostHostPointer(gpu, bytes) == p;
}

void Check(const char* call, const void* cacheSide, const void* memorySide, uint32_t bytes)
{
    char text[200];
    if (!InWindow(cacheSide, bytes))
    {
        snprintf(text, sizeof(text), "%s: %u bytes at %p run past the locked cache window", call, bytes,
                 cacheSide);
        Fail(text);
    }
    if (!InMemory(memorySide, bytes))
    {
        snprintf(text, sizeof(text), "%s: %u bytes at %p run past their GPU-visible memory", call, bytes,
                 memorySide);
        Fail(text);
    }
}

uint32_t BlockBytes(uint32_t numBlocks)
{
    // A count of 3 gives 96 bytes and 0 gives 4096, a quarter of the window.
    return (numBlocks == 0 ? 128 : numBlocks) * LC_BLOCK_BYTES;
}
} // namespace

void LCEnable()
{
    g_lcEnabled = true;
}

void LCDisable()
{
    g_lcEnabled = false;
}

bool LCIsEnabled()
{
    return g_lcEnabled;
}

void* LCGetBase()
{
    return g_window;
}

void LCLoadBlocks(void* destTag, const void* srcAddr, uint32_t numBlocks)
{
    const uint32_t bytes = BlockBytes(numBlocks);
    Check("LCLoadBlocks", destTag, srcAddr, bytes);
    memmove(destTag, srcAddr, bytes);
}

void LCStoreBlocks(void* destAddr, const void* srcTag, uint32_t numBlocks)
{
    const uint32_t bytes = BlockBytes(numBlocks);
    // Check takes the cache side first, which for a store is the source.
    Check("LCStoreBlocks", srcTag, destAddr, bytes);
    memmove(destAddr, srcTag, bytes);
}

void LCStoreData(void* destAddr, const void* srcAddr, uint32_t nBytes)
{
    // 33 bytes become 64, and 0 stays 0. The rounded size must fit on both sides, and the
    // destination is overwritten up to it.
    const uint32_t bytes = (nBytes + LC_BLOCK_BYTES - 1) / LC_BLOCK_BYTES * LC_BLOCK_BYTES;
    Check("LCStoreData", srcAddr, destAddr, bytes);
    memmove(destAddr, srcAddr, bytes);
}

uint32_t LCQueueLength()
{
    return 0;
}

void LCQueueWait(uint32_t len) {}
