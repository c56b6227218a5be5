/*
 * Runs whole broad-phase steps over small hand-placed worlds and checks what each step asks of the
 * environment, what it queues for the narrow phase and what it leaves behind. The fixture builds a
 * world and installs two observers: an environment that notes global state from inside its query,
 * and a timer callback that copies the queued pairs. Tests place entries, run
 * PhysKitCollisionCallback and compare the records. The pairs must be captured during the call,
 * because the step's list is gone when it returns. The tests at the end work without the fixture,
 * on scratch shortage, broken bounds and the cluster sort alone.
 */
#include "physics/phys_collision.h"
#include "physics/phys_env_collision.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "support/phys_kit_env.h"
#include "support/phys_world.h"

#include "core/kx_float4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Pair = std::pair<broad_phase_info*, broad_phase_info*>;

// The queued list as the narrow phase receives it: read when the cache records are assigned, which is
// after the last pair is queued and before any is collided.
std::vector<Pair> g_queued;
// Tells a list that was there but empty from no list at all; g_queued is empty in both cases.
bool g_list_seen = false;
// Called at the start of every timer, so it ignores all but the one that marks the right moment.
// It appends to g_queued, so a test that runs two steps has to clear the vector between them.
void SeeQueuedList(phys_proftimer_e timer)
{
    if (timer != phys_proftimer_gjk_query)
        return;
    g_list_seen = G_BPM->g_list_phys_collide_data != nullptr;
    if (!g_list_seen)
        return;
    for (phys_collision_pair* p = G_BPM->g_list_phys_collide_data->m_pcd_list.m_first; p; p = p->m_next_link)
        g_queued.emplace_back(p->m_bpi1, p->m_bpi2);
}

// Remembers what the step looks like from inside the owner's query.
class WatchingEnvironment : public PhysKitEnvironment
{
  public:
    // Takes its notes before handing the query on, so they show the state the step set up, not
    // anything the base class's query does. A later query overwrites the notes of an earlier one.
    void query(const math::Dir3& lo, const math::Dir3& hi, unsigned int flags,
               broad_phase_environement_query_results* r) override
    {
        locked_inside = kxScratchpadLocked;
        memory_inside = G_BPM->g_collision_memory_buffer.m_buffer_start != nullptr;
        list_inside = G_BPM->g_list_phys_collide_data != nullptr;
        PhysKitEnvironment::query(lo, hi, flags, r);
    }
    // -1 means that no query ran, which neither 0 (unlocked) nor 1 (locked) could say.
    int locked_inside = -1;
    bool memory_inside = false;
    bool list_inside = false;
};

// Holds the world, the environment and the shapes that the entries point to, so all of them last
// for the whole test.
struct BroadPhaseStep : ::testing::Test
{
    std::unique_ptr<PhysTestWorld> w;
    WatchingEnvironment env;
    // Entries keep pointers to these shapes. A deque leaves its elements in place when it grows at
    // the end, where a vector would move them.
    std::deque<PhysKitSphere> spheres;
    std::deque<PhysKitBox> boxes;
    unsigned int next_id = 1;
    enum class env_reset
    {
        keep,
        fresh
    };
    const math::Dir3 zero{0, 0, 0};

    void SetUp() override { restart(); }

    // A fresh world with the environment (new counts) and the list watch installed.
    void restart(env_reset reset = env_reset::keep)
    {
        // The old world goes first: with the assignment alone, the new one would be built while
        // the old one still existed, and both use the same globals.
        w.reset();
        w = std::make_unique<PhysTestWorld>();
        // Only the query records are cleared, and only on request; props and the notes taken
        // inside the query stay as they were.
        if (reset == env_reset::fresh)
        {
            env.m_query_count = 0;
            env.m_query_min.clear();
            env.m_query_max.clear();
            env.m_query_flags.clear();
        }
        // Safe only after the old world is gone, since its entries pointed to these spheres.
        spheres.clear();
        g_queued.clear();
        g_list_seen = false;
        PhysKitInstall(&env);
        phys_proftimer_callbacks hooks{};
        hooks.proftimer_start = SeeQueuedList;
        phys_sys::set_phys_proftimer_callbacks(hooks);
    }

    rigid_body* body(const math::Dir3& pos)
    {
        rigid_body* rb = w->box(1.0f, math::Dir3(1, 1, 1), pos, zero);
        // Without movement, a box is just the centre plus and minus the radius and the 0.51
        // margin, which is what the expected numbers below are built from.
        rb->m_moved_vec = zero;
        return rb;
    }
    // The mask ends up in the flags of the environment query. The default of 1 suits tests that
    // don't look at the flags.
    broad_phase_info* sphere(const math::Dir3& pos, unsigned int mask = 1, float radius = 1.0f)
    {
        spheres.emplace_back(radius);
        return PhysKitAddEntry(body(pos), &spheres.back(), next_id++, mask);
    }
};

TEST_F(BroadPhaseStep, ObjectsShareAQueryOnlyWithinTheWindowAndWithAUnionOfAtMost170)
{
    struct Case
    {
        float apart;
        int queries;
    };
    // Unit spheres: each box is 3.02 wide, so 168 apart fits the window but not the union.
    const Case cases[] = {{100.0f, 1}, {168.0f, 2}, {171.0f, 2}};
    // At 100 apart the union is 103.02 wide and one query serves both; at 168 it is 171.02, just
    // over the limit, so there are two.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.apart);
        restart(env_reset::fresh);
        const PhysKitEnvironment& e = env;
        // The two masks share no bit, so the 0x5 expected below can only come from combining both.
        sphere(math::Dir3(0, 0, 300), 0x1);
        sphere(math::Dir3(c.apart, 0, 300), 0x4);
        PhysKitCollisionCallback();
        ASSERT_EQ(e.m_query_count, c.queries);
        EXPECT_EQ(g_bpb_cluster_sort_axis, 0);
        if (c.queries == 1)
        {
            // The cluster's box, widened once more, and the union of the members' masks.
            EXPECT_FLOAT_EQ(e.m_query_min[0].v.x, (0.0f - 1.0f - 0.51f) - 0.51f);
            // For 100 apart this is 102.02: the sphere's edge at 101, then the margin twice, once
            // for the object's box and once for the cluster's. The sum is written in those steps
            // to round as they do.
            EXPECT_FLOAT_EQ(e.m_query_max[0].v.x, (c.apart + 1.0f + 0.51f) + 0.51f);
            EXPECT_FLOAT_EQ(e.m_query_max[0].v.z, (300.0f + 1.0f + 0.51f) + 0.51f);
            EXPECT_EQ(e.m_query_flags[0], 0x5u);
        }
    }
}

TEST_F(BroadPhaseStep, TheSortAxisIsTheLongestExtentOfTheSegmentWithTiesToTheLowerAxis)
{
    struct Case
    {
        const char* name;
        std::vector<math::Dir3> at;
        int axis;
    };
    // The extents behind the ties: 50, 50 and 10 in the second case give x, and 5, 40 and 40 in
    // the fourth give y. A single object puts no axis ahead, so x wins.
    const Case cases[] = {
        {"spread along z", {{0, 0, 200}, {0, 0, 250}, {0, 0, 320}}, 2},
        {"x and y equal, above z", {{0, 0, 200}, {50, 50, 210}}, 0},
        {"y the longest", {{0, 0, 200}, {10, 60, 205}}, 1},
        {"y and z equal, above x", {{0, 0, 200}, {5, 40, 240}}, 1},
        {"one object", {{3, 4, 200}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The query records may keep growing here, because only the axis is checked.
        restart();
        for (const math::Dir3& p : c.at)
            sphere(p);
        PhysKitCollisionCallback();
        EXPECT_EQ(g_bpb_cluster_sort_axis, c.axis);
    }
}

TEST_F(BroadPhaseStep, TheNarrowPhaseGetsEnvironmentPairsByClusterThenForcedPairsThenSweptPairs)
{
    // Two objects on the ground in clusters of their own, two overlapping objects in the air paired by
    // the sweep and prune, and two overlapping objects outside it joined by a forced pair.
    broad_phase_info* a = sphere(math::Dir3(0, 0, 0.5f));
    // 300 away from a, well past the 170 limit, so the two can't share a cluster, and their ground
    // pairs show the cluster order.
    broad_phase_info* b = sphere(math::Dir3(300, 0, 0.5f));
    broad_phase_info* c = sphere(math::Dir3(600, 0, 50));
    broad_phase_info* d = sphere(math::Dir3(601, 0, 50));
    broad_phase_info* e = sphere(math::Dir3(900, 0, 50));
    broad_phase_info* f = sphere(math::Dir3(901, 0, 50));
    // Only c and d enter the sweep and prune. e and f overlap just as much, but without nodes
    // there they can meet only through the forced pair.
    aasap_add_node(c);
    aasap_add_node(d);
    broad_phase_collision_pair* forced = create_broad_phase_collision_pair();
    ASSERT_NE(forced, nullptr);
    forced->m_bpi1 = e;
    forced->m_bpi2 = f;
    forced->m_next_bpcp = nullptr;

    PhysKitCollisionCallback();
    // Two ground pairs, one forced and one swept. The four spheres at height 50 are too high to
    // add ground pairs of their own.
    ASSERT_EQ(g_queued.size(), 4u);
    EXPECT_EQ(g_queued[0].first, a);
    EXPECT_EQ(g_queued[0].second->m_gjk_geom, &env.m_ground_shape);
    EXPECT_EQ(g_queued[1].first, b);
    EXPECT_EQ(g_queued[1].second->m_gjk_geom, &env.m_ground_shape);
    EXPECT_EQ(g_queued[2], Pair(e, f));
    // The sweep and prune may name its two entries in either order, so both are accepted.
    EXPECT_TRUE(g_queued[3] == Pair(c, d) || g_queued[3] == Pair(d, c));
}

TEST_F(BroadPhaseStep, AnObjectMadeByAWakeUpHookIsCollidedInASecondTurnOfTheSamePass)
{
    PhysKitBox prop_shape(math::Dir3(1, 1, 1));
    math::Mat43 prop_at = PHYS_IDENTITY_MATRIX;
    prop_at.w = math::Position3(0, 0, 1);
    PhysKitWakeHook hook;
    env.add_prop(&prop_shape, prop_at, 900, &hook);
    broad_phase_info* made = nullptr;
    // Runs in the middle of the step, so the new entry joins the object list after the first turn
    // has begun. It is placed 500 away to need a query of its own.
    hook.on_wake = [&](broad_phase_info*, void*) { made = sphere(math::Dir3(500, 0, 300)); };
    sphere(math::Dir3(1.5f, 0, 1)); // overlaps the prop

    PhysKitCollisionCallback();
    EXPECT_EQ(hook.m_calls, 1);
    ASSERT_NE(made, nullptr);
    // One query for the first turn, one for the object the hook made; a third turn adds nothing.
    ASSERT_EQ(env.m_query_count, 2);
    // Index 1 is the second turn's query. Its edge at 497.98 belongs to the new sphere alone, so
    // the first turn's object is not queried again.
    EXPECT_FLOAT_EQ(env.m_query_min[1].v.x, (500.0f - 1.0f - 0.51f) - 0.51f);
    EXPECT_FLOAT_EQ(made->m_aabb_min_whace.v.x, 500.0f - 1.0f - 0.51f);
    // The newest entry is still at the head of the object list, so the second turn left the list
    // whole.
    EXPECT_EQ(G_BPM->g_list_bpb, made);
}

TEST_F(BroadPhaseStep, TheStepsMemoryAndPairListLiveOnlyInsideTheCall)
{
    sphere(math::Dir3(0, 0, 0.5f));
    PhysKitCollisionCallback();
    // These three were noted inside the query; the checks after them look at the same state once
    // the call has returned.
    EXPECT_EQ(env.locked_inside, 1);
    EXPECT_TRUE(env.memory_inside);
    EXPECT_TRUE(env.list_inside);
    EXPECT_EQ(kxScratchpadLocked, 0);
    EXPECT_EQ(G_BPM->g_list_phys_collide_data, nullptr);
    const phys_memory_heap& m = G_BPM->g_collision_memory_buffer;
    EXPECT_EQ(m.m_buffer_start, nullptr);
    EXPECT_EQ(m.m_buffer_cur, nullptr);
    EXPECT_EQ(m.m_buffer_end, nullptr);
    EXPECT_EQ(m.m_user_start, nullptr);
}

TEST_F(BroadPhaseStep, AnEmptyObjectListMakesNoQueryAndHandsOnAnEmptyList)
{
    PhysKitCollisionCallback();
    EXPECT_EQ(env.m_query_count, 0);
    // The narrow phase is still reached and is given a list, one with nothing in it.
    EXPECT_TRUE(g_list_seen);
    EXPECT_TRUE(g_queued.empty());
}

TEST_F(BroadPhaseStep, AForcedPairIsQueuedOnlyWhenItsBoxesOverlapFacesIncluded)
{
    struct Case
    {
        const char* name;
        math::Dir3 b_min, b_max; // against a at [0, 1] on every axis
        size_t pairs;
    };
    // One separated axis is enough to drop a pair: in the last case x touches at 1, but y starts
    // at 1.5 where a ends at 1. Equal faces count as overlap.
    const Case cases[] = {
        {"apart", {1.1f, 0, 0}, {2, 1, 1}, 0},
        {"faces touching", {1, 0, 0}, {2, 1, 1}, 1},
        {"overlapping", {0.5f, 0.5f, 0.5f}, {2, 2, 2}, 1},
        {"touching on x, apart on y", {1, 1.5f, 0}, {2, 2, 1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        // Out of the object list (as a group's members are), their boxes are what the owner left.
        broad_phase_info* a = sphere(math::Dir3(0, 0, 0));
        broad_phase_info* b = sphere(math::Dir3(0, 0, 0));
        bpb_list_remove(a);
        bpb_list_remove(b);
        // Both spheres sit at the origin, so boxes worked out afresh would overlap in every case.
        // The expected zeros hold only if the step uses the boxes set here.
        a->m_aabb_min_whace = math::Dir3(0, 0, 0);
        a->m_aabb_max_whace = math::Dir3(1, 1, 1);
        b->m_aabb_min_whace = c.b_min;
        b->m_aabb_max_whace = c.b_max;
        broad_phase_collision_pair* forced = create_broad_phase_collision_pair();
        ASSERT_NE(forced, nullptr);
        forced->m_bpi1 = a;
        forced->m_bpi2 = b;
        forced->m_next_bpcp = nullptr;
        PhysKitCollisionCallback();
        EXPECT_EQ(g_queued.size(), c.pairs);
    }
}

// A vehicle: one box member on a chassis body and one wheel whose ray reaches the ground.
struct Vehicle
{
    PhysKitBox chassis_shape{math::Dir3(2, 1, 0.5f)};
    rb_vehicle_model model;
    rigid_body_constraint_wheel* wheel = nullptr;
    broad_phase_group* group = nullptr;

    // Borrows the fixture's world and id counter. The group and the wheel point into this object,
    // so it must outlive every step that is run with them.
    Vehicle(BroadPhaseStep& t, const math::Dir3& at)
    {
        rigid_body* chassis = t.body(at);
        broad_phase_info* member = PhysKitAddEntry(chassis, &chassis_shape, t.next_id++);
        // The chassis entry leaves the object list and becomes the sole member of the group's list
        // instead.
        bpb_list_remove(member);
        member->m_list_bpb_next = nullptr;
        // No second body is given: the step fills in the ground when the wheel's ray finds it.
        wheel = phys_sys::create_rbc_wheel(chassis, nullptr, 0);
        // With the chassis at height 1.2 the wheel's centre is at 0.7, and its radius of 1 carries
        // it down to -0.3.
        wheel->m_b1_wheel_center_loc = math::Dir3(1.5f, 0, -0.5f);
        wheel->m_b1_suspension_dir_loc = math::Dir3(0, 0, -1);
        wheel->m_wheel_radius = 1.0f;
        wheel->m_wheel_flags = 0;
        model.m_wheels.m_buffer[0] = wheel;
        model.m_wheels.m_alloc_count = 1;
        group = create_broad_phase_group();
        group->m_flags = 0;
        group->m_list_bpi_head = member;
        group->m_bpi_count = 1;
        group->m_rbvm = &model;
        group->m_list_wci = nullptr;
        group->m_sap_node = nullptr;
        group->m_env_collision_flags = 1;
    }
};

TEST_F(BroadPhaseStep, AStepOutOfCollisionMemoryQueuesNothingAndLeavesTheWheelsWithoutGround)
{
    Vehicle v(*this, math::Dir3(0, 0, 1.2f));
    sphere(math::Dir3(10, 0, 0.5f));
    // A normal step comes first, so that the wheel is grounded and pairs are queued; otherwise the
    // checks after the starved step would hold even if it did nothing.
    PhysKitCollisionCallback();
    ASSERT_TRUE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
    EXPECT_FALSE(g_queued.empty());

    // Room for the pair list's head and nothing more: no wheel rays, no environment records, no pairs.
    g_queued.clear();
    alignas(16) static char block[sizeof(phys_collision_multithreaded::list_phys_collide_data)];
    // Called directly, because this is where the size of the step's memory can be chosen.
    broad_phase_process(block, static_cast<int>(sizeof(block)));
    // The ground found by the first step must not survive: a wheel left grounded would go on using
    // a contact that this step never confirmed.
    EXPECT_FALSE(v.wheel->m_wheel_flags & RBC_WHEEL_GROUNDED);
    EXPECT_EQ(v.wheel->b2, nullptr);
    EXPECT_TRUE(g_queued.empty());
    // The environment was still queried; its records were dropped for lack of room, and the
    // counter shows it.
    EXPECT_GT(env.m_records_dropped, 0);
}

TEST(BroadPhaseStepScratch, ASegmentWithoutRoomToSortIsSkippedAndTheBufferKeepsItsPlace)
{
    PhysTestWorldCounts counts;
    counts.contact_point_buffer = 8; // not enough for two record pointers
    PhysTestWorld world(counts);
    PhysKitEnvironment env;
    PhysKitInstall(&env);
    PhysKitSphere s1(1.0f), s2(1.0f);
    rigid_body* r1 = world.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0.5f), math::Dir3(0, 0, 0));
    rigid_body* r2 = world.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(5, 0, 0.5f), math::Dir3(0, 0, 0));
    r1->m_moved_vec = math::Dir3(0, 0, 0);
    r2->m_moved_vec = math::Dir3(0, 0, 0);
    broad_phase_info* e1 = PhysKitAddEntry(r1, &s1, 1);
    PhysKitAddEntry(r2, &s2, 2);
    // The sort borrows its room from this buffer, so the cursor has to be back at the same place
    // after the step, even when the room was refused.
    char* before = world.world()->get_free_contact_point_buffer()->m_buffer_cur;
    PhysKitCollisionCallback();
    EXPECT_EQ(env.m_query_count, 0);
    EXPECT_EQ(world.world()->get_free_contact_point_buffer()->m_buffer_cur, before);
    // The boxes are still brought up to date for the sweep and prune.
    EXPECT_FLOAT_EQ(e1->m_aabb_max_whace.v.z, 0.5f + 1.0f + 0.51f);
}
} // namespace

namespace
{
// A shape whose bounds come out broken, as a shape with corrupt data would give them.
class BrokenBoundsSphere : public PhysKitSphere
{
  public:
    // Only the x bounds are broken; y and z stay at 0 to 1, so a check has to look at each axis to
    // notice.
    BrokenBoundsSphere(float lo, float hi) : PhysKitSphere(1.0f), m_lo(lo), m_hi(hi) {}
    void calc_aabb(const math::Mat43&, math::Dir3* aabb_min, math::Dir3* aabb_max) const override
    {
        *aabb_min = math::Dir3(m_lo, 0, 0);
        *aabb_max = math::Dir3(m_hi, 1, 1);
    }
    float m_lo, m_hi;
};

TEST(BroadPhaseStepDeathTest, AnEntryThatCannotBoundItselfIsRefused)
{
    struct Case
    {
        const char* name;
        float lo, hi;
    };
    // The widening moves each side out by 0.51, so an inversion of less than 1.02 would be hidden
    // by it. Here 3 and 1 become 2.49 and 1.51, still inverted.
    const Case cases[] = {
        {"not a number", std::nanf(""), 1.0f},
        {"infinite", -INFINITY, 1.0f},
        {"inverted past the widening", 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorld world;
        PhysKitEnvironment env;
        PhysKitInstall(&env);
        BrokenBoundsSphere shape(c.lo, c.hi);
        rigid_body* rb = world.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
        rb->m_moved_vec = math::Dir3(0, 0, 0);
        PhysKitAddEntry(rb, &shape, 1);
        // Asserted where asserts are built; elsewhere the entry is left out of the clusters and queries.
        EXPECT_DEBUG_DEATH(PhysKitCollisionCallback(), "not finite or is inverted");
        // With asserts built in, the step runs in a child process and this count stays 0 by
        // itself. Without them it runs in this process, and the line then proves that no query was
        // made.
        EXPECT_EQ(env.m_query_count, 0);
    }
}
} // namespace

namespace
{
TEST(BroadPhaseClusterSort, RecordsSortByTheirBoxMinimumOnTheSortAxisKeepingTiesInOrder)
{
    struct Case
    {
        int axis;
        std::vector<float> keys;
    };
    // The cases cover repeated keys between others, nothing but ties, a fully reversed list of odd
    // length, and the smallest list that needs a swap.
    const Case cases[] = {
        {1, {3, 1, 2, 1, 5, 0, 1}},
        {2, {1, 1, 1}},
        {0, {4, 3, 2, 1, 0}},
        {0, {2, 1}},
    };
    // The sort reads its axis from this global, which is put back at the end so that later tests
    // find it unchanged.
    const int saved_axis = g_bpb_cluster_sort_axis;
    for (const Case& c : cases)
    {
        std::vector<broad_phase_base> records(c.keys.size());
        std::vector<broad_phase_base*> list;
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            // The other two axes are the same in every record, so a sort that read the wrong axis
            // would see only ties and leave the input order.
            records[i].m_aabb_min_whace = math::Dir3(-9, -9, -9);
            records[i].m_aabb_min_whace[static_cast<unsigned long>(c.axis)] = c.keys[i];
            list.push_back(&records[i]);
        }
        g_bpb_cluster_sort_axis = c.axis;
        merge_sort_bpb(list.data(), static_cast<int>(list.size()));
        std::vector<broad_phase_base*> expected;
        for (size_t i = 0; i < records.size(); ++i)
            expected.push_back(&records[i]);
        // The standard stable sort gives the reference. The lists hold pointers, so two records
        // with equal keys that changed places make them differ.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](broad_phase_base* a, broad_phase_base* b)
                         {
                             return a->m_aabb_min_whace[static_cast<unsigned long>(c.axis)] <
                                    b->m_aabb_min_whace[static_cast<unsigned long>(c.axis)];
                         });
        EXPECT_EQ(list, expected);
    }
    g_bpb_cluster_sort_axis = saved_axis;
}
} // namespace
