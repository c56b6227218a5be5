// The program's heap count (--memory). The C library's own (mallinfo2) is of its chunks, not of the bytes
// asked for: a block cut from a free chunk that would leave less than the smallest chunk takes the whole
// of it, so the same blocks count 16 bytes more or less by where they fell, and two level loads that
// keep the same blocks read apart. The program's blocks come through new, which here keeps each block's
// size ahead of it and counts what was asked, as the checkers' allocators do (where one runs, it takes
// new and its own count is read).
#include "host/os/os_control.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace
{
std::atomic<size_t> g_heapBytes{0};

// The size is kept in the last 16 bytes before the block, inside a header of the block's alignment (at
// least the C library's 16), so that every form of delete finds it.
constexpr size_t kHeapHeader = alignof(std::max_align_t);

size_t HeapHeaderSize(size_t align)
{
    return align > kHeapHeader ? align : kHeapHeader;
}

void* HeapTryTake(size_t size, size_t align)
{
    const size_t header = HeapHeaderSize(align);
    if (size > SIZE_MAX - 2 * header)
        return nullptr;
    void* raw = header == kHeapHeader ? std::malloc(size + header)
                                      : std::aligned_alloc(header, (size + 2 * header - 1) / header * header);
    if (!raw)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(raw) + header;
    std::memcpy(block - kHeapHeader, &size, sizeof(size));
    g_heapBytes.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void* HeapTake(size_t size, size_t align)
{
    for (;;)
    {
        if (void* block = HeapTryTake(size, align))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void HeapGive(void* block, size_t align)
{
    if (!block)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    size_t size = 0;
    std::memcpy(&size, bytes - kHeapHeader, sizeof(size));
    g_heapBytes.fetch_sub(size, std::memory_order_relaxed);
    std::free(bytes - HeapHeaderSize(align));
}

size_t HeapBytesAskedFor()
{
    return g_heapBytes.load(std::memory_order_relaxed);
}

// The count runs from the first block; the host reads it from here on.
const bool g_heapCounterSet = (OSHostSetHeapCounter(HeapBytesAskedFor), true);
} // namespace

void* operator new(size_t size)
{
    return HeapTake(size, 0);
}
void* operator new[](size_t size)
{
    return HeapTake(size, 0);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return HeapTryTake(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return HeapTryTake(size, 0);
}
void* operator new(size_t size, std::align_val_t align)
{
    return HeapTake(size, static_cast<size_t>(align));
}
void* operator new[](size_t size, std::align_val_t align)
{
    return HeapTake(size, static_cast<size_t>(align));
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return HeapTryTake(size, static_cast<size_t>(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return HeapTryTake(size, static_cast<size_t>(align));
}
void operator delete(void* block) noexcept
{
    HeapGive(block, 0);
}
void operator delete[](void* block) noexcept
{
    HeapGive(block, 0);
}
void operator delete(void* block, size_t) noexcept
{
    HeapGive(block, 0);
}
void operator delete[](void* block, size_t) noexcept
{
    HeapGive(block, 0);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    HeapGive(block, 0);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    HeapGive(block, 0);
}
void operator delete(void* block, std::align_val_t align) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
void operator delete[](void* block, std::align_val_t align) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
void operator delete(void* block, size_t, std::align_val_t align) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
void operator delete[](void* block, size_t, std::align_val_t align) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
void operator delete(void* block, std::align_val_t align, const std::nothrow_t&) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
void operator delete[](void* block, std::align_val_t align, const std::nothrow_t&) noexcept
{
    HeapGive(block, static_cast<size_t>(align));
}
#endif
