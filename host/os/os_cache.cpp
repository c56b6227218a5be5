// Cache operations. The host's caches are coherent, so only zeroing does work.
#include "host/os/os.h"
#include "host/os/os_internal.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Below this many whole pages asking the kernel costs more than writing the zeroes.
constexpr size_t MIN_PAGES_TO_RELEASE = 16;

// Pages whose residency is asked at a time: a fixed buffer, so that zeroing makes no heap allocation (the
// save buffers are cleared this way inside a checkpoint's frame).
constexpr size_t RESIDENCY_PAGES = 256;

// Zeroes the whole pages [start, end) of a memory bank. A page the process holds is written; a page it
// does not hold (never touched since the bank was mapped, or swapped out) is released instead, after
// which it reads as zero without being faulted in and cleared now. False when the residency cannot be
// asked; the pages before that one stretch are zero then, the others untouched.
bool ZeroBankPages(uintptr_t start, uintptr_t end, size_t page)
{
    unsigned char resident[RESIDENCY_PAGES];
    for (uintptr_t at = start; at < end; at += RESIDENCY_PAGES * page)
    {
        const size_t pages = std::min(RESIDENCY_PAGES, (end - at) / page);
        if (mincore(reinterpret_cast<void*>(at), pages * page, resident) != 0)
            return false;
        size_t i = 0;
        while (i < pages)
        {
            size_t j = i;
            bool held = resident[i] & 1;
            while (j < pages && bool(resident[j] & 1) == held)
                ++j;
            void* run = reinterpret_cast<void*>(at + i * page);
            size_t bytes = (j - i) * page;
            if (held)
                memset(run, 0, bytes);
            else if (madvise(run, bytes, MADV_DONTNEED) != 0)
                memset(run, 0, bytes);
            i = j;
        }
    }
    return true;
}
} // namespace

void DCZeroRange(void* addr, uint32_t nBytes)
{
    // The processor zeroes whole 32-byte lines: the range is widened to the lines that cover it.
    uintptr_t start = reinterpret_cast<uintptr_t>(addr) & ~uintptr_t(31);
    uintptr_t end = (reinterpret_cast<uintptr_t>(addr) + nBytes + 31) & ~uintptr_t(31);
    if (nBytes == 0)
        return;
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    uintptr_t firstPage = (start + page - 1) & ~uintptr_t(page - 1);
    uintptr_t lastPage = end & ~uintptr_t(page - 1);
    if (lastPage > firstPage && (lastPage - firstPage) / page >= MIN_PAGES_TO_RELEASE &&
        os_internal::InMemoryBank(reinterpret_cast<void*>(start), end - start) &&
        ZeroBankPages(firstPage, lastPage, page))
    {
        memset(reinterpret_cast<void*>(start), 0, firstPage - start);
        memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);
        return;
    }
    memset(reinterpret_cast<void*>(start), 0, end - start);
}

void DCStoreRange(void* addr, uint32_t nBytes) {}
void DCFlushRange(void* addr, uint32_t nBytes) {}
void DCInvalidateRange(void* addr, uint32_t nBytes) {}
void ICInvalidateRange(void* addr, uint32_t nBytes) {}

void PPCSync() {}

BOOL DBIsDebuggerPresent()
{
    return FALSE;
}
