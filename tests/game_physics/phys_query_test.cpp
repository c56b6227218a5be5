// The environment the physics step is offered: the world query, the bodies of moving client entities and
// the lock that guards their list.
#include "game_physics/kx_atomic_mutex.h"

#include "host/os/os.h"

#include <atomic>

#include <gtest/gtest.h>

namespace
{
// ---- the client-entity bodies' lock ----------------------------------------------------------------

struct MutexShared
{
    kxAtomicMutex mutex;
    std::atomic<bool> trying{false};
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> entries{0};
    std::atomic<uint32_t> ownerSeen{0};
};

MutexShared* g_shared = nullptr;

void* LockOnceThread(void*)
{
    g_shared->trying = true;
    g_shared->mutex.lock();
    g_shared->ownerSeen = g_shared->mutex.ThreadId.load();
    g_shared->entries.fetch_add(1);
    g_shared->mutex.unlock();
    return nullptr;
}

// Each pass yields inside the lock, so the others run while it is held and must spin.
void* ContendingThread(void*)
{
    for (int i = 0; i < 50; ++i)
    {
        g_shared->mutex.lock();
        if (g_shared->inside.exchange(true))
            g_shared->overlaps.fetch_add(1);
        g_shared->mutex.lock(); // the owner re-enters
        OSYieldThread();
        g_shared->mutex.unlock();
        g_shared->entries.fetch_add(1);
        g_shared->inside = false;
        g_shared->mutex.unlock();
        OSYieldThread();
    }
    return nullptr;
}

TEST(KxAtomicMutex, TheOwnerLocksAgainAndOnlyItsLastUnlockLetsAnotherThreadIn)
{
    MutexShared shared;
    g_shared = &shared;
    shared.mutex.lock();
    const uint32_t mine = shared.mutex.ThreadId.load();
    ASSERT_NE(mine, 0u);
    shared.mutex.lock();
    EXPECT_EQ(shared.mutex.LockCount, 2);

    OSThread other = {};
    ASSERT_TRUE(OSCreateThread(&other, LockOnceThread, nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&other);
    for (int i = 0; i < 20 || !shared.trying; ++i)
        OSYieldThread();
    EXPECT_EQ(shared.entries.load(), 0);

    shared.mutex.unlock();
    for (int i = 0; i < 20; ++i)
        OSYieldThread();
    EXPECT_EQ(shared.entries.load(), 0) << "one unlock of two let the other thread in";
    EXPECT_EQ(shared.mutex.ThreadId.load(), mine);

    shared.mutex.unlock();
    ASSERT_TRUE(OSJoinThread(&other, nullptr));
    EXPECT_EQ(shared.entries.load(), 1);
    EXPECT_NE(shared.ownerSeen.load(), 0u);
    EXPECT_NE(shared.ownerSeen.load(), mine);
    EXPECT_EQ(shared.mutex.ThreadId.load(), 0u);
    g_shared = nullptr;
}

TEST(KxAtomicMutex, ThreadsThatYieldWhileHoldingItNeverOverlap)
{
    MutexShared shared;
    g_shared = &shared;
    OSThread threads[4] = {};
    for (OSThread& t : threads)
    {
        ASSERT_TRUE(OSCreateThread(&t, ContendingThread, nullptr, nullptr, 0, 16, 0));
        OSResumeThread(&t);
    }
    for (OSThread& t : threads)
        ASSERT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(shared.overlaps.load(), 0);
    EXPECT_EQ(shared.entries.load(), 4 * 50);
    EXPECT_EQ(shared.mutex.ThreadId.load(), 0u);
    EXPECT_EQ(shared.mutex.LockCount, 0);
    g_shared = nullptr;
}
} // namespace
