// The locked-cache copy and the 32-bit fill.
#include "render_back/rb_copy.h"

#include "host/lc/lc.h"
#include "host/os/os.h"
#include "platform/sys_services.h"

#include <cstring>

namespace
{
constexpr uint32_t LC_COPY_BLOCK_BYTES = 4096; // 128 lines: a transfer count of 0
constexpr uint32_t LC_COPY_MAX_QUEUED = 5;

// The mutex is empty in this build; a guard all the same, so that a real one would be released on every way
// out.
struct LockedCacheMutex
{
    LockedCacheMutex() { LCLockMutex(); }
    ~LockedCacheMutex() { LCUnlockMutex(); }
    LockedCacheMutex(const LockedCacheMutex&) = delete;
    LockedCacheMutex& operator=(const LockedCacheMutex&) = delete;
};
} // namespace

void memcpy_lockedcache(void* dst, const void* src, uint32_t byteCount)
{
    DCInvalidateRange(dst, byteCount);
    DCFlushRange(const_cast<void*>(src), byteCount);
    LockedCacheMutex mutex;
    void* cache = LCGetBase();
    auto* to = static_cast<uint8_t*>(dst);
    auto* from = static_cast<const uint8_t*>(src);
    uint32_t left = byteCount;
    for (; left >= LC_COPY_BLOCK_BYTES; left -= LC_COPY_BLOCK_BYTES)
    {
        LCQueueWait(LC_COPY_MAX_QUEUED);
        LCLoadBlocks(cache, from, 0);
        LCStoreBlocks(to, cache, 0);
        to += LC_COPY_BLOCK_BYTES;
        from += LC_COPY_BLOCK_BYTES;
    }
    if (const uint32_t lines = left / LC_BLOCK_BYTES)
    {
        LCLoadBlocks(cache, from, lines);
        LCStoreBlocks(to, cache, lines);
        to += lines * LC_BLOCK_BYTES;
        from += lines * LC_BLOCK_BYTES;
        left -= lines * LC_BLOCK_BYTES;
    }
    LCQueueWait(0);
    // DMA moves whole lines only; the bytes short of one are the processor's, after the transfers are done.
    memcpy(to, from, left);
}

void memset32(void* dst, uint32_t value, uint32_t byteCount)
{
    auto* word = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < byteCount / 4; ++i)
        memcpy(word + 4 * i, &value, 4);
}
