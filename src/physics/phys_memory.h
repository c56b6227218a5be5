// The rigid-body library's memory: requirements summed into one buffer that its owner supplies, bump heaps
// over blocks of it, fixed pools of slots that grow from it and keep freed slots for reuse, and the
// intrusive lists the library links its records with. Nothing here calls a general allocator.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// Every pool slot (the object and its two links) is carved at this alignment and its size rounded up to
// it, so slots of pools that grow interleaved lose nothing between them and the planned sum holds every
// pool at its count.
constexpr int PHYS_SLOT_ALIGNMENT = 16;

struct phys_memory_pool_info
{
    int m_object_size;      // one object; for a pool, one slot
    int m_object_alignment; // a power of two
    int m_object_count;
    bool m_is_memory_pool; // a pool of slots rather than a single block
};

constexpr int PHYS_MEMORY_POOL_INFO_COUNT = 64;

struct phys_memory_pool_info_list
{
    phys_memory_pool_info m_list_pmpi[PHYS_MEMORY_POOL_INFO_COUNT];
    int m_list_pmpi_count = 0;

    // Appends one requirement; false, and nothing appended, when all 64 entries are taken.
    bool add(int object_size, int object_alignment, int object_count, bool is_memory_pool);
};

// A bump allocator over one block.
struct phys_memory_heap
{
    char* m_buffer_start = nullptr;
    char* m_buffer_end = nullptr; // one past the last byte
    char* m_buffer_cur = nullptr;
    char* m_user_start = nullptr; // where reset_to_user_start returns

    // The block at the cursor rounded up to align (a power of two), or null, with the heap unchanged, when
    // fewer than size bytes remain there. The tag names the caller for debugging and is not used.
    char* allocate(int size, int align, const char* tag);
    // Room for count objects of T at T's own alignment, or null, with the heap unchanged, when they do not
    // fit or count is negative; a count of 0 is a block of no bytes, as with allocate. Plain records are
    // handed out as the heap held them, so a caller may build an array at the cursor first and carve it
    // after; a type with a constructor has it run.
    template <typename T> T* carve(int count, const char* tag)
    {
        if (count < 0 || static_cast<std::size_t>(count) > static_cast<std::size_t>(INT_MAX) / sizeof(T))
            return nullptr;
        char* mem = allocate(count * static_cast<int>(sizeof(T)), static_cast<int>(alignof(T)), tag);
        if (!mem)
            return nullptr;
        T* first = reinterpret_cast<T*>(mem);
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            for (int i = 0; i < count; ++i)
                ::new (static_cast<void*>(first + i)) T;
        return first;
    }
    void set(void* block, int size);
    void reset() { m_buffer_cur = m_buffer_start; }
    void capture_user_start() { m_user_start = m_buffer_cur; }
    void reset_to_user_start() { m_buffer_cur = m_user_start; }
};

// The contact-point buffers' heap: the same record and operations.
struct phys_memory_heap_template : phys_memory_heap
{
};

// The library's memory source: one buffer sized from the requirements.
struct phys_memory_manager_new
{
    int m_memory_buffer_size = 0;
    int m_memory_buffer_alignment = 1;
    void* m_memory_buffer = nullptr;
    phys_memory_heap m_allocater;

    // The bytes and alignment the list needs: entries in order, each starting at a multiple of its
    // alignment. False when the sum does not fit an int (the size is then left 0).
    bool calc_size(const phys_memory_pool_info_list& list);
    // Hands the manager its buffer: the size calc_size gave, or a fixed budget of the owner's.
    void set_buffer(void* buffer, int size);
};

// The link every element of a phys_link_list carries.
template <typename T> struct phys_link_list_base
{
    T* m_next_link;
};

// A singly linked list with a tail, appended at the tail.
template <typename T> struct phys_link_list
{
    T* m_first = nullptr;
    T* m_last = nullptr;

    void append(T* element)
    {
        element->m_next_link = nullptr;
        if (m_last)
            m_last->m_next_link = element;
        else
            m_first = element;
        m_last = element;
    }
    void remove_all()
    {
        m_first = nullptr;
        m_last = nullptr;
    }
};

// A singly linked list through each element's m_next_link, linked in at the front.
template <typename T> struct phys_simple_link_list
{
    T* m_first = nullptr;

    struct iterator
    {
        T* m_element;
        T* operator*() const { return m_element; }
        iterator& operator++()
        {
            m_element = m_element->m_next_link;
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_element != o.m_element; }
    };
    iterator begin() const { return iterator{m_first}; }
    iterator end() const { return iterator{nullptr}; }
    void push_front(T* element)
    {
        element->m_next_link = m_first;
        m_first = element;
    }
};

// A fixed-capacity array filled by its owner; the library only reads it.
template <typename T, int N> struct phys_static_array
{
    T m_buffer[N];
    T* m_slot_array = m_buffer;
    int m_alloc_count = 0;

    phys_static_array() = default;
    // A copy's slot array points into the copy itself when the original's pointed into the original.
    phys_static_array(const phys_static_array& o) { *this = o; }
    phys_static_array& operator=(const phys_static_array& o)
    {
        for (int i = 0; i < N; ++i)
            m_buffer[i] = o.m_buffer[i];
        m_slot_array = o.m_slot_array == o.m_buffer ? m_buffer : o.m_slot_array;
        m_alloc_count = o.m_alloc_count;
        return *this;
    }

    int get_count() const { return m_alloc_count; }
    T& operator[](int i) { return m_slot_array[i]; }
    const T& operator[](int i) const { return m_slot_array[i]; }
};

// A pool of slots of one type, carved one at a time from the manager's buffer and kept for reuse.
template <typename T> struct phys_free_list
{
    struct alignas(PHYS_SLOT_ALIGNMENT) T_internal
    {
        T m_data; // first: a pointer to the slot is a pointer to the object
        T_internal* m_prev_T_internal;
        T_internal* m_next_T_internal;
    };

    T_internal* m_first_free_slot = nullptr;
    T_internal* m_first_allocated_slot = nullptr;
    int m_allocated_slot_count = 0;
    phys_memory_manager_new* m_pmm = nullptr;

    static constexpr int slot_size() { return static_cast<int>(sizeof(T_internal)); }

    phys_free_list() = default;
    phys_free_list(const phys_free_list&) = default;
    phys_free_list& operator=(const phys_free_list&) = default;
    // The slots live on in the manager's buffer: a pool that ends hands every taken slot back to its free
    // chain, so whatever still walks that chain (an owner's pool kept in one of ours) finds them all free.
    // No object's destructor runs, as with remove.
    ~phys_free_list()
    {
        while (T_internal* slot = m_first_allocated_slot)
        {
            m_first_allocated_slot = slot->m_next_T_internal;
            slot->m_prev_T_internal = nullptr;
            slot->m_next_T_internal = m_first_free_slot;
            m_first_free_slot = slot;
        }
        m_allocated_slot_count = 0;
    }

    // A slot for one object, or null when no slot is free and the buffer holds no more. Plain records are
    // handed out as they were left; a type with a constructor has it run. The arguments are debugging tags.
    T* add(int, const char*)
    {
        if (!m_first_free_slot)
        {
            char* mem = m_pmm ? m_pmm->m_allocater.allocate(slot_size(), alignof(T_internal), nullptr) : nullptr;
            if (!mem)
                return nullptr;
            T_internal* fresh = ::new (static_cast<void*>(mem)) T_internal;
            fresh->m_next_T_internal = nullptr;
            m_first_free_slot = fresh;
        }
        T_internal* slot = m_first_free_slot;
        m_first_free_slot = slot->m_next_T_internal;
        slot->m_prev_T_internal = nullptr;
        slot->m_next_T_internal = m_first_allocated_slot;
        if (m_first_allocated_slot)
            m_first_allocated_slot->m_prev_T_internal = slot;
        m_first_allocated_slot = slot;
        ++m_allocated_slot_count;
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            ::new (static_cast<void*>(&slot->m_data)) T;
        return &slot->m_data;
    }

    // Returns the object's slot to the free list; null is ignored. No destructor runs.
    void remove(T* object)
    {
        if (!object)
            return;
        T_internal* slot = reinterpret_cast<T_internal*>(object);
        --m_allocated_slot_count;
        if (slot->m_prev_T_internal)
            slot->m_prev_T_internal->m_next_T_internal = slot->m_next_T_internal;
        else
            m_first_allocated_slot = slot->m_next_T_internal;
        if (slot->m_next_T_internal)
            slot->m_next_T_internal->m_prev_T_internal = slot->m_prev_T_internal;
        slot->m_next_T_internal = m_first_free_slot;
        m_first_free_slot = slot;
    }

    int get_count() const { return m_allocated_slot_count; }

    // The objects in use, from the most recently taken to the oldest.
    struct iterator
    {
        T_internal* m_slot;
        T* operator*() const { return &m_slot->m_data; }
        iterator& operator++()
        {
            m_slot = m_slot->m_next_T_internal;
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_slot != o.m_slot; }
        bool operator==(const iterator& o) const { return m_slot == o.m_slot; }
        // What follows the current slot; taken before the current object is removed.
        iterator next_after_remove() const { return iterator{m_slot->m_next_T_internal}; }
    };
    iterator begin() const { return iterator{m_first_allocated_slot}; }
    iterator end() const { return iterator{nullptr}; }
};
