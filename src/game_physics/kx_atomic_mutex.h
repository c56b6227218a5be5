// A recursive spin lock for short critical sections reached from more than one thread: the owner may lock
// again, everybody else yields the processor between tries. It never sleeps and has no time-out.
#pragma once

#include "core/threads.h"

#include <atomic>
#include <cstdint>

// The calling thread's lock identity: 1, 2, ... in the order threads first ask, never 0 (which marks a
// free lock). A thread keeps its identity for its whole life, so ids are distinct among live threads.
inline uint32_t kxAtomicMutex_ThreadId()
{
    static std::atomic<uint32_t> s_nextId{1};
    thread_local uint32_t id = 0;
    if (!id)
        id = s_nextId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

struct kxAtomicMutex
{
    std::atomic<uint32_t> ThreadId{0}; // the owner; 0 when free
    int LockCount = 0;                 // the owner's locks not yet unlocked; only the owner touches it
    kxAtomicMutex* ThisPtr = this;     // the owner claim is made through it

    kxAtomicMutex() = default;
    kxAtomicMutex(const kxAtomicMutex&) = delete;
    kxAtomicMutex& operator=(const kxAtomicMutex&) = delete;
    ~kxAtomicMutex()
    {
        ThreadId.store(0, std::memory_order_relaxed);
        ThisPtr = nullptr;
    }

    void lock()
    {
        const uint32_t id = kxAtomicMutex_ThreadId();
        // Only the owner can read its own id here, so a relaxed read decides re-entry soundly.
        if (ThreadId.load(std::memory_order_relaxed) == id)
        {
            ++LockCount;
            return;
        }
        for (;;)
        {
            uint32_t expected = 0;
            // Acquire: what the last owner wrote before its release is seen from here on.
            if (ThisPtr->ThreadId.compare_exchange_strong(expected, id, std::memory_order_acquire,
                                                          std::memory_order_relaxed))
                break;
            Sys_YieldThread();
        }
        LockCount = 1;
    }

    void unlock()
    {
        if (--LockCount == 0)
            ThreadId.store(0, std::memory_order_release);
    }
};
