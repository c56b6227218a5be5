/*
 * Builds small worlds of bodies and constraints, runs only the partitioning stage on them and
 * checks the islands it produces. The fixture resets the solver's results, runs the stage, and
 * then the tests follow the links it left in the bodies: from the solver to the island heads, and
 * from a head to its members and constraint lists. Those links live in the bodies and the world's
 * single solver, so each run replaces the results of the one before. The last two tests call the
 * sorts and the merge directly, on bodies set up by hand.
 */
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Builds the partitions of the world as a sub-step does, without solving them.
struct PartitionWorld : ::testing::Test
{
    PhysTestWorld w;
    const math::Dir3 side{1, 1, 1};
    const math::Dir3 zero{0, 0, 0};
    int next_visit = 0;

    rigid_body* Box(float x = 0.0f) { return w.box(1.0f, side, math::Dir3(x, 0, 0), zero); }
    // Can be called repeatedly in one test, since it clears the head list, cost and visit counter
    // first. A negative scratch_size means the whole scratch buffer. The returned reference is the
    // world's own solver, so a later call changes what an earlier reference shows.
    pulse_sum_constraint_solver& Partition(float outside_delta_t, int scratch_size = -1)
    {
        physics_system* ps = w.world();
        ps->m_solver_buffer = w.m_scratch;
        ps->m_solver_buffer_size = scratch_size < 0 ? w.m_scratch_size : scratch_size;
        // The list holds a single solver, so every island ends up in the same head list.
        phys_constraint_solver_multithreaded::list_constraint_solver list_cs{&ps->m_constraint_solver};
        ps->m_constraint_solver.m_first_partition_head = nullptr;
        ps->m_constraint_solver.m_total_cpu_cost = 0;
        next_visit = 0;
        ps->generate_partitions_and_stuff(&list_cs, &next_visit, outside_delta_t);
        return ps->m_constraint_solver;
    }
    // Returns the heads in the order in which the solver would meet them.
    static std::vector<rigid_body*> Heads(const pulse_sum_constraint_solver& s)
    {
        std::vector<rigid_body*> heads;
        for (rigid_body* h = s.m_first_partition_head; h; h = h->m_partition_node.m_next_partition_head)
            heads.push_back(h);
        return heads;
    }
    // Null for a body that belongs to no partition.
    static rigid_body* HeadOf(const rigid_body* rb) { return rb->m_partition_node.m_partition_head; }
};

TEST_F(PartitionWorld, JoinedPairsMergeIntoOneIslandHeadedByTheFirstBodysHead)
{
    rigid_body* a = Box(0);
    rigid_body* b = Box(1);
    rigid_body* c = Box(2);
    rigid_body* d = Box(3);
    auto* ab = phys_sys::create_rbc_point(a, b, 0);
    auto* cd = phys_sys::create_rbc_point(c, d, 0);
    // The two points make the pairs a-b and c-d, and this contact is the only link between them.
    auto* bc = phys_sys::create_rbc_contact(b, c, 0);
    const pulse_sum_constraint_solver& s = Partition(0.01f);
    ASSERT_EQ(Heads(s), std::vector<rigid_body*>{a});
    EXPECT_EQ(a->m_partition_node.m_partition_size, 4);
    // The cost is one per body, so a single island of four gives 4.
    EXPECT_EQ(s.m_total_cpu_cost, 4);
    std::vector<rigid_body*> chain;
    for (rigid_body* rb = a; rb; rb = rb->m_partition_node.m_next_node)
        chain.push_back(rb);
    EXPECT_EQ(chain.size(), 4u);
    EXPECT_EQ(a->m_partition_node.m_partition_tail, chain.back());
    for (rigid_body* rb : {a, b, c, d})
        EXPECT_EQ(HeadOf(rb), a);
    // b has one point and one contact. The contact is not counted as a constraint, and it holds no
    // contact points, so it adds nothing to the contact count either.
    EXPECT_EQ(b->m_constraint_count, 1);
    EXPECT_EQ(b->m_contact_count, 0);
    // The head's lists run opposite to the pools' order (newest first), so oldest first here.
    const rb_inplace_partition_node& n = a->m_partition_node;
    EXPECT_EQ(n.m_rbc_point_first, ab);
    EXPECT_EQ(rbcint::get_next(ab), cd);
    EXPECT_EQ(rbcint::get_next(cd), nullptr);
    EXPECT_EQ(n.m_rbc_contact_first, bc);
    EXPECT_EQ(n.m_rbc_hinge_first, nullptr);
}

TEST_F(PartitionWorld, KinematicAndStaticBodiesLinkNoIslands)
{
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* u = w.user_body(&dictator);
    rigid_body* env = phys_sys::get_environment_rigid_body();
    rigid_body* a = Box(0);
    rigid_body* b = Box(2);
    phys_sys::create_rbc_contact(a, u, 0);
    auto* ub = phys_sys::create_rbc_point(u, b, 0); // b1 has no partition: b2's takes it
    phys_sys::create_rbc_contact(a, env, 0);
    phys_sys::create_rbc_contact(env, b, 0);
    auto* fixed_only = phys_sys::create_rbc_dist(u, env, 0);
    const pulse_sum_constraint_solver& s = Partition(0.01f);
    // Both u and env touch a and b. If either of them carried a link, a and b would fall into one
    // island.
    EXPECT_EQ(Heads(s).size(), 2u);
    EXPECT_EQ(HeadOf(a), a);
    EXPECT_EQ(HeadOf(b), b);
    EXPECT_EQ(HeadOf(u), nullptr);
    EXPECT_EQ(HeadOf(env), nullptr);
    EXPECT_EQ(b->m_partition_node.m_rbc_point_first, ub);
    // The point to b and the distance constraint to env are counted, although u has no partition.
    // The contact with a is not.
    EXPECT_EQ(u->m_constraint_count, 2);
    // A constraint between fixed bodies joins no partition.
    EXPECT_EQ(a->m_partition_node.m_rbc_dist_first, nullptr);
    EXPECT_EQ(b->m_partition_node.m_rbc_dist_first, nullptr);
    (void)fixed_only;
}

TEST_F(PartitionWorld, TheSolverGetsIslandsSmallestFirstEqualSizesLaterFirst)
{
    // Pools list the newest first: made in this order, the islands are listed as 1, 3, 2, 3.
    auto island = [&](int size) {
        std::vector<rigid_body*> bodies;
        for (int i = 0; i < size; ++i)
            bodies.push_back(Box(static_cast<float>(i)));
        // Every other body is tied to the first, so size - 1 constraints make one island, and an
        // island of one needs none.
        for (int i = 1; i < size; ++i)
            phys_sys::create_rbc_point(bodies[0], bodies[i], 0);
        return bodies[0];
    };
    rigid_body* last3 = island(3);
    rigid_body* two = island(2);
    rigid_body* first3 = island(3);
    rigid_body* one = island(1);
    const pulse_sum_constraint_solver& s = Partition(0.01f);
    std::vector<int> sizes_in_list;
    // Merging sets the size of an absorbed head to 0, so this filter leaves one entry per island,
    // in body list order.
    for (rigid_body* rb : w.world()->m_list_rigid_body)
        if (rb->m_partition_node.m_partition_size > 0)
            sizes_in_list.push_back(rb->m_partition_node.m_partition_size);
    ASSERT_EQ(sizes_in_list, (std::vector<int>{1, 3, 2, 3}));
    // The sort puts larger islands first and keeps ties in order: first3, last3, two, one. Putting
    // each in turn at the front of the solver's list reverses that, so last3 comes before first3.
    EXPECT_EQ(Heads(s), (std::vector<rigid_body*>{HeadOf(one), HeadOf(two), HeadOf(last3), HeadOf(first3)}));
    EXPECT_EQ(s.m_total_cpu_cost, 9);

    // Without room for the sort's array the islands come in the reverse of the body list.
    const pulse_sum_constraint_solver& unsorted = Partition(0.01f, 3 * static_cast<int>(sizeof(void*)));
    EXPECT_EQ(Heads(unsorted), (std::vector<rigid_body*>{HeadOf(last3), HeadOf(two), HeadOf(first3), HeadOf(one)}));
}

TEST_F(PartitionWorld, AnIslandsSubStepsComeFromItsSmallestBodyStep)
{
    rigid_body* a = Box(0);
    rigid_body* b = Box(1);
    rigid_body* lone = Box(5);
    phys_sys::create_rbc_point(a, b, 0);
    // Only b's smaller step matters for the pair: 0.05 / 0.0339 is about 1.47 and rounds up to 2,
    // 0.02 gives 1, and 0.1 gives 2.95 and so 3. With a's 0.1 alone all three cases would need one
    // sub-step.
    a->m_max_delta_t = 0.1f;
    b->m_max_delta_t = 0.033898305f;
    lone->m_max_delta_t = 1.0f;
    struct Case
    {
        float outside;
        int sub_steps;
    };
    for (const Case& c : {Case{0.05f, 2}, Case{0.02f, 1}, Case{0.1f, 3}})
    {
        Partition(c.outside);
        EXPECT_EQ(HeadOf(a)->m_partition_node.m_sub_steps, c.sub_steps) << c.outside;
        // The group keeps the whole outside step, not the step divided by the number of sub-steps.
        EXPECT_EQ(HeadOf(a)->m_partition_node.m_group_delta_t, c.outside);
        EXPECT_EQ(lone->m_partition_node.m_sub_steps, 1);
        // The visit counter ends at the largest sub-step count of the islands, here the pair's, as
        // lone needs just one.
        EXPECT_EQ(next_visit, c.sub_steps);
    }
}

TEST_F(PartitionWorld, AContactCountsTheLargerOfItsPreviousAndCurrentPoints)
{
    rigid_body* a = Box(0);
    rigid_body* b = Box(1);
    rigid_body_constraint_contact* rbc = phys_sys::create_rbc_contact(a, b, 0);
    phys_memory_heap* heap = contact_point_info::get_cpi_allocater();
    // Buffer 2 gets 2 + 1 = 3 points and buffer 1 gets one. The larger total is 3, while adding
    // both buffers would give 4, and b's count tells the two apart.
    rbc->m_list_contact_point_info_buffer_2.push_front(contact_point_info::create_cpi(2, heap));
    rbc->m_list_contact_point_info_buffer_2.push_front(contact_point_info::create_cpi(1, heap));
    rbc->m_list_contact_point_info_buffer_1.push_front(contact_point_info::create_cpi(1, heap));
    auto* wheel = phys_sys::create_rbc_wheel(a, nullptr, 0);
    // With this flag set the wheel adds one to a's contact count, making 3 + 1 = 4. It has no
    // second body to count for.
    wheel->m_wheel_flags = 0x1;
    Partition(0.01f);
    EXPECT_EQ(a->m_contact_count, 4);
    EXPECT_EQ(b->m_contact_count, 3);
    EXPECT_EQ(a->m_constraint_count, 1); // the wheel; contacts are not constraints here
    wheel->m_wheel_flags = 0;
    Partition(0.01f);
    // The counts are built afresh on each run, so clearing the flag takes the wheel's one away
    // again.
    EXPECT_EQ(a->m_contact_count, 3);
}

struct Keyed
{
    int key;
    int order;
};

TEST(PhysSorts, BothSortsAreStableUnderRandomKeys)
{
    PhysTestWorld w; // the contacts' destructors look for them in its tree
    std::mt19937 rng(104);
    // The lengths include empty and single-element lists, and odd ones that do not split into
    // equal halves.
    for (int n : {0, 1, 2, 3, 4, 5, 7, 16, 33, 100})
    {
        for (int round = 0; round < 20; ++round)
        {
            // Both vectors get their full size at once, so the pointers collected below stay
            // valid.
            std::vector<rigid_body> bodies(static_cast<size_t>(n));
            std::vector<rigid_body_constraint_contact> contacts(static_cast<size_t>(n));
            std::vector<rigid_body*> islands;
            std::vector<rigid_body_constraint_contact*> list;
            for (int i = 0; i < n; ++i)
            {
                // Only four distinct keys, so longer lists are full of ties and an unstable sort
                // would show.
                bodies[i].m_partition_node.m_partition_size = static_cast<int>(rng() % 4);
                // The keys reach 0xC0000000. Compared as signed ints, the upper two would be
                // negative and sort first.
                contacts[i].m_solver_priority = static_cast<unsigned int>(rng() % 4) * 0x40000000u;
                islands.push_back(&bodies[i]);
                list.push_back(&contacts[i]);
            }
            std::vector<rigid_body*> want_islands = islands;
            // Islands go from largest to smallest, whereas contacts below go from lowest priority
            // value to highest.
            std::stable_sort(want_islands.begin(), want_islands.end(), [](rigid_body* x, rigid_body* y) {
                return x->m_partition_node.m_partition_size > y->m_partition_node.m_partition_size;
            });
            std::vector<rigid_body_constraint_contact*> want_list = list;
            std::stable_sort(want_list.begin(), want_list.end(),
                             [](auto* x, auto* y) { return x->m_solver_priority < y->m_solver_priority; });
            rigid_body_island_qsort(islands.data(), n);
            merge_sort(list.data(), n);
            EXPECT_EQ(islands, want_islands) << n;
            EXPECT_EQ(list, want_list) << n;
        }
    }
}

TEST(PhysIslandMerge, AppendsTheSecondChainAndRelabelsIt)
{
    rigid_body r[5];
    for (rigid_body& rb : r)
    {
        // A body on its own is an island of one: its own head and tail, with no next node. The
        // merges below start from this state.
        rb.m_partition_node.m_partition_head = &rb;
        rb.m_partition_node.m_partition_tail = &rb;
        rb.m_partition_node.m_next_node = nullptr;
        rb.m_partition_node.m_partition_size = 1;
    }
    IPN_merge(&r[0], &r[1]);
    IPN_merge(&r[2], &r[3]);
    IPN_merge(&r[2], &r[4]);
    // Each merge is given two heads. This one appends a chain of three to a chain of two, so r[2],
    // r[3] and r[4] must all be relabelled, not just the old head.
    IPN_merge(&r[0], &r[2]);
    std::vector<rigid_body*> chain;
    for (rigid_body* rb = &r[0]; rb; rb = rb->m_partition_node.m_next_node)
        chain.push_back(rb);
    EXPECT_EQ(chain, (std::vector<rigid_body*>{&r[0], &r[1], &r[2], &r[3], &r[4]}));
    EXPECT_EQ(r[0].m_partition_node.m_partition_size, 5);
    EXPECT_EQ(r[0].m_partition_node.m_partition_tail, &r[4]);
    // An absorbed head gives up its size and tail, so it can no longer be taken for the head of an
    // island.
    EXPECT_EQ(r[2].m_partition_node.m_partition_size, 0);
    EXPECT_EQ(r[2].m_partition_node.m_partition_tail, nullptr);
    for (rigid_body& rb : r)
        EXPECT_EQ(rb.m_partition_node.m_partition_head, &r[0]);
}
} // namespace
