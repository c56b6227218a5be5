// The requirement list, the bump heap and the manager's sizing.
#include "physics/phys_memory.h"

#include <climits>

bool phys_memory_pool_info_list::add(int object_size, int object_alignment, int object_count,
                                     bool is_memory_pool)
{
    // The list is a fixed array shared by every contributor; one more entry would write past it.
    if (m_list_pmpi_count < 0 || m_list_pmpi_count >= PHYS_MEMORY_POOL_INFO_COUNT)
        return false;
    phys_memory_pool_info& info = m_list_pmpi[m_list_pmpi_count];
    info.m_object_size = object_size;
    info.m_object_alignment = object_alignment;
    info.m_object_count = object_count;
    info.m_is_memory_pool = is_memory_pool;
    ++m_list_pmpi_count;
    return true;
}

// A negative size or an alignment that is not a positive power of two is a caller's mistake that no block
// satisfies: it gets null like any request that does not fit, and the heap stays as it was. A size of 0
// gets the rounded cursor when that still lies within the block.
char* phys_memory_heap::allocate(int size, int align, const char*)
{
    if (size < 0 || align <= 0 || (align & (align - 1)) != 0)
        return nullptr;
    const uintptr_t cur = reinterpret_cast<uintptr_t>(m_buffer_cur);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_buffer_end);
    const uintptr_t mask = static_cast<uintptr_t>(align) - 1;
    if (cur > UINTPTR_MAX - mask)
        return nullptr;
    const uintptr_t start = (cur + mask) & ~mask;
    // Compared as distances, so that no pointer past the block's end is ever formed.
    if (start > end || end - start < static_cast<uintptr_t>(size))
        return nullptr;
    char* block = m_buffer_cur + (start - cur);
    m_buffer_cur = block + size;
    return block;
}

void phys_memory_heap::set(void* block, int size)
{
    char* p = static_cast<char*>(block);
    m_buffer_start = p;
    m_buffer_cur = p;
    m_user_start = p;
    m_buffer_end = p && size > 0 ? p + size : p;
}

// The running size keeps every entry at a multiple of its own alignment from a buffer aligned to the
// largest of them, which is where the heap will carve it. The sum runs in 64 bits so that a plan past
// an int is refused rather than wrapped.
bool phys_memory_manager_new::calc_size(const phys_memory_pool_info_list& list)
{
    m_memory_buffer_size = 0;
    m_memory_buffer_alignment = 1;
    if (list.m_list_pmpi_count < 0 || list.m_list_pmpi_count > PHYS_MEMORY_POOL_INFO_COUNT)
        return false;
    long long size = 0;
    int alignment = 1;
    for (int i = 0; i < list.m_list_pmpi_count; ++i)
    {
        const phys_memory_pool_info& info = list.m_list_pmpi[i];
        if (info.m_object_size < 0 || info.m_object_count < 0 || info.m_object_alignment <= 0)
            return false;
        const long long a = info.m_object_alignment;
        size = (size + a - 1) / a * a;
        size += static_cast<long long>(info.m_object_size) * info.m_object_count;
        if (size > INT_MAX)
            return false;
        if (info.m_object_alignment > alignment)
            alignment = info.m_object_alignment;
    }
    m_memory_buffer_size = static_cast<int>(size);
    m_memory_buffer_alignment = alignment;
    return true;
}

void phys_memory_manager_new::set_buffer(void* buffer, int size)
{
    m_memory_buffer = buffer;
    m_memory_buffer_size = size;
    m_allocater.set(buffer, size);
}
