// The broad phase's records: its plan and start, entries, groups and the object list, the narrow-phase
// queueing rule, and the swept box and matrix helpers every step uses.
#include "physics/phys_broad_phase.h"

#include "physics/phys_collision.h"
#include "physics/phys_gjk.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

// Checks the broad phase's bookkeeping from memory plan to queued pair, and the box and matrix
// arithmetic beneath it. The record tests create and destroy entries, groups and pairs in a new
// world, then compare three views that must agree: the linked list walked from G_BPM, its
// separately kept count, and the count of each pool. The queueing tests lend the global state a
// pair list and a stretch of collision memory, and take both back afterwards. The box, matrix and
// free-list tests need no world.
std::vector<broad_phase_base*> ObjectList()
{
    std::vector<broad_phase_base*> out;
    for (broad_phase_base* b = G_BPM->g_list_bpb; b; b = b->m_list_bpb_next)
        out.push_back(b);
    return out;
}

// A shape whose box is its origin plus fixed half sides, placed by the matrix's translation only.
class FixedBoxShape : public phys_gjk_geom
{
  public:
    explicit FixedBoxShape(const Dir3& half) : m_half(half) {}
    // The boxes expected further down come from calc_aabb alone; support, centre and feature carry
    // nothing of the half sides.
    Dir3 support(const Dir3&) const override { return Dir3(0.0f, 0.0f, 0.0f); }
    Dir3 get_center() const override { return Dir3(0.0f, 0.0f, 0.0f); }
    void get_feature(phys_contact_manifold*) const override {}
    // Ignoring rotation keeps the expected numbers simple: half sides (1, 2, 3) at (10, 20, 30)
    // give a box from (9, 18, 27) to (11, 22, 33).
    void calc_aabb(const Mat43& xform, Dir3* aabb_min, Dir3* aabb_max) const override
    {
        *aabb_min = toDir3(xform.w) - m_half;
        *aabb_max = toDir3(xform.w) + m_half;
    }
    Dir3 m_half;
};

TEST(BroadPhaseSetUp, PlanListsNineRequirementsInOrderAfterTheOwnersOwn)
{
    broad_phase_memory_info info;
    // The six counts all differ, so an entry filled from the wrong field fails below. Only 16 is
    // expected twice, since the pair caches and the active pairs share m_num_sap_active_pairs.
    info.m_num_gjk_ci = 11;
    info.m_num_bpi = 12;
    info.m_num_bpg = 13;
    info.m_num_bpcp = 14;
    info.m_num_sap_nodes = 15;
    info.m_num_sap_active_pairs = 16;
    phys_memory_pool_info_list list;
    list.add(100, 8, 1, false); // the owner's entry stays first and untouched
    ASSERT_TRUE(broad_phase_system_setup_mem_info(&info, &list));
    // One entry of the owner's plus nine makes 10. The check is fatal because the loop below reads
    // entries 1 to 9.
    ASSERT_EQ(list.m_list_pmpi_count, 10);

    using sap = axis_aligned_sweep_and_prune;
    // Single blocks are planned with the plain size of their type and a count of one, pools with
    // the slot size, which includes the links, and the caller's count.
    const struct
    {
        int size, count;
        bool pooled;
    } expected[] = {
        {static_cast<int>(sizeof(broad_phase_memory)), 1, false},
        {phys_free_list<phys_heap_gjk_cache_system_avl_tree::phys_gjk_cache_info_internal>::slot_size(), 11,
         true},
        {phys_free_list<broad_phase_info>::slot_size(), 12, true},
        {phys_free_list<broad_phase_group>::slot_size(), 13, true},
        {phys_free_list<broad_phase_collision_pair>::slot_size(), 14, true},
        {static_cast<int>(sizeof(sap)), 1, false},
        {phys_free_list<sap::sap_node>::slot_size(), 15, true},
        {phys_free_list<phys_gjk_cache_info>::slot_size(), 16, true},
        {phys_free_list<sap::active_pair>::slot_size(), 16, true},
    };
    EXPECT_EQ(list.m_list_pmpi[0].m_object_size, 100);
    for (int i = 0; i < 9; ++i)
    {
        // Index 0 is the owner's entry, so the expected row i matches the planned entry i + 1.
        const phys_memory_pool_info& got = list.m_list_pmpi[i + 1];
        EXPECT_EQ(got.m_object_size, expected[i].size) << "entry " << i + 1;
        EXPECT_EQ(got.m_object_count, expected[i].count) << "entry " << i + 1;
        EXPECT_EQ(got.m_is_memory_pool, expected[i].pooled) << "entry " << i + 1;
        // A slot of a pool holds its record and the two links.
        if (expected[i].pooled)
        {
            EXPECT_EQ(got.m_object_alignment, PHYS_SLOT_ALIGNMENT) << "entry " << i + 1;
        }
    }

    // A list without room for all nine gets none of them.
    phys_memory_pool_info_list full;
    // Stops with eight places free, one fewer than the plan needs.
    while (full.m_list_pmpi_count < PHYS_MEMORY_POOL_INFO_COUNT - 8)
        full.add(4, 4, 1, false);
    EXPECT_FALSE(broad_phase_system_setup_mem_info(&info, &full));
    // The count must not have moved: adding entries until the list ran out would leave it at
    // PHYS_MEMORY_POOL_INFO_COUNT instead.
    EXPECT_EQ(full.m_list_pmpi_count, PHYS_MEMORY_POOL_INFO_COUNT - 8);
}

TEST(BroadPhaseSetUp, StartLeavesEverythingEmptyOverAnyOldBuffer)
{
    PhysTestWorldCounts counts;
    counts.gjk_cache_records = 21;
    counts.sap_pairs = 23;
    // The false argument leaves the start to the explicit call below, so that the buffer can be
    // filled with junk in between.
    PhysTestWorld w(counts, false);
    // Whatever the buffer held before must not show through.
    std::memset(w.m_buffer, 0xA5, static_cast<size_t>(w.m_pmm.m_memory_buffer_size));
    w.start();
    // These two checks are fatal because everything after them reads through the pointers.
    ASSERT_NE(G_BPM, nullptr);
    ASSERT_NE(g_axis_aligned_sweep_and_prune, nullptr);

    // The fatal form stops at the first bad record instead of reporting every one in the table.
    for (const phys_surface_type_info& s : G_BPM->g_surface_type_info_database)
    {
        ASSERT_EQ(s.m_friction_coef, 0.0f);
        ASSERT_EQ(s.m_bounce_coef, 0.0f);
        ASSERT_EQ(s.m_solver_priority, 0u);
        ASSERT_FALSE(s.m_no_overflow_error);
    }
    EXPECT_EQ(G_BPM->g_list_bpb, nullptr);
    EXPECT_EQ(G_BPM->g_list_bpb_count, 0);
    EXPECT_EQ(G_BPM->g_list_phys_collide_data, nullptr);
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_buffer_start, nullptr);
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_buffer_cur, nullptr);
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_buffer_end, nullptr);
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_user_start, nullptr);
    EXPECT_EQ(G_BPM->g_broad_phase_terrain_query_callback, nullptr);
    EXPECT_EQ(G_BPM->g_broad_phase_info_env_database.m_tree_root, nullptr);
    EXPECT_EQ(G_BPM->g_broad_phase_group_env_database.m_tree_root, nullptr);
    EXPECT_EQ(G_BPM->g_phys_gjk_cache_system.m_search_tree.m_tree_root, nullptr);
    // This limit and the 23 of the sweep and prune below come from the counts given to the world,
    // so they show that each number reached its own system.
    EXPECT_EQ(G_BPM->g_phys_gjk_cache_system.m_max_num_gjk_ci, 21);
    EXPECT_EQ(G_BPM->g_list_broad_phase_info.get_count(), 0);
    // Each pool must point at the manager that takes part in this start, since that is where it
    // gets its slots.
    EXPECT_EQ(G_BPM->g_list_broad_phase_info.m_pmm, &w.m_pmm);
    EXPECT_EQ(G_BPM->g_list_broad_phase_group.m_pmm, &w.m_pmm);
    EXPECT_EQ(G_BPM->g_list_broad_phase_collision_pair.m_pmm, &w.m_pmm);
    EXPECT_EQ(G_BPM->g_phys_gjk_cache_system.m_list_phys_gjk_cache_info_internal.m_pmm, &w.m_pmm);

    const axis_aligned_sweep_and_prune* sap = g_axis_aligned_sweep_and_prune;
    EXPECT_EQ(sap->m_max_num_active_pairs, 23);
    EXPECT_EQ(sap->m_x_list, nullptr);
    EXPECT_EQ(sap->m_y_list_last, nullptr);
    EXPECT_EQ(sap->m_list_bpi_bpi, nullptr);
    EXPECT_EQ(sap->m_list_bpi_bpg, nullptr);
    EXPECT_EQ(sap->m_list_bpg_bpg, nullptr);
    EXPECT_EQ(sap->m_list_sap_node.m_pmm, &w.m_pmm);
    EXPECT_EQ(sap->g_bpi_list_phys_gjk_cache_info.m_pmm, &w.m_pmm);
    EXPECT_EQ(sap->m_list_active_pair.m_pmm, &w.m_pmm);
    EXPECT_EQ(sap->m_list_active_pair.get_count(), 0);
}

TEST(BroadPhaseSetUp, TooSmallAManagerStartsNoBroadPhase)
{
    // Room for the broad-phase memory but not for the sweep and prune after it: neither is started, and
    // the manager keeps its room.
    const size_t sizes[] = {16, sizeof(broad_phase_memory) + 16};
    for (size_t size : sizes)
    {
        std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
        phys_memory_manager_new pmm;
        pmm.set_buffer(block.get(), static_cast<int>(size));
        // The globals outlive each pass, so they are cleared here; a pointer left by an earlier
        // test would otherwise look like one set by this start.
        G_BPM = nullptr;
        g_axis_aligned_sweep_and_prune = nullptr;
        broad_phase_system_init(broad_phase_memory_info{}, pmm);
        EXPECT_EQ(G_BPM, nullptr) << size;
        EXPECT_EQ(g_axis_aligned_sweep_and_prune, nullptr) << size;
        // In the larger case the first block fits and the second does not, so a cursor back at the
        // start means that the first block's room was given back too.
        EXPECT_EQ(pmm.m_allocater.m_buffer_cur, pmm.m_allocater.m_buffer_start) << size;
    }
}

// gtest builds a new fixture for every test, so the pools, the object list and the counts start
// from nothing and the tests can expect exact numbers.
class BroadPhaseRecords : public ::testing::Test
{
  protected:
    PhysTestWorld w;
};

TEST_F(BroadPhaseRecords, NewEntryIsListedAndRemovingItTwiceEqualsOnce)
{
    broad_phase_info* a = create_broad_phase_info();
    broad_phase_info* b = create_broad_phase_info();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Bit 0x80 goes with membership of the object list: it is set on creation, cleared by
    // bpb_list_remove and set again by bpb_list_add. Bit 0x1 stays through all of it.
    EXPECT_EQ(a->m_flags, 0x81u);
    EXPECT_EQ(a->m_sap_node, nullptr);
    // New records go in at the head, so the list reads newest first.
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{b, a}));
    EXPECT_EQ(G_BPM->g_list_bpb_count, 2);

    // Removing the one behind the head must relink the head past it.
    bpb_list_remove(a);
    EXPECT_EQ(a->m_flags, 0x1u);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{b}));
    EXPECT_EQ(G_BPM->g_list_bpb_count, 1);
    // The second removal must change nothing. Lowering the count again would give 0 while b is
    // still listed.
    bpb_list_remove(a);
    EXPECT_EQ(a->m_flags, 0x1u);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{b}));
    EXPECT_EQ(G_BPM->g_list_bpb_count, 1);

    bpb_list_add(a);
    EXPECT_EQ(a->m_flags, 0x81u);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{a, b}));

    // Destroying a listed entry both unlinks it and returns its slot: the list keeps only a, and
    // the pool count falls from 2 to 1. A null entry is accepted and ignored.
    destroy_broad_phase_info(b);
    destroy_broad_phase_info(nullptr);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{a}));
    EXPECT_EQ(G_BPM->g_list_broad_phase_info.get_count(), 1);
}

TEST_F(BroadPhaseRecords, GroupMembersGoBackToThePoolWithoutTouchingTheList)
{
    broad_phase_info* outside = create_broad_phase_info();
    broad_phase_info* m[3];
    for (broad_phase_info*& e : m)
        e = create_broad_phase_info();
    broad_phase_group* g = create_broad_phase_group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ObjectList().front(), g);
    // The owner's moves: members out of the list, chained into the group.
    for (broad_phase_info* e : m)
        bpb_list_remove(e);
    // A group chains its members through the same link the object list uses, which is why they had
    // to leave that list first. Writing the link of an entry still listed would cut or redirect
    // the object list.
    m[0]->m_list_bpb_next = m[1];
    m[1]->m_list_bpb_next = m[2];
    m[2]->m_list_bpb_next = nullptr;
    g->m_list_bpi_head = m[0];
    g->m_bpi_count = 3;
    ASSERT_EQ(ObjectList(), (std::vector<broad_phase_base*>{g, outside}));

    destroy_broad_phase_info_list(g->m_list_bpi_head);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{g, outside}));
    // The group and the outside entry are still the two listed objects. The members left the count
    // when they were removed, so destroying them must not lower it again, while the entry pool
    // goes from 4 to 1.
    EXPECT_EQ(G_BPM->g_list_bpb_count, 2);
    EXPECT_EQ(G_BPM->g_list_broad_phase_info.get_count(), 1);
    // The three slots are free again: the next three entries take exactly them.
    const std::set<broad_phase_info*> freed(m, m + 3);
    std::set<broad_phase_info*> reused;
    for (int i = 0; i < 3; ++i)
        reused.insert(create_broad_phase_info());
    // Compared as sets, because the order in which freed slots are handed out again is not part of
    // the rule.
    EXPECT_EQ(reused, freed);

    destroy_broad_phase_group(g);
    // Two objects were listed, the three reused entries made it five, and destroying the group,
    // which was still listed, leaves four.
    EXPECT_EQ(G_BPM->g_list_bpb_count, 4);
    EXPECT_EQ(G_BPM->g_list_broad_phase_group.get_count(), 0);
    for (broad_phase_base* b : ObjectList())
        EXPECT_NE(b, g);
}

TEST_F(BroadPhaseRecords, GroupOutsideTheListOnlyReturnsToItsPool)
{
    // Created before the entry, the group sits behind it, so clearing the entry's link below drops
    // the group from the list.
    broad_phase_group* g = create_broad_phase_group();
    broad_phase_info* e = create_broad_phase_info();
    ASSERT_NE(g, nullptr);
    // The owner took the group out of the list by hand.
    e->m_list_bpb_next = nullptr;
    // The count is lowered by hand because bpb_list_remove was not used. Destroying the group must
    // then find it unlisted and leave the count at 1.
    G_BPM->g_list_bpb_count = 1;
    destroy_broad_phase_group(g);
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{e}));
    EXPECT_EQ(G_BPM->g_list_bpb_count, 1);
    EXPECT_EQ(G_BPM->g_list_broad_phase_group.get_count(), 0);
    destroy_broad_phase_group(nullptr);
}

TEST_F(BroadPhaseRecords, ExhaustedManagerCreatesNothing)
{
    broad_phase_info* kept = create_broad_phase_info();
    phys_memory_heap& heap = w.m_pmm.m_allocater;
    // Takes every remaining byte; an alignment of 1 means no padding can make the request fail or
    // leave a remainder. The pools get new slots from this heap, so none can grow afterwards.
    ASSERT_NE(heap.allocate(static_cast<int>(heap.m_buffer_end - heap.m_buffer_cur), 1, nullptr), nullptr);
    EXPECT_EQ(create_broad_phase_info(), nullptr);
    EXPECT_EQ(create_broad_phase_group(), nullptr);
    EXPECT_EQ(create_broad_phase_collision_pair(), nullptr);
    // A failed creation must leave no trace: neither the list nor its count has changed.
    EXPECT_EQ(ObjectList(), (std::vector<broad_phase_base*>{kept}));
    EXPECT_EQ(G_BPM->g_list_bpb_count, 1);
    // A slot freed before the heap ran out is still there to take.
    destroy_broad_phase_info(kept);
    // The freed slot is the only one available, so the new entry must have the same address.
    EXPECT_EQ(create_broad_phase_info(), kept);
}

TEST_F(BroadPhaseRecords, ForcedPairChainReturnsEveryPair)
{
    broad_phase_collision_pair* p[3];
    for (broad_phase_collision_pair*& q : p)
        ASSERT_NE(q = create_broad_phase_collision_pair(), nullptr);
    p[0]->m_next_bpcp = p[1];
    p[1]->m_next_bpcp = p[2];
    // The null link ends the walk of the destroying call; a pool count of 0 then shows that it
    // reached the last pair.
    p[2]->m_next_bpcp = nullptr;
    destroy_broad_phase_collision_pair_list(p[0]);
    destroy_broad_phase_collision_pair_list(nullptr);
    EXPECT_EQ(G_BPM->g_list_broad_phase_collision_pair.get_count(), 0);
}

// The step's list and collision memory set up by hand, as broad_phase_process does.
class QueuePair : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_list.m_pcd_list.remove_all();
        G_BPM->g_list_phys_collide_data = &m_list;
        m_user.m_flags = RB_FLAG_USER;
        m_user2.m_flags = RB_FLAG_USER;
        m_dyn.m_flags = 0;
        m_dyn2.m_flags = 0;
    }
    // The global state points at a list inside this fixture and at memory belonging to the test
    // body, and neither outlives the test. Both pointers are dropped here, while the world that
    // holds G_BPM still exists.
    void TearDown() override
    {
        G_BPM->g_list_phys_collide_data = nullptr;
        G_BPM->g_collision_memory_buffer = phys_memory_heap{};
    }
    std::vector<phys_collision_pair*> Queued() const
    {
        std::vector<phys_collision_pair*> out;
        // The walk gives the pairs in the order they were queued, oldest first.
        for (phys_collision_pair* p = m_list.m_pcd_list.m_first; p; p = p->m_next_link)
            out.push_back(p);
        return out;
    }

    PhysTestWorld w;
    phys_collision_multithreaded::list_phys_collide_data m_list;
    rigid_body m_user{}, m_user2{}, m_dyn{}, m_dyn2{};
};

TEST_F(QueuePair, UserBodiesAreSecondAndNeverMeetEachOther)
{
    alignas(16) static char memory[4096];
    G_BPM->g_collision_memory_buffer.set(memory, sizeof(memory));
    phys_gjk_cache_info ci;
    struct Case
    {
        rigid_body* rb1;
        rigid_body* rb2;
        // The last argument of the queueing call: whether the rule about user bodies applies to
        // the pair.
        bool rule;
        bool queued;
        // True when the pair must be stored with its two entries exchanged.
        bool turned;
    };
    const Case cases[] = {
        {&m_dyn, &m_dyn2, true, true, false},    {&m_user, &m_dyn, true, true, true},
        {&m_dyn, &m_user, true, true, false},    {&m_user, &m_user2, true, false, false},
        {&m_user, &m_user2, false, true, false}, // an environment pair keeps its order untested
        {&m_user, &m_dyn, false, true, false},
    };
    for (const Case& c : cases)
    {
        m_list.m_pcd_list.remove_all();
        broad_phase_info a{}, b{};
        a.m_rb = c.rb1;
        b.m_rb = c.rb2;
        char* before = G_BPM->g_collision_memory_buffer.m_buffer_cur;
        // True means the pair was dealt with, even if the rule dropped it, as it does for two user
        // bodies. False is kept for a pair that could not be taken, for want of memory or of a
        // list.
        ASSERT_TRUE(broad_phase_queue_collision_pair(&a, &b, &ci, c.rule));
        // Queued or dropped, the record is spent.
        EXPECT_GE(G_BPM->g_collision_memory_buffer.m_buffer_cur - before,
                  static_cast<long>(sizeof(phys_collision_pair)));
        const std::vector<phys_collision_pair*> q = Queued();
        ASSERT_EQ(q.size(), c.queued ? 1u : 0u) << (&c - cases);
        if (!c.queued)
            continue;
        // For the user body against the dynamic one, a holds the user body, so with the rule on
        // the pair is stored as b then a. With the rule off the same two keep their order.
        EXPECT_EQ(q[0]->m_bpi1, c.turned ? &b : &a) << (&c - cases);
        EXPECT_EQ(q[0]->m_bpi2, c.turned ? &a : &b) << (&c - cases);
        EXPECT_EQ(q[0]->m_gjk_ci, &ci);
        EXPECT_EQ(q[0]->m_next_link, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q[0]) % alignof(phys_collision_pair), 0u);
    }
}

TEST_F(QueuePair, FullCollisionMemoryRefusesAndWritesNothingOutside)
{
    // A heap block exactly two records long: ASan reports any write past it.
    const int size = 2 * static_cast<int>(sizeof(phys_collision_pair));
    std::unique_ptr<char[]> block(new char[static_cast<size_t>(size)]);
    G_BPM->g_collision_memory_buffer.set(block.get(), size);
    broad_phase_info a{}, b{};
    a.m_rb = &m_dyn;
    b.m_rb = &m_dyn2;
    EXPECT_TRUE(broad_phase_queue_collision_pair(&a, &b, nullptr, true));
    EXPECT_TRUE(broad_phase_queue_collision_pair(&b, &a, nullptr, true));
    EXPECT_FALSE(broad_phase_queue_collision_pair(&a, &b, nullptr, true));
    const std::vector<phys_collision_pair*> q = Queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0]->m_bpi1, &a);
    EXPECT_EQ(q[1]->m_bpi1, &b);
    // The refused third pair must not be linked: the last link is still the second record, and its
    // next link is null.
    EXPECT_EQ(m_list.m_pcd_list.m_last, q[1]);
    EXPECT_EQ(q[1]->m_next_link, nullptr);

    // Outside a step there is no list to queue into.
    G_BPM->g_list_phys_collide_data = nullptr;
    G_BPM->g_collision_memory_buffer.reset();
    EXPECT_FALSE(broad_phase_queue_collision_pair(&a, &b, nullptr, true));
}

TEST_F(QueuePair, ARecordThatCannotBoundItselfIsInNoPair)
{
    alignas(16) static char memory[4096];
    G_BPM->g_collision_memory_buffer.set(memory, sizeof(memory));
    // Every comparison with NaN is false, so a test that only looks for a minimum above the
    // maximum would let this box through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An infinite maximum still lies above its minimum, so ordering alone does not reject it; the
    // box must be finite as well.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        math::Dir3 min, max;
        bool queued;
    };
    const Case cases[] = {
        {math::Dir3(0, 0, 0), math::Dir3(1, 1, 1), true},
        {math::Dir3(1, 1, 1), math::Dir3(1, 1, 1), true}, // a point is a box
        {math::Dir3(0, 2, 0), math::Dir3(1, 1, 1), false},
        {math::Dir3(0, 0, nan), math::Dir3(1, 1, 1), false},
        {math::Dir3(0, 0, 0), math::Dir3(inf, 1, 1), false},
    };
    for (const Case& c : cases)
        for (int side = 0; side < 2; ++side)
        {
            m_list.m_pcd_list.remove_all();
            broad_phase_info a{}, b{};
            a.m_rb = &m_dyn;
            b.m_rb = &m_dyn2;
            // The odd box is tried on each side in turn, so a check of only one entry of the pair
            // would fail here.
            broad_phase_info& odd = side ? b : a;
            odd.m_aabb_min_whace = c.min;
            odd.m_aabb_max_whace = c.max;
            // A pair dropped for its box still returns true, as one dropped by the user-body rule
            // does.
            EXPECT_TRUE(broad_phase_queue_collision_pair(&a, &b, nullptr, true));
            EXPECT_EQ(Queued().size(), c.queued ? 1u : 0u) << (&c - cases) << " side " << side;
        }
}

Mat43 Translation(float x, float y, float z)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.w = math::Position3(x, y, z);
    return m;
}

TEST(BroadPhaseMath, SweptBoxCoversTheMotionAndIsWidened)
{
    const FixedBoxShape shape(Dir3(1.0f, 2.0f, 3.0f));
    const Mat43 at = Translation(10.0f, 20.0f, 30.0f);
    Dir3 lo, hi;
    // In x the box 9 to 11 moving by 2 reaches 13; in y the box 18 to 22 moving by -1 reaches down
    // to 17; in z it stays 27 to 33.
    phys_calc_translation_aabb_whace(&shape, at, Dir3(2.0f, -1.0f, 0.0f), &lo, &hi);
    // x grows the maximum, y lowers the minimum, z leaves both; all are widened by 0.51.
    EXPECT_EQ(lo.v.x, 9.0f - 0.51f);
    EXPECT_EQ(lo.v.y, 17.0f - 0.51f);
    EXPECT_EQ(lo.v.z, 27.0f - 0.51f);
    EXPECT_EQ(hi.v.x, 13.0f + 0.51f);
    EXPECT_EQ(hi.v.y, 22.0f + 0.51f);
    EXPECT_EQ(hi.v.z, 33.0f + 0.51f);
    // The widening must stay out of the fourth lane.
    EXPECT_EQ(lo.v.w, 0.0f);
    EXPECT_EQ(hi.v.w, 0.0f);
}

TEST(BroadPhaseMath, FullMultiplyIsTheSecondFollowedByTheFirst)
{
    // a: a quarter turn about z (x to y) then a move by (1, 2, 3); b: a quarter turn about x (y to z)
    // and the point (4, 5, 6).
    Mat43 a = Translation(1.0f, 2.0f, 3.0f);
    // Each row holds the image of one axis, so a.x is where x ends up after the turn.
    a.x = Dir3(0.0f, 1.0f, 0.0f);
    a.y = Dir3(-1.0f, 0.0f, 0.0f);
    Mat43 b = Translation(4.0f, 5.0f, 6.0f);
    b.y = Dir3(0.0f, 0.0f, 1.0f);
    b.z = Dir3(0.0f, -1.0f, 0.0f);
    Mat43 out;
    phys_full_multiply_mat(out, a, b);
    // Each row of b is turned by a: x becomes y, z stays z, and -y becomes x. The point (4, 5, 6)
    // turns into (-5, 4, 6) and then moves by (1, 2, 3) to (-4, 6, 9).
    const Dir3 expected[4] = {Dir3(0.0f, 1.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(1.0f, 0.0f, 0.0f),
                              Dir3(1.0f - 5.0f, 2.0f + 4.0f, 3.0f + 6.0f)};
    const Dir3* got[4] = {&out.x, &out.y, &out.z, &toDir3(out.w)};
    for (int r = 0; r < 4; ++r)
        for (unsigned long k = 0; k < 4; ++k)
            EXPECT_EQ((*got[r])[k], expected[r][k]) << "row " << r << " lane " << k;

    // The result may be written over either operand.
    Mat43 a2 = a, b2 = b;
    phys_full_multiply_mat(a2, a2, b);
    phys_full_multiply_mat(b2, a, b2);
    // Comparing bytes is stricter than comparing values: it covers the fourth lanes and tells 0
    // from -0, so writing over an operand must give exactly the same result.
    EXPECT_EQ(std::memcmp(&a2, &out, sizeof(out)), 0);
    EXPECT_EQ(std::memcmp(&b2, &out, sizeof(out)), 0);
}

TEST(BroadPhaseMath, EntryPrologRecomputesTheShapeMatrixOnlyWhenAsked)
{
    const FixedBoxShape shape(Dir3(0.5f, 0.5f, 0.5f));
    rigid_body rb{};
    rb.m_mat = Translation(100.0f, 0.0f, 0.0f);
    rb.m_moved_vec = Dir3(0.0f, 0.0f, 4.0f);
    Mat43 cg_to_rb = Translation(0.0f, 10.0f, 0.0f);
    for (bool recompute : {true, false})
    {
        // A placement that none of the other matrices could produce, so an untouched matrix is
        // easy to tell from a recomputed one.
        Mat43 cg_to_world = Translation(-7.0f, -7.0f, -7.0f);
        broad_phase_info bpi{};
        bpi.m_flags = BPB_FLAG_IS_BPI | (recompute ? BPB_FLAG_RECOMPUTE_XFORM : 0u);
        bpi.m_rb = &rb;
        bpi.m_rb_to_world_xform = &rb.m_mat;
        bpi.m_cg_to_world_xform = &cg_to_world;
        bpi.m_cg_to_rb_xform = &cg_to_rb;
        // The field takes a pointer to non-const, but the shape itself is const, so nothing may be
        // written through it.
        bpi.m_gjk_geom = const_cast<FixedBoxShape*>(&shape);
        bpi.collision_prolog();
        // Recomputed, the shape's origin (0, 10, 0) in the body is carried by the body's (100, 0,
        // 0) to (100, 10, 0). Otherwise the old matrix stands and the box is built round it.
        const Dir3 origin = recompute ? Dir3(100.0f, 10.0f, 0.0f) : Dir3(-7.0f, -7.0f, -7.0f);
        EXPECT_EQ(toDir3(cg_to_world.w).v.x, origin.v.x) << recompute;
        EXPECT_EQ(toDir3(cg_to_world.w).v.y, origin.v.y) << recompute;
        EXPECT_EQ(bpi.m_aabb_min_whace.v.x, origin.v.x - 0.5f - 0.51f) << recompute;
        EXPECT_EQ(bpi.m_aabb_min_whace.v.z, origin.v.z - 0.5f - 0.51f) << recompute;
        // The body's move of 4 along z extends only the maximum, and it counts in both passes,
        // whether or not the matrix was recomputed.
        EXPECT_EQ(bpi.m_aabb_max_whace.v.z, origin.v.z + 0.5f + 4.0f + 0.51f) << recompute;
    }
}

TEST(FreeListEnd, TakenSlotsGoToTheFreeChain)
{
    alignas(16) static unsigned char buffer[1024];
    phys_memory_manager_new pmm;
    pmm.set_buffer(buffer, sizeof(buffer));
    // Raw storage with placement new lets the test end the list by an explicit destructor call,
    // without a second one running when the scope closes.
    alignas(phys_free_list<int>) unsigned char storage[sizeof(phys_free_list<int>)];
    auto* list = ::new (static_cast<void*>(storage)) phys_free_list<int>;
    list->m_pmm = &pmm;
    std::set<void*> slots;
    for (int i = 0; i < 4; ++i)
        slots.insert(list->add(0, nullptr));
    // One slot is already free when the list ends, so its destructor has to join three taken slots
    // with an existing free chain.
    void* const released = *slots.begin();
    list->remove(static_cast<int*>(released));
    list->~phys_free_list<int>();

    // The ended pool's own fields are gone with it (an optimiser may drop what its end wrote to them), so
    // the chain is read from the slots, which live on in the manager's buffer: each slot is unlinked
    // backwards (all but the one released before, which keeps its link as a release leaves it), and their
    // forward links make one chain through all of them from a single head.
    using slot_t = phys_free_list<int>::T_internal;
    std::set<slot_t*> pointed_at;
    for (void* object : slots)
    {
        // The cast relies on the object lying at the very start of its slot.
        slot_t* slot = static_cast<slot_t*>(object);
        if (object != released)
        {
            EXPECT_EQ(slot->m_prev_T_internal, nullptr);
        }
        if (slot->m_next_T_internal)
            pointed_at.insert(slot->m_next_T_internal);
    }
    // A head is a slot that no other slot links to. Two heads would mean that the taken slots and
    // the released one were left in separate chains.
    std::vector<slot_t*> heads;
    for (void* object : slots)
        if (!pointed_at.count(static_cast<slot_t*>(object)))
            heads.push_back(static_cast<slot_t*>(object));
    ASSERT_EQ(heads.size(), 1u);
    std::set<void*> chain;
    for (slot_t* s = heads[0]; s && chain.size() <= slots.size(); s = s->m_next_T_internal)
        chain.insert(&s->m_data);
    EXPECT_EQ(chain, slots);
}
} // namespace
