/*
 * Advances a small physics world by whole frames and checks what is left in its bodies, contacts
 * and counters. A test builds bodies and contacts, sets the longest allowed sub-step where the
 * split matters, and then advances. The collision callback runs once in a sub-step and takes no
 * arguments, so the callbacks share namespace-scope vectors with the tests: one gathers sub-step
 * lengths, the other lists contacts that are to receive points. Callbacks, limits and those lists
 * must be in place before the advance that relies on them.
 */
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::vector<float> g_sub_steps;
std::vector<rigid_body_constraint_contact*> g_touching; // contacts that get one point each sub-step

void RecordSubStep() { g_sub_steps.push_back(g_physics_system->m_outside_sub_delta_t); }

void TouchContacts()
{
    for (rigid_body_constraint_contact* rbc : g_touching)
    {
        // A new point is needed every sub-step: the buffers swap at the end of a step, and the one
        // that becomes current starts empty.
        contact_point_info* cpi = contact_point_info::create_cpi(1, contact_point_info::get_cpi_allocater());
        // A failed assertion returns from this callback alone; the step goes on, and the remaining
        // contacts get no point.
        ASSERT_NE(cpi, nullptr);
        cpi->m_translation_lambda = 1.0f;
        rbc->m_list_contact_point_info_buffer_1.push_front(cpi);
    }
}

struct StepWorld : ::testing::Test
{
    PhysTestWorld w;
    const math::Dir3 side{1, 1, 1};
    const math::Dir3 zero{0, 0, 0};
    void SetUp() override
    {
        // Both vectors outlive a test, so leftovers of the previous one must go before the first
        // step.
        g_sub_steps.clear();
        g_touching.clear();
    }
    // The world is destroyed after TearDown, so the contact pointers are dropped while their
    // contacts still exist.
    void TearDown() override { g_touching.clear(); }
};

TEST_F(StepWorld, AFrameSplitsIntoEqualSubStepsNoLongerThanTheMaximum)
{
    struct Case
    {
        float frame, max;
        std::vector<float> steps;
    };
    // The expected counts 1, 2 and 4 are powers of two, so dividing the frame is exact in binary
    // and the floats can be compared with ==. In the last case 0.1 / 0.03 = 3.33 truncates to 3,
    // whose steps would be too long, so there are 4 of 0.025.
    const Case cases[] = {
        {0.1f, 0.05128205f, {0.05f, 0.05f}},   // 1.95 truncates to 1, and 0.1 > the maximum
        {0.1f, 0.05f, {0.05f, 0.05f}},         // exactly twice: no third
        {0.03f, 0.05128205f, {0.03f}},          // shorter than the maximum
        {0.1f, 0.03f, {0.025f, 0.025f, 0.025f, 0.025f}},
    };
    phys_sys::set_collision_callback(RecordSubStep);
    for (const Case& c : cases)
    {
        g_sub_steps.clear();
        phys_sys::set_max_delta_t(c.max);
        w.advance(c.frame);
        EXPECT_EQ(g_sub_steps, c.steps) << c.frame << " at " << c.max;
    }
}

TEST_F(StepWorld, OnlyTheLastSubStepPutsAUserBodyOnItsDictator)
{
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* u = w.user_body(&dictator);
    // Moved after the body was made at the identity, so the frame has a move and a turn to cover.
    dictator.w = math::Dir3(0.3f, -0.2f, 0.7f);
    dictator.x = math::Dir3(0.0f, 1.0f, 0.0f); // a quarter turn about z
    dictator.y = math::Dir3(-1.0f, 0.0f, 0.0f);
    phys_sys::set_max_delta_t(0.05128205f);
    w.advance(0.1f);
    // A bit-for-bit match: integrating the velocity over two sub-steps could leave rounding
    // errors, so the body must end with the dictator's own values.
    EXPECT_EQ(std::memcmp(&u->m_mat, &dictator, sizeof(dictator)), 0);
    EXPECT_EQ(u->m_flags & RB_FLAG_IN_STEP, 0u);
    // The frame drove it at the velocity that covers the move in the frame's time.
    EXPECT_NEAR(u->m_t_vel.v.x, 3.0f, 1e-4f);
    EXPECT_NEAR(u->m_t_vel.v.y, -2.0f, 1e-4f);
    EXPECT_NEAR(u->m_t_vel.v.z, 7.0f, 1e-4f);
    // A quarter turn is 1.5708 radians; covered in 0.1 it gives 15.708 about z.
    EXPECT_NEAR(u->m_a_vel.v.z, 15.70796f, 1e-3f);
}

TEST_F(StepWorld, AFrameOfNoTimeOrOfATimeThatIsNotFiniteChangesNothing)
{
    rigid_body* a = w.box(2.0f, side, math::Dir3(0, 1, 0), math::Dir3(0, -9.8f, 0));
    // The velocity and the pending force make any step that does run show up in the bytes.
    a->m_t_vel = math::Dir3(1, 2, 3);
    a->add_force(math::Dir3(0, 5, 0), math::Dir3(0.5f, 1, 0), 1.0f);
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    dictator.w = math::Dir3(1, 0, 0);
    user_rigid_body* u = w.user_body(&dictator);
    phys_sys::set_collision_callback(RecordSubStep);
    // Whole objects are compared as raw bytes, so a change in a field this test does not name is
    // caught too.
    auto bytes = [&] {
        std::vector<unsigned char> v(sizeof(rigid_body) + sizeof(user_rigid_body) + sizeof(physics_system));
        std::memcpy(v.data(), a, sizeof(rigid_body));
        std::memcpy(v.data() + sizeof(rigid_body), u, sizeof(user_rigid_body));
        std::memcpy(v.data() + sizeof(rigid_body) + sizeof(user_rigid_body), w.world(), sizeof(physics_system));
        return v;
    };
    const std::vector<unsigned char> before = bytes();
    // NaN compares false with everything, so a check for t <= 0 would not stop it, and positive
    // infinity passes a check for t > 0.
    for (float t : {0.0f, -0.0f, -0.016f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    {
        w.advance(t);
        // The world record differs only in the scratch the fixture lends and takes back, so all of it matches.
        EXPECT_TRUE(bytes() == before) << t;
    }
    EXPECT_TRUE(g_sub_steps.empty());
}

TEST_F(StepWorld, AnAddedForceIsOneMomentumOverTheFrameWhateverItsSubSteps)
{
    for (float max : {1.0f, 0.05f, 0.02f})
    {
        phys_sys::set_max_delta_t(max);
        rigid_body* a = w.box(2.0f, side, math::Dir3(0, 0, 0), zero);
        a->add_force(math::Dir3(4.0f, 0, 0), math::Dir3(0, 0, 0), 1.0f);
        w.advance(0.1f);
        // 4 over the mass 2 gives 2, however long the frame is; a force acting just for the 0.1
        // would give 0.2.
        EXPECT_NEAR(a->m_t_vel.v.x, 2.0f, 1e-5f) << max;
        w.advance(0.1f);
        // The force was used up by the first frame, so a second one adds nothing.
        EXPECT_NEAR(a->m_t_vel.v.x, 2.0f, 1e-5f) << max;
        EXPECT_EQ(a->m_force_sum.v.x, 0.0f);
        // The next maximum again starts with a single box at the origin.
        phys_sys::destroy(a);
    }
}

TEST_F(StepWorld, ContactsWithoutPointsOrWithoutADynamicBodyArePurged)
{
    rigid_body* a = w.box(1.0f, side, math::Dir3(0, 0, 0), zero);
    rigid_body* b = w.box(1.0f, side, math::Dir3(2, 0, 0), zero);
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* u = w.user_body(&dictator);
    rigid_body* env = phys_sys::get_environment_rigid_body();
    rigid_body_constraint_contact* touching = phys_sys::create_rbc_contact(a, b, 0);
    phys_sys::create_rbc_contact(a, env, 0);                                 // no points
    g_touching = {touching, phys_sys::create_rbc_contact(u, env, 0)};       // no dynamic body
    phys_sys::set_collision_callback(TouchContacts);
    w.advance(0.01f);
    ASSERT_EQ(phys_sys::get_rbc_contact_alloc_count(), 1);
    EXPECT_EQ(*w.world()->m_list_rbc_contact.begin(), touching);
    // A purged contact must leave the search tree as well as the list, or a lookup by body pair
    // would still reach it.
    EXPECT_EQ(w.world()->m_search_tree_rbc_contact.find(rigid_body_pair_key(env, a)), nullptr);
    EXPECT_EQ(w.world()->m_search_tree_rbc_contact.find(rigid_body_pair_key(env, u)), nullptr);
}

std::vector<rigid_body_constraint_contact*> ContactOrder()
{
    std::vector<rigid_body_constraint_contact*> order;
    for (rigid_body_constraint_contact* rbc : g_physics_system->m_list_rbc_contact)
        order.push_back(rbc);
    return order;
}

TEST_F(StepWorld, FewerThanFourContactsKeepTheirOrderAndFourSortStablyByPriority)
{
    rigid_body* env = phys_sys::get_environment_rigid_body();
    phys_sys::set_collision_callback(TouchContacts);
    for (int count : {3, 4})
    {
        // Newest first, four contacts read 0, 2, 1, 2. Three read 2, 1, 2, which a sort would
        // change, so that pass shows that none took place.
        const unsigned int priorities[4] = {2, 1, 2, 0}; // in creation order
        std::vector<rigid_body_constraint_contact*> made;
        for (int i = 0; i < count; ++i)
        {
            rigid_body* rb = w.box(1.0f, side, math::Dir3(3.0f * i, 0, 0), zero);
            made.push_back(phys_sys::create_rbc_contact(rb, env, 0));
            made.back()->m_solver_priority = priorities[i];
        }
        // A contact without points would be purged before its order could be checked.
        g_touching = made;
        const std::vector<rigid_body_constraint_contact*> list_order = ContactOrder(); // newest first
        w.advance(0.01f);
        std::vector<rigid_body_constraint_contact*> expected = list_order;
        if (count == 4)
            expected = {made[3], made[1], made[2], made[0]}; // 0, 1, then the two 2s in list order
        EXPECT_EQ(ContactOrder(), expected) << count;
        // The relinked list runs both ways.
        auto* first = reinterpret_cast<phys_free_list<rigid_body_constraint_contact>::T_internal*>(expected.front());
        // The cast relies on the contact lying at the very start of its list node.
        EXPECT_EQ(first->m_prev_T_internal, nullptr);
        auto* last = reinterpret_cast<phys_free_list<rigid_body_constraint_contact>::T_internal*>(expected.back());
        EXPECT_EQ(last->m_next_T_internal, nullptr);
        // The head is read afresh on every turn, because destroying a body unlinks it and an
        // iterator kept across that would stand on a dead node. The next pass expects just its own
        // contacts in the list.
        for (rigid_body* rb = nullptr; w.world()->m_list_rigid_body.get_count() > 0;)
        {
            rb = *w.world()->m_list_rigid_body.begin();
            phys_sys::destroy(rb);
        }
    }
}

TEST_F(StepWorld, WithoutScratchForTheSortTheContactsKeepTheirOrder)
{
    rigid_body* env = phys_sys::get_environment_rigid_body();
    std::vector<rigid_body_constraint_contact*> made;
    for (int i = 0; i < 4; ++i)
    {
        rigid_body* rb = w.box(1.0f, side, math::Dir3(3.0f * i, 0, 0), zero);
        made.push_back(phys_sys::create_rbc_contact(rb, env, 0));
        // Newest first, the priorities read 3, 2, 1, 0, so any sort would reverse the list.
        made.back()->m_solver_priority = static_cast<unsigned int>(i);
    }
    g_touching = made;
    phys_sys::set_collision_callback(TouchContacts);
    const std::vector<rigid_body_constraint_contact*> list_order = ContactOrder();
    // Room for three pointers, one short of the four contacts. The frame is advanced directly,
    // since the fixture's advance lends scratch of its own.
    phys_sys::solver_memory_buffer_set(w.m_scratch, 3 * static_cast<int>(sizeof(void*)));
    phys_sys::phys_frame_advance(0.01f);
    phys_sys::solver_memory_buffer_nullify();
    EXPECT_EQ(ContactOrder(), list_order);
}

TEST_F(StepWorld, TheContactPointBuffersSwapAtTheEndOfEachStep)
{
    rigid_body* a = w.box(1.0f, side, math::Dir3(0, 0, 0), zero);
    g_touching = {phys_sys::create_rbc_contact(a, phys_sys::get_environment_rigid_body(), 0)};
    phys_sys::set_collision_callback(TouchContacts);
    physics_system* ps = w.world();
    // The start addresses identify the two blocks whichever buffer holds them.
    char* const block1 = ps->m_contact_point_buffer_1.m_buffer_start;
    char* const block2 = ps->m_contact_point_buffer_2.m_buffer_start;
    // Keeps each frame to one sub-step and so one swap; two swaps would put the blocks back and
    // hide the change.
    phys_sys::set_max_delta_t(1.0f);
    w.advance(0.01f);
    EXPECT_EQ(ps->m_contact_point_buffer_1.m_buffer_start, block2);
    EXPECT_EQ(ps->m_contact_point_buffer_1.m_buffer_cur, block2);
    EXPECT_EQ(ps->m_contact_point_buffer_2.m_buffer_start, block1);
    EXPECT_GT(ps->m_contact_point_buffer_2.m_buffer_cur, block1); // this step's point stays readable
    w.advance(0.01f);
    EXPECT_EQ(ps->m_contact_point_buffer_1.m_buffer_start, block1);
    // The block filled in the first frame is rewound when it becomes current again, so a point can
    // be read for one step after its own.
    EXPECT_EQ(ps->m_contact_point_buffer_1.m_buffer_cur, block1);
    EXPECT_EQ(ps->m_contact_point_buffer_2.m_buffer_start, block2);
}

TEST(PhysVisitCounter, StepsOverTheFreshKeyAcrossTheWrap)
{
    struct Case
    {
        int counter, count, expected;
    };
    // -1 is the fresh key, and a sum that reaches or crosses it from below moves one further: -2 +
    // 3 would be 1 and becomes 2, while -4 + 2 stops short at -2. Past the largest int the count
    // wraps to the smallest.
    const Case cases[] = {
        {5, 2, 7},
        {-4, 2, -2},
        {-3, 2, 0},  // -1 is skipped
        {-2, 1, 0},
        {-2, 3, 2},
        {2147483647, 1, static_cast<int>(0x80000000u)},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phys_visit_counter_add(c.counter, c.count), c.expected) << c.counter << " + " << c.count;
}

TEST_F(StepWorld, TheWorldsCounterNeverReadsAsTheFreshKey)
{
    w.box(1.0f, side, math::Dir3(0, 0, 0), zero);
    phys_sys::set_max_delta_t(1.0f);
    // One sub-step adds one: -3 becomes -2, and the next frame would give -1, so it lands on 0.
    w.world()->m_psc_visit_counter = -3;
    w.advance(0.01f);
    EXPECT_EQ(w.world()->m_psc_visit_counter, -2);
    w.advance(0.01f);
    EXPECT_EQ(w.world()->m_psc_visit_counter, 0);
}
} // namespace

namespace
{
int g_started[num_phys_proftimers];
int g_stopped[num_phys_proftimers];
int g_counted[num_phys_profcounters];

TEST_F(StepWorld, EveryTimedPhaseStopsAndTheStepReportsItsBodiesAndIslands)
{
    // The tallies are globals and would carry over if the test were repeated in one process.
    std::fill(std::begin(g_started), std::end(g_started), 0);
    std::fill(std::begin(g_stopped), std::end(g_stopped), 0);
    std::fill(std::begin(g_counted), std::end(g_counted), 0);
    phys_proftimer_callbacks hooks{};
    hooks.proftimer_start = [](phys_proftimer_e t) { ++g_started[t]; };
    hooks.proftimer_stop = [](phys_proftimer_e t) { ++g_stopped[t]; };
    hooks.profcounter_add = [](phys_profcounter_e c, int n) { g_counted[c] += n; };
    rigid_body* a = w.box(1.0f, side, math::Dir3(0, 0, 0), zero);
    rigid_body* b = w.box(1.0f, side, math::Dir3(1, 0, 0), zero);
    w.box(1.0f, side, math::Dir3(5, 0, 0), zero);
    // Joins a and b into one island; the third box is an island by itself.
    phys_sys::create_rbc_point(a, b, 0);
    phys_sys::set_phys_proftimer_callbacks(hooks);
    // Half the frame, so two sub-steps, and every phase listed below starts twice.
    phys_sys::set_max_delta_t(0.05f);
    w.advance(0.1f);
    for (int t = 0; t < num_phys_proftimers; ++t)
        EXPECT_EQ(g_started[t], g_stopped[t]) << t;
    for (phys_proftimer_e t : {phys_proftimer_phys_collision_total, phys_proftimer_phys_collision_prolog,
                               phys_proftimer_phys_rbc_contact_purge, phys_proftimer_phys_priority_sort,
                               phys_proftimer_phys_generate_partitions, phys_proftimer_phys_solver,
                               phys_proftimer_phys_misc})
        EXPECT_EQ(g_started[t], 2) << t;
    // Counts add up over the sub-steps: 3 bodies twice make 6, and 2 islands twice make 4.
    EXPECT_EQ(g_counted[phys_profcounter_total_rigid_bodies], 6);
    EXPECT_EQ(g_counted[phys_profcounter_total_solver_islands], 4);
    // Hooks may be left out one by one.
    hooks.proftimer_stop = nullptr;
    hooks.profcounter_add = nullptr;
    phys_sys::set_phys_proftimer_callbacks(hooks);
    w.advance(0.1f);
    // Two starts from the first frame and two from this one: the hook that remains still runs
    // beside the null ones.
    EXPECT_EQ(g_started[phys_proftimer_phys_solver], 4);
}
} // namespace
