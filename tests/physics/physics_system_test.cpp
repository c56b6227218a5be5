/*
 * Checks the life cycle of the physics world through the phys_sys functions: planning its memory,
 * starting it in a caller's buffer, changing settings, and creating and destroying bodies and
 * constraints. The start-up tests drive the sequence by hand, since the plan must exist before the
 * manager can size a buffer, and the buffer before phys_init can place a world in it. The later
 * tests take a running world from a fixture. They share state through g_physics_system, so a world
 * has to be gone before the next test starts one. Allocation counts serve as the main evidence
 * that something was created, reused or released.
 */
#include "physics/physics_system.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
TEST(PhysSysSetupMemInfo, AppendsTheFifteenRequirementsInOrder)
{
    // No two values are alike, so a requirement that takes its count from the wrong field shows up
    // as a mismatch.
    phys_mem_info pmi;
    pmi.m_num_rigid_body = 3;
    pmi.m_num_user_rigid_body = 2;
    pmi.m_contact_point_buffer_size = 1000;
    pmi.m_num_rbc_point = 4;
    pmi.m_num_rbc_hinge = 5;
    pmi.m_num_rbc_dist = 6;
    pmi.m_num_rbc_ragdoll = 7;
    pmi.m_num_rbc_wheel = 8;
    pmi.m_num_rbc_angular_actuator = 9;
    pmi.m_num_rbc_upright = 10;
    pmi.m_num_rbc_contact = 11;
    pmi.m_num_rbc_custom_orientation = 12;
    pmi.m_num_rbc_custom_path = 13;
    phys_memory_pool_info_list list;
    list.add(64, 8, 1, false); // the owner's own entry before the world's
    ASSERT_TRUE(phys_sys::setup_mem_info(pmi, &list));
    // The owner's entry plus the fifteen of the world: 1 + 15 = 16.
    ASSERT_EQ(list.m_list_pmpi_count, 16);

    constexpr int S = PHYS_SLOT_ALIGNMENT;
    // The order is part of the contract and differs from that of the fields above: contacts (11)
    // come right after the bodies, and the custom constraints (12, 13) before the actuator (9) and
    // upright (10). The two plain entries of 1000 bytes are the two contact point buffers, each of
    // the full requested size.
    const phys_memory_pool_info expected[15] = {
        {static_cast<int>(sizeof(physics_system)), alignof(physics_system), 1, false},
        {phys_free_list<user_rigid_body>::slot_size(), S, 2, true},
        {phys_free_list<rigid_body>::slot_size(), S, 3, true},
        {phys_free_list<rigid_body_constraint_contact>::slot_size(), S, 11, true},
        {1000, 1, 1, false},
        {1000, 1, 1, false},
        {phys_free_list<rigid_body_constraint_point>::slot_size(), S, 4, true},
        {phys_free_list<rigid_body_constraint_hinge>::slot_size(), S, 5, true},
        {phys_free_list<rigid_body_constraint_distance>::slot_size(), S, 6, true},
        {phys_free_list<rigid_body_constraint_ragdoll>::slot_size(), S, 7, true},
        {phys_free_list<rigid_body_constraint_wheel>::slot_size(), S, 8, true},
        {phys_free_list<rigid_body_constraint_custom_orientation>::slot_size(), S, 12, true},
        {phys_free_list<rigid_body_constraint_custom_path>::slot_size(), S, 13, true},
        {phys_free_list<rigid_body_constraint_angular_actuator>::slot_size(), S, 9, true},
        {phys_free_list<rigid_body_constraint_upright>::slot_size(), S, 10, true},
    };
    for (int i = 0; i < 15; ++i)
    {
        // Entry 0 belongs to the owner, so expected[i] is matched with entry i + 1.
        const phys_memory_pool_info& got = list.m_list_pmpi[i + 1];
        EXPECT_EQ(got.m_object_size, expected[i].m_object_size) << i;
        EXPECT_EQ(got.m_object_alignment, expected[i].m_object_alignment) << i;
        EXPECT_EQ(got.m_object_count, expected[i].m_object_count) << i;
        EXPECT_EQ(got.m_is_memory_pool, expected[i].m_is_memory_pool) << i;
        if (expected[i].m_is_memory_pool)
        {
            // Slots lie one after another, so a size that is not a multiple of the alignment would
            // misalign the second slot and those after it.
            EXPECT_EQ(got.m_object_size % S, 0) << i;
        }
    }
}

TEST(PhysSysSetupMemInfo, AListWithoutRoomForAllFifteenTakesNone)
{
    phys_memory_pool_info_list list;
    // Leaves fourteen free entries, one fewer than the world needs.
    for (int i = 0; i < PHYS_MEMORY_POOL_INFO_COUNT - 14; ++i)
        list.add(16, 16, 1, false);
    EXPECT_FALSE(phys_sys::setup_mem_info(phys_mem_info{}, &list));
    // The count is unchanged after the refusal: the entries are added all together or not at all,
    // so the caller never holds half a plan.
    EXPECT_EQ(list.m_list_pmpi_count, PHYS_MEMORY_POOL_INFO_COUNT - 14);
}

// Owns the buffer that a hand-started world lives in. A test fills in pmi first and then calls
// start() once, because the plan is computed from pmi inside start().
struct ManualWorld
{
    phys_mem_info pmi;
    phys_memory_pool_info_list list;
    phys_memory_manager_new pmm;
    void* buffer = nullptr;
    ~ManualWorld()
    {
        // The world object lies inside the buffer, so the global pointer is cleared before the
        // memory goes. Otherwise the next test would find a pointer to freed memory.
        g_physics_system = nullptr;
        std::free(buffer);
    }
    // Plans the world and hands it a buffer of the planned size plus extra bytes (negative: fewer).
    void start(int extra)
    {
        phys_sys::setup_mem_info(pmi, &list);
        ASSERT_TRUE(pmm.calc_size(list));
        const int size = pmm.m_memory_buffer_size + extra;
        // aligned_alloc wants a size that is a multiple of the alignment, so 1000 bytes become
        // (1000 + 63) / 64 * 64 = 1024. The manager is still told the unrounded size, which is
        // what makes a shortage of a single byte visible to it.
        buffer = std::aligned_alloc(64, static_cast<size_t>((size + 63) / 64 * 64));
        pmm.set_buffer(buffer, size);
        phys_sys::phys_init(pmi, pmm);
    }
};

TEST(PhysInit, AManagerTooSmallForTheWorldsBlocksStartsNoWorld)
{
    ManualWorld w;
    w.pmi.m_contact_point_buffer_size = 512;
    // One byte less than planned is enough to refuse the start.
    w.start(-1);
    EXPECT_EQ(g_physics_system, nullptr);
}

TEST(PhysInit, StartsWithTheDefaultSettingsAndAPoolOfNoneStillTakesSpareRoom)
{
    ManualWorld w;
    w.pmi.m_contact_point_buffer_size = 512;
    // No body or constraint counts are set here, so the body and the hinge created below can only
    // come out of these 4096 spare bytes.
    w.start(4096);
    physics_system* ps = g_physics_system;
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->m_max_delta_t, 0.051282052f);
    EXPECT_EQ(ps->m_max_vel_iters, 8);
    EXPECT_EQ(ps->m_max_vel_pos_iters, 4);
    EXPECT_EQ(ps->m_psc_visit_counter, 0);
    EXPECT_EQ(ps->m_solver_buffer, nullptr);
    EXPECT_EQ(ps->m_contact_point_buffer_1.m_buffer_end - ps->m_contact_point_buffer_1.m_buffer_start, 512);
    EXPECT_EQ(ps->m_contact_point_buffer_2.m_buffer_end - ps->m_contact_point_buffer_2.m_buffer_start, 512);
    EXPECT_EQ(phys_sys::get_environment_rigid_body(), &ps->m_environment_rigid_body);
    rigid_body* rb = phys_sys::create_rigid_body(0);
    EXPECT_NE(rb, nullptr);
    EXPECT_NE(phys_sys::create_rbc_hinge(rb, nullptr, 0), nullptr);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_hinge_alloc_count(), 1);
}

TEST(PhysSysSettings, AStepThatIsNotFiniteAndPositiveIsRefused)
{
    PhysTestWorld w;
    for (float bad : {0.0f, -0.02f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // A good step is set again before each bad one, so every case starts from 0.02 and cannot
        // be affected by the case before it.
        phys_sys::set_max_delta_t(0.02f);
        phys_sys::set_max_delta_t(bad);
        EXPECT_EQ(w.world()->m_max_delta_t, 0.02f) << bad;
    }
    // Despite its name, this sets the iteration limit of the velocity phase. The limit of the
    // position phase keeps its default of 4.
    phys_sys::set_v_tol(3);
    EXPECT_EQ(w.world()->m_max_vel_iters, 3);
    EXPECT_EQ(w.world()->m_max_vel_pos_iters, 4);
}

// Looks at the visit keys only, not at the stored pulse sums. The caller passes the array's real
// length, as n is not checked; with n of 0 the answer is true.
bool Fresh(const pulse_sum_cache* caches, int n)
{
    for (int i = 0; i < n; ++i)
        if (caches[i].m_visit_key != PULSE_SUM_CACHE_FRESH)
            return false;
    return true;
}

TEST(PhysSysCreate, EveryKindStartsFreshWithItsDefaultsOnItsBodies)
{
    PhysTestWorldCounts counts;
    counts.hinges = counts.ragdolls = counts.angular_actuators = counts.uprights = 1;
    counts.custom_orientations = counts.custom_paths = 1;
    PhysTestWorld w(counts);
    rigid_body* a = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
    rigid_body* b = phys_sys::get_environment_rigid_body();

    // Slots are handed out as they were left: dirty them first so the defaults are seen being written.
    auto dirty = [](auto* rbc) {
        // This overwrites b1 and b2 as well, so destroy has to release the slot without relying on
        // what the constraint holds.
        std::memset(static_cast<void*>(rbc), 0x5a, sizeof(*rbc));
        return rbc;
    };
    phys_sys::destroy(dirty(phys_sys::create_rbc_point(a, b, 0)));
    auto* point = phys_sys::create_rbc_point(a, b, 0);
    EXPECT_TRUE(Fresh(point->m_ps_cache_list, 3));
    EXPECT_EQ(point->m_stress, 0.0f);
    EXPECT_EQ(point->m_spring_k, 0.0f);
    EXPECT_EQ(point->m_damp_k, 0.0f);
    EXPECT_FALSE(point->m_spring_enabled);
    EXPECT_EQ(point->b1, a);
    EXPECT_EQ(point->b2, b);

    EXPECT_TRUE(Fresh(phys_sys::create_rbc_hinge(a, b, 0)->m_ps_cache, 8));
    EXPECT_TRUE(Fresh(phys_sys::create_rbc_dist(a, b, 0)->m_ps_cache_list, 3));
    auto* ragdoll = phys_sys::create_rbc_ragdoll(a, b, 0);
    EXPECT_TRUE(Fresh(ragdoll->m_ps_cache_list, 10));
    EXPECT_EQ(ragdoll->m_flags, 0u);
    EXPECT_EQ(ragdoll->m_joint_limits_count, 0);
    auto* wheel = phys_sys::create_rbc_wheel(a, nullptr, 0);
    EXPECT_TRUE(Fresh(wheel->m_ps_cache_list, 4));
    // A missing second body stays null and is not replaced by the environment body.
    EXPECT_EQ(wheel->b2, nullptr);
    EXPECT_TRUE(Fresh(phys_sys::create_rbc_angular_actuator(a, b, 0)->m_ps_cache_list, 3));
    EXPECT_TRUE(Fresh(phys_sys::create_rbc_upright(a, b, 0)->m_ps_cache_list, 1));
    auto* orient = phys_sys::create_rbc_custom_orientation(a, b, 0);
    EXPECT_TRUE(Fresh(orient->m_ps_cache_list, 4));
    EXPECT_FALSE(orient->m_active);
    EXPECT_FALSE(orient->m_no_orientation_correction);
    // Both strengths start above zero although the constraint itself starts inactive.
    EXPECT_EQ(orient->m_torque_resistance, 100.0f);
    EXPECT_EQ(orient->m_upright_strength, 100.0f);
    EXPECT_TRUE(Fresh(phys_sys::create_rbc_custom_path(a, b, 0)->m_list_psc, 4));
}

TEST(PhysSysCreate, AnExhaustedPoolGivesNull)
{
    PhysTestWorldCounts counts;
    counts.points = 1;
    PhysTestWorld w(counts);
    rigid_body* a = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
    // The fixture's plan is exact, but other pools' unused room may be taken by this one: fill them all.
    while (phys_sys::create_rbc_point(a, nullptr, 0))
    {
    }
    // Taken once the pool is full, and possibly above the planned 1 because of the borrowed room.
    // The failed create below must leave it as it is.
    const int count = phys_sys::get_rbc_point_alloc_count();
    EXPECT_EQ(phys_sys::create_rbc_point(a, nullptr, 0), nullptr);
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), count);
}

TEST(PhysSysCreateContact, EitherOrderFindsThePairsOneContactWithItsFirstOrder)
{
    PhysTestWorld w;
    rigid_body* a = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
    rigid_body* b = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(2, 0, 0), math::Dir3(0, 0, 0));
    // Created as (b, a) on purpose, so that the (a, b) request below is the swapped one.
    rigid_body_constraint_contact* first = phys_sys::create_rbc_contact(b, a, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_list_contact_point_info_buffer_1.m_first, nullptr);
    EXPECT_EQ(first->m_list_contact_point_info_buffer_2.m_first, nullptr);
    EXPECT_EQ(first->m_solver_priority, 0u);
    EXPECT_EQ(phys_sys::create_rbc_contact(a, b, 0), first);
    EXPECT_EQ(phys_sys::create_rbc_contact(b, a, 0), first);
    // A later request in the other order does not swap the bodies, so a caller who gets an
    // existing contact has to read b1 and b2 instead of assuming its own order.
    EXPECT_EQ(first->b1, b);
    EXPECT_EQ(first->b2, a);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 1);
    EXPECT_NE(phys_sys::create_rbc_contact(a, phys_sys::get_environment_rigid_body(), 0), first);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 2);
}

TEST(PhysSysDestroy, ABodyGoesWithEveryConstraintThatNamesIt)
{
    PhysTestWorld w;
    const math::Dir3 side(1, 1, 1), zero(0, 0, 0);
    rigid_body* a = w.box(1.0f, side, math::Dir3(0, 0, 0), zero);
    rigid_body* b = w.box(1.0f, side, math::Dir3(2, 0, 0), zero);
    rigid_body* c = w.box(1.0f, side, math::Dir3(4, 0, 0), zero);
    rigid_body* env = phys_sys::get_environment_rigid_body();
    // The body to be destroyed appears as b2 here and as b1 in its wheel, and in both places among
    // the contacts, so a search that looks at one side only would leave something behind.
    phys_sys::create_rbc_point(b, a, 0);
    phys_sys::create_rbc_point(b, c, 0);
    phys_sys::create_rbc_wheel(a, nullptr, 0);
    phys_sys::create_rbc_wheel(c, nullptr, 0);
    phys_sys::create_rbc_contact(a, b, 0);
    phys_sys::create_rbc_contact(env, a, 0);
    rigid_body_constraint_contact* kept = phys_sys::create_rbc_contact(b, c, 0);

    phys_sys::destroy(a);
    // Bodies b and c remain; the environment body is not part of this count. Of the constraints,
    // the b-c point, c's wheel and the b-c contact survive, one of each kind.
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 2);
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_wheel_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 1);
    const phys_rbc_contact_tree& tree = w.world()->m_search_tree_rbc_contact;
    EXPECT_EQ(tree.find(rigid_body_pair_key(a, b)), nullptr);
    EXPECT_EQ(tree.find(rigid_body_pair_key(a, env)), nullptr);
    // Found with the bodies reversed, since the contact was created as (b, c). Removing the two
    // other pairs must leave this one reachable in the tree.
    EXPECT_EQ(tree.find(rigid_body_pair_key(c, b)), kept);
    EXPECT_EQ((*w.world()->m_list_rbc_point.begin())->b2, c);

    // Null is ignored by every destroy.
    phys_sys::destroy(static_cast<rigid_body*>(nullptr));
    // destroy is overloaded by type, so a bare nullptr would be ambiguous and each call names its
    // overload with a cast.
    phys_sys::destroy(static_cast<user_rigid_body*>(nullptr));
    phys_sys::destroy(static_cast<rigid_body_constraint_point*>(nullptr));
    phys_sys::destroy(static_cast<rigid_body_constraint_distance*>(nullptr));
    // The wheel of c has a null b2. Matching null against the constraints' bodies would remove
    // that wheel, which the wheel count below would show.
    phys_sys::destroy_all_constraint(nullptr);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 2);
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_wheel_alloc_count(), 1);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 1);
}

TEST(PhysSysDestroy, AUserBodyGoesWithItsJoints)
{
    PhysTestWorld w;
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* u = w.user_body(&dictator);
    rigid_body* a = w.box(1.0f, math::Dir3(1, 1, 1), math::Dir3(0, 0, 0), math::Dir3(0, 0, 0));
    // The user body is b2 of the distance joint and b1 of the contact, so both sides are covered
    // here too.
    phys_sys::create_rbc_dist(a, u, 0);
    phys_sys::create_rbc_contact(u, a, 0);
    phys_sys::destroy(u);
    EXPECT_EQ(phys_sys::get_user_rigid_body_alloc_count(), 0);
    EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), 0);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 0);
}
} // namespace
