// Cache operations. The host's caches are coherent, so only zeroing does work.
#include "host/os/os.h"

#include <cstring>

void DCZeroRange(void* addr, uint32_t nBytes)
{
    // The processor zeroes whole 32-byte lines: the range is widened to the lines that cover it.
    uintptr_t start = reinterpret_cast<uintptr_t>(addr) & ~uintptr_t(31);
    uintptr_t end = (reinterpret_cast<uintptr_t>(addr) + nBytes + 31) & ~uintptr_t(31);
    if (nBytes == 0)
        return;
    memset(reinterpret_cast<void*>(start), 0, end - start);
}

void DCStoreRange(void* addr, uint32_t nBytes) {}
void DCFlushRange(void* addr, uint32_t nBytes) {}
void DCInvalidateRange(void* addr, uint32_t nBytes) {}
void ICInvalidateRange(void* addr, uint32_t nBytes) {}

BOOL DBIsDebuggerPresent()
{
    return FALSE;
}
