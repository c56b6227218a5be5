/*
 * Checks how contact points are carved out of a bump heap, how a body pair is keyed and how a
 * contact constraint passes its points from step to step. During a step the current points hang on
 * buffer 1, and the epilog hands that list to buffer 2, where the next setup drops it. The heap
 * and list tests run on a small local heap without a world; the last one needs a world, because
 * the destructor works on its search tree.
 */
#include "physics/physics_system.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// The heap's pointers aim into the object's own bytes, so a copy would still point at the
// original. The size may not exceed 1024.
struct LocalHeap
{
    alignas(16) char bytes[1024];
    phys_memory_heap heap;
    explicit LocalHeap(int size)
    {
        heap.m_buffer_start = bytes;
        heap.m_buffer_cur = bytes;
        heap.m_buffer_end = bytes + size;
        heap.m_user_start = bytes;
    }
};

// Two direction arrays and one cache array, each n long: 3 points take the record, 6 directions
// and 3 cache entries. Padding in front of the record is not counted.
int BlockSize(int n)
{
    return static_cast<int>(sizeof(contact_point_info) + 2 * n * sizeof(math::Dir3) + n * sizeof(pulse_sum_cache_info));
}

TEST(ContactPointInfo, BlockLaysOutRecordThenItsThreeArrays)
{
    LocalHeap h(1024);
    h.heap.m_buffer_cur = h.bytes + 4; // a cursor off the record's alignment is rounded up first
    contact_point_info* cpi = contact_point_info::create_cpi(3, &h.heap);
    ASSERT_NE(cpi, nullptr);
    char* base = reinterpret_cast<char*>(cpi);
    EXPECT_EQ(base, h.bytes + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cpi) % alignof(contact_point_info), 0u);
    EXPECT_EQ(reinterpret_cast<char*>(cpi->m_list_b1_r_loc), base + sizeof(contact_point_info));
    EXPECT_EQ(cpi->m_list_b2_r_loc, cpi->m_list_b1_r_loc + 3);
    EXPECT_EQ(reinterpret_cast<char*>(cpi->m_list_pulse_sum_cache_info), reinterpret_cast<char*>(cpi->m_list_b2_r_loc + 3));
    EXPECT_EQ(h.heap.m_buffer_cur, base + BlockSize(3));
    EXPECT_EQ(cpi->m_point_pair_count, 3);
    EXPECT_EQ(cpi->m_flags, 0);
}

TEST(ContactPointInfo, ExactFitSucceedsAndOneByteShortLeavesTheCursor)
{
    for (int n : {1, 5})
    {
        // The buffer starts 16-aligned, so no rounding eats into the exact fit.
        LocalHeap exact(BlockSize(n));
        EXPECT_NE(contact_point_info::create_cpi(n, &exact.heap), nullptr) << n;
        EXPECT_EQ(exact.heap.m_buffer_cur, exact.heap.m_buffer_end) << n;

        LocalHeap shorter(BlockSize(n) - 1);
        EXPECT_EQ(contact_point_info::create_cpi(n, &shorter.heap), nullptr) << n;
        // A refused request must not move the cursor, not even by part of the block.
        EXPECT_EQ(shorter.heap.m_buffer_cur, shorter.bytes) << n;
    }
}

TEST(RigidBodyPairKey, EitherOrderNamesOnePairOrderedByAddress)
{
    // Elements of one array have rising addresses, which fixes a < b < c for the comparisons
    // below.
    rigid_body bodies[3];
    rigid_body* a = &bodies[0];
    rigid_body* b = &bodies[1];
    rigid_body* c = &bodies[2];
    const rigid_body_pair_key ab(a, b), ba(b, a), ac(a, c), bc(b, c);
    EXPECT_EQ(ba.m_b1, a);
    EXPECT_EQ(ba.m_b2, b);
    EXPECT_EQ(phys_avl_compare(ab, ba), 0);
    EXPECT_LT(phys_avl_compare(ab, ac), 0); // same first, second decides
    EXPECT_GT(phys_avl_compare(bc, ac), 0); // first decides
    EXPECT_LT(phys_avl_compare(ac, bc), 0);
}

struct ContactLists : ::testing::Test
{
    rigid_body b1{}, b2{};
    LocalHeap h{1024};
    rigid_body_constraint_contact* rbc = nullptr;
    // Raw storage keeps the fixture from running the constraint's destructor, which reaches for a
    // world's tree.
    alignas(rigid_body_constraint_contact) unsigned char storage[sizeof(rigid_body_constraint_contact)];

    // Also called by hand to restart between cases. It leaves b2's flags alone, so a test sets
    // them afterwards.
    void SetUp() override
    {
        rbc = ::new (static_cast<void*>(storage)) rigid_body_constraint_contact;
        rbcint::set(rbc, &b1, &b2);
        h.heap.m_buffer_cur = h.bytes;
        b1.m_flags = 0;
        b1.m_smallest_lambda = 0.9f;
    }
    contact_point_info* Add(phys_simple_link_list<contact_point_info>& list, int n, float lambda)
    {
        contact_point_info* cpi = contact_point_info::create_cpi(n, &h.heap);
        cpi->m_translation_lambda = lambda;
        // Pushing at the front makes the last point added the list's head.
        list.push_front(cpi);
        return cpi;
    }
};

TEST_F(ContactLists, SetupGivesUpThePreviousPointsAndKeepsTheCurrent)
{
    Add(rbc->m_list_contact_point_info_buffer_2, 2, 1.0f);
    contact_point_info* current = Add(rbc->m_list_contact_point_info_buffer_1, 1, 1.0f);
    rbc->setup_constraint(nullptr, 0.01f);
    EXPECT_EQ(rbc->m_list_contact_point_info_buffer_2.m_first, nullptr);
    EXPECT_EQ(rbc->m_list_contact_point_info_buffer_1.m_first, current);
}

TEST_F(ContactLists, EpilogLowersTheSafeFractionOnlyAgainstTheEnvironmentAndHandsTheListOver)
{
    struct Case
    {
        unsigned int b2_flags;
        float expected;
    };
    for (const Case& c : {Case{RB_FLAG_ENVIRONMENT, 0.25f}, Case{0u, 0.9f}, Case{RB_FLAG_USER, 0.9f}})
    {
        SetUp();
        b2.m_flags = c.b2_flags;
        Add(rbc->m_list_contact_point_info_buffer_1, 1, 0.5f);
        Add(rbc->m_list_contact_point_info_buffer_1, 2, 0.25f);
        // The list now reads 0.95, 0.25, 0.5. The smallest sits in the middle, so looking only at
        // the head or the tail would miss it; against the environment 0.9 drops to 0.25.
        contact_point_info* newest = Add(rbc->m_list_contact_point_info_buffer_1, 1, 0.95f);
        rbc->epilog_vel_constraint(0.05f);
        EXPECT_EQ(b1.m_smallest_lambda, c.expected) << c.b2_flags;
        EXPECT_EQ(rbc->m_list_contact_point_info_buffer_2.m_first, newest);
        EXPECT_EQ(rbc->m_list_contact_point_info_buffer_1.m_first, nullptr);
    }
    // A fraction already below every point's stays.
    SetUp();
    b2.m_flags = RB_FLAG_ENVIRONMENT;
    b1.m_smallest_lambda = 0.1f;
    Add(rbc->m_list_contact_point_info_buffer_1, 1, 0.5f);
    rbc->epilog_vel_constraint(0.05f);
    EXPECT_EQ(b1.m_smallest_lambda, 0.1f);
}

TEST(ContactConstraint, DestructorTakesItOutOfTheWorldsTree)
{
    PhysTestWorld w;
    rigid_body* a = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
    rigid_body* b = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(2, 0, 0), math::Dir3(0, 0, 0));
    rigid_body_constraint_contact* rbc = phys_sys::create_rbc_contact(a, b, 0);
    ASSERT_NE(rbc, nullptr);
    EXPECT_EQ(contact_point_info::get_cpi_allocater(), &w.world()->m_contact_point_buffer_1);
    // Found with the bodies swapped, since the key sorts them by address.
    EXPECT_EQ(w.world()->m_search_tree_rbc_contact.find(rigid_body_pair_key(b, a)), rbc);
    // An explicit destructor call does not release the constraint's memory.
    rbc->~rigid_body_constraint_contact();
    EXPECT_EQ(w.world()->m_search_tree_rbc_contact.find(rigid_body_pair_key(a, b)), nullptr);
    w.world()->m_list_rbc_contact.remove(rbc);
}
} // namespace
