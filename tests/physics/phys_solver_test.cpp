#include "physics/phys_solver.h"

#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace
{
using math::Dir3;

// A scratch block whose last byte is the last byte of its allocation: the address checker reports any write
// past it.
struct GuardedScratch
{
    unsigned char* p;
    int n;
    explicit GuardedScratch(int size)
        : p(static_cast<unsigned char*>(::operator new (static_cast<size_t>(size), std::align_val_t{16}))),
          n(size)
    {
    }
    ~GuardedScratch() { ::operator delete (p, std::align_val_t{16}); }
    GuardedScratch(const GuardedScratch&) = delete;
    GuardedScratch& operator=(const GuardedScratch&) = delete;
};

constexpr int NODE = static_cast<int>(sizeof(pulse_sum_node));
constexpr int POINT_ROW = static_cast<int>(sizeof(pulse_sum_point));
constexpr int COPY = static_cast<int>(sizeof(pulse_sum_constraint_solver::temp_user_rigid_body));
constexpr int RESTORE = static_cast<int>(sizeof(pulse_sum_constraint_solver::user_rigid_body_restore_info));

bool SameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// One partition headed by head, laid out as partitioning leaves it: the bodies chained in order, the given
// constraint lists, N sub-steps of a step of T.
void HandPartition(const std::vector<rigid_body*>& bodies, int N, float T)
{
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        rb_inplace_partition_node& pn = bodies[i]->m_partition_node;
        pn = rb_inplace_partition_node{};
        pn.m_partition_head = bodies[0];
        pn.m_next_node = i + 1 < bodies.size() ? bodies[i + 1] : nullptr;
    }
    rb_inplace_partition_node& h = bodies[0]->m_partition_node;
    h.m_partition_size = static_cast<int>(bodies.size());
    h.m_sub_steps = N;
    h.m_group_delta_t = T;
}

// Runs the world's solver over the hand partition with the scratch given, as the time step does: the bodies
// predicted over T first.
void SolveHand(const std::vector<rigid_body*>& bodies, float T, void* scratch, int size, int next_visit)
{
    physics_system* w = g_physics_system;
    for (rigid_body* rb : bodies)
        rigid_body_predict(rb, T);
    pulse_sum_constraint_solver& s = w->m_constraint_solver;
    s.m_first_partition_head = bodies[0];
    s.m_solver_memory_allocater.set(scratch, size);
    phys_constraint_solver_multithreaded::list_constraint_solver list{&s};
    list.process(w, next_visit);
}

const Dir3 kNoGravity(0.0f, 0.0f, 0.0f);
const Dir3 kGravity(0.0f, -9.8f, 0.0f);
const Dir3 kCube(1.0f, 1.0f, 1.0f);
} // namespace

// Rows and nodes come from the scratch in order at their own alignment; what does not fit is refused with
// the heap and the list as they were, and nothing is written past the block.
TEST(PhysSolver, RowsAndNodesAreCarvedCheckedAndAppended)
{
    GuardedScratch g(NODE + POINT_ROW + static_cast<int>(sizeof(pulse_sum_normal)));
    pulse_sum_constraint_solver s{};
    s.m_solver_memory_allocater.set(g.p, g.n);

    pulse_sum_node* node = s.create_pulse_sum_node();
    pulse_sum_point* point = s.create_pulse_sum<pulse_sum_point>();
    pulse_sum_normal* normal = s.create_pulse_sum<pulse_sum_normal>();
    ASSERT_EQ(reinterpret_cast<unsigned char*>(node), g.p);
    ASSERT_EQ(reinterpret_cast<unsigned char*>(point), g.p + NODE);
    ASSERT_EQ(reinterpret_cast<unsigned char*>(normal), g.p + NODE + POINT_ROW);
    EXPECT_EQ(s.m_list_pulse_sum_node.m_first, node);
    EXPECT_EQ(node->m_next_link, nullptr);
    EXPECT_EQ(s.m_list_pulse_sum_normal.m_last, normal);
    EXPECT_EQ(s.m_solver_memory_allocater.m_buffer_cur, reinterpret_cast<char*>(g.p + g.n));

    EXPECT_EQ(s.create_pulse_sum<pulse_sum_normal>(), nullptr);
    EXPECT_EQ(s.create_pulse_sum<pulse_sum_wheel>(), nullptr);
    EXPECT_EQ(s.create_pulse_sum_node(), nullptr);
    EXPECT_EQ(s.m_list_pulse_sum_normal.m_first, normal);
    EXPECT_EQ(normal->m_next_link, nullptr);
    EXPECT_EQ(s.m_list_pulse_sum_node.m_last, node);
    EXPECT_EQ(s.m_list_pulse_sum_wheel.m_first, nullptr);
    EXPECT_EQ(s.m_solver_memory_allocater.m_buffer_cur, reinterpret_cast<char*>(g.p + g.n));
}

TEST(PhysSolver, ACacheCountsOnlyOnItsVisit)
{
    pulse_sum_cache c{7, 2.5f};
    EXPECT_EQ(pulse_sum_constraint_solver::get_pulse_sum(&c, 7), 2.5f);
    EXPECT_EQ(pulse_sum_constraint_solver::get_pulse_sum(&c, 8), 0.0f);
    EXPECT_EQ(c.m_visit_key, 7);
    EXPECT_EQ(c.m_pulse_sum, 0.0f);
    pulse_sum_cache fresh{PULSE_SUM_CACHE_FRESH, 1.0f};
    EXPECT_EQ(pulse_sum_constraint_solver::get_pulse_sum(&fresh, 0), 0.0f);
}

// A row that halves its remaining error every pass without reaching the threshold: after k passes its
// impulse is rs (1 - 2^-k) exactly, so the impulse tells the passes.
TEST(PhysSolver, APhaseRunsItsBudgetPlusOnePassesOrOneWhenConverged)
{
    struct Case
    {
        int max_iters;
        float threshold;
        float right_side;
        int passes;
    };
    const float big = 1048576.0f; // 2^20
    const Case cases[] = {
        {8, PSC_MAX_VEL_ERROR_SQ, big, 9},  {4, PSC_MAX_VEL_POS_ERROR_SQ, big, 5},
        {4, PSC_MAX_VEL_ERROR_SQ, big, 5},  {2, PSC_MAX_VEL_POS_ERROR_SQ, big, 3},
        {2, PSC_MAX_VEL_ERROR_SQ, big, 3},  {1, PSC_MAX_VEL_POS_ERROR_SQ, big, 2},
        {1, PSC_MAX_VEL_ERROR_SQ, big, 2},  {0, PSC_MAX_VEL_ERROR_SQ, big, 1},
        {8, PSC_MAX_VEL_ERROR_SQ, 1.0f, 1}, {4, PSC_MAX_VEL_POS_ERROR_SQ, 16.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "budget " << c.max_iters << " threshold " << c.threshold);
        pulse_sum_node node{};
        node.m_inv_mass = 1.0f;
        node.t_vel = math::Dir3_Zero();
        node.a_vel = math::Dir3_Zero();
        pulse_sum_normal row{};
        row.m_ud = Dir3(1.0f, 0.0f, 0.0f);
        row.m_b1_r = math::Dir3_Zero();
        row.m_b1_ap = math::Dir3_Zero();
        row.m_b1 = &node;
        row.m_b2 = nullptr;
        row.m_denom = 2.0f; // twice the true response: each pass closes half the gap
        row.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
        row.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
        row.m_right_side = c.right_side;

        pulse_sum_constraint_solver s{};
        s.m_list_pulse_sum_normal.append(&row);
        s.solve_iterative(c.max_iters, c.threshold);

        float expected = c.right_side;
        float gap = c.right_side;
        for (int k = 0; k < c.passes; ++k)
            gap *= 0.5f;
        expected -= gap;
        EXPECT_EQ(row.m_pulse_sum, expected);
    }
}

// Each sub-step's budget is the world's divided among the partition's sub-steps, never below 1: with the
// passes above, 9/5 for one sub-step, 5/3 for two, 3/2 for three or four, 2/2 for five or more.
TEST(PhysSolver, BudgetsAreSharedAmongSubSteps)
{
    struct Case
    {
        int sub_steps;
        int world_vel_iters;
        int vel_iters;
        int vel_pos_iters;
    };
    const Case cases[] = {{1, 8, 8, 4}, {2, 8, 4, 2}, {3, 8, 2, 1}, {4, 8, 2, 1},
                          {5, 8, 1, 1}, {8, 8, 1, 1}, {3, 1, 1, 1}, {2, 0, 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sub_steps << " sub-steps, world budget " << c.world_vel_iters);
        PhysTestWorld pw;
        phys_sys::set_max_delta_t(1.0f);
        phys_sys::set_v_tol(c.world_vel_iters);
        rigid_body* a = pw.box(1.0f, kCube, Dir3(0.0f, 0.0f, 0.0f), kNoGravity);
        a->m_max_delta_t = 1.0f / static_cast<float>(c.sub_steps);
        const int before = pw.world()->m_psc_visit_counter;
        pw.advance(1.0f);
        ASSERT_EQ(a->m_partition_node.m_sub_steps, c.sub_steps);
        const solver_info& si = pw.world()->m_constraint_solver.m_si;
        EXPECT_EQ(si.m_max_vel_iters, c.vel_iters);
        EXPECT_EQ(si.m_max_vel_pos_iters, c.vel_pos_iters);
        EXPECT_EQ(si.m_max_vel_error_sq, 11.56f);
        EXPECT_EQ(si.m_max_vel_pos_error_sq, 289.0f);
        EXPECT_EQ(si.m_delta_t, 1.0f / static_cast<float>(c.sub_steps));
        // The last sub-step visits with the step's last key and writes the world's next counter.
        EXPECT_EQ(si.m_psc_visit_counter, before + c.sub_steps - 1);
        EXPECT_EQ(si.m_next_psc_visit_counter, before + c.sub_steps);
        EXPECT_EQ(pw.world()->m_psc_visit_counter, before + c.sub_steps);
    }
}

// Between the phases every entry keeps its impulses per unit time under the next visit's key and takes its
// position correction: a wheel its suspension and, with a side row, the side and forward rows; a contact
// point its normal and friction impulses, the correction on the normal only.
TEST(PhysSolver, TheStoreKeepsImpulsesPerUnitTime)
{
    // A wheel's three rows on a node of their own (outside the node list), along z, y and x, warm-started
    // for this visit well inside the friction ellipse, with right sides the warm start already meets.
    pulse_sum_cache wheel_caches[3] = {{4, -2.0f}, {4, 1.0f}, {4, 4.0f}};
    rigid_body wheel_body{};
    pulse_sum_node wheel_node{};
    wheel_node.m_inv_mass = 1.0f;
    wheel_node.m_rb = &wheel_body;
    pulse_sum_normal side{};
    pulse_sum_normal fwd{};
    pulse_sum_wheel wheel{};
    pulse_sum_normal* wheel_rows[3] = {&wheel.m_suspension, &side, &fwd};
    const Dir3 wheel_dirs[3] = {Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f), Dir3(1.0f, 0.0f, 0.0f)};
    const float wheel_warm[3] = {-0.5f, 0.25f, 1.0f};
    for (int k = 0; k < 3; ++k)
    {
        pulse_sum_normal* r = wheel_rows[k];
        r->m_b1 = &wheel_node;
        r->m_ud = wheel_dirs[k];
        r->m_denom = 1.0f;
        r->m_pulse_sum_min = -1e7f;
        r->m_pulse_sum_max = 1e7f;
        r->m_pulse_limit_ratio = 10.0f;
        r->m_right_side = wheel_warm[k];
        r->m_pulse_sum_cache = &wheel_caches[k];
    }
    wheel.m_suspension.m_pulse_sum_max = 0.0f;
    wheel.m_suspension.m_big_dirt = 3.0f;
    wheel.m_side = &side;
    wheel.m_fwd = &fwd;

    // Two contact entries, each a point at its body's position on a node of its own (outside the node list,
    // so the sub-step does not move it), warm-started for this visit with right sides the warm start
    // already meets: the velocity iterations keep the impulses the store is to see.
    pulse_sum_cache_info infos[2] = {};
    infos[0].m_ps_cache_list[0] = {4, -8.0f};
    infos[0].m_ps_cache_list[1] = {4, 2.0f};
    infos[1].m_ps_cache_list[0] = {4, -4.0f};
    infos[1].m_ps_cache_list[1] = {4, -1.0f};
    rigid_body bodies[2]{};
    pulse_sum_node nodes[2]{};
    pulse_sum_contact::psc_cpi points[2] = {};
    pulse_sum_contact contacts[2]{};
    const pulse_sum_contact::vec2 warm[2] = {{-2.0f, 0.5f}, {-1.0f, -0.25f}};
    for (int i = 0; i < 2; ++i)
    {
        nodes[i].m_inv_mass = 1.0f;
        nodes[i].m_rb = &bodies[i];
        points[i].m_ud_f1 = Dir3(1.0f, 0.0f, 0.0f);
        points[i].m_right_side = warm[i];
        points[i].m_denom_xx = 1.0f;
        points[i].m_denom_yy = 1.0f;
        points[i].m_pulse_sum_cache = infos[i].m_ps_cache_list;
        contacts[i].m_ud_n = Dir3(0.0f, 1.0f, 0.0f);
        contacts[i].m_fric_coef = 1.0f;
        contacts[i].m_b1 = &nodes[i];
        contacts[i].m_list_cpi = &points[i];
        contacts[i].m_list_cpi_count = 1;
    }
    points[0].m_big_dirt = -4.0f;

    pulse_sum_constraint_solver s{};
    s.m_list_pulse_sum_wheel.append(&wheel);
    s.m_list_pulse_sum_contact.append(&contacts[0]);
    s.m_list_pulse_sum_contact.append(&contacts[1]);
    s.m_si.m_psc_visit_counter = 4;
    s.m_si.m_next_psc_visit_counter = 5;
    s.m_si.m_max_vel_iters = 1;
    s.m_si.m_max_vel_pos_iters = 1;
    s.m_si.m_delta_t = 0.25f;
    s.solve_constraints();

    const float wheel_expected[3] = {-2.0f, 1.0f, 4.0f};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(wheel_caches[k].m_visit_key, 5);
        EXPECT_EQ(wheel_caches[k].m_pulse_sum, wheel_expected[k]);
    }
    EXPECT_EQ(wheel.m_suspension.m_right_side, -0.5f + 3.0f);
    EXPECT_EQ(infos[0].m_ps_cache_list[0].m_pulse_sum, -8.0f);
    EXPECT_EQ(infos[0].m_ps_cache_list[1].m_pulse_sum, 2.0f);
    EXPECT_EQ(infos[1].m_ps_cache_list[0].m_pulse_sum, -4.0f);
    EXPECT_EQ(infos[1].m_ps_cache_list[1].m_pulse_sum, -1.0f);
    EXPECT_EQ(infos[1].m_ps_cache_list[0].m_visit_key, 5);
    EXPECT_EQ(infos[1].m_ps_cache_list[1].m_visit_key, 5);
    EXPECT_EQ(infos[0].m_ps_cache_list[0].m_visit_key, 5);
    EXPECT_EQ(infos[0].m_ps_cache_list[1].m_visit_key, 5);
    EXPECT_EQ(points[0].m_right_side.x, -6.0f);
    EXPECT_EQ(points[0].m_right_side.y, 0.5f);

    // Without a side row the forward row is not the wheel's.
    wheel.m_side = nullptr;
    wheel_caches[2] = {1, 0.0f};
    s.m_si.m_next_psc_visit_counter = 6;
    s.solve_constraints();
    EXPECT_EQ(wheel_caches[0].m_visit_key, 6);
    EXPECT_EQ(wheel_caches[2].m_visit_key, 1);
}

namespace
{
// A two-link chain hanging from the environment, swinging, solved in three sub-steps a frame: the passes
// stop before the links agree, so a warm start shows in the result.
struct ChainState
{
    rigid_body a, b;
    pulse_sum_cache c1[3], c2[3];
    int counter;
};

enum class CacheEdit
{
    none,
    stale_keys,       // the first link's caches keep their values but no longer carry the visit's key
    stale_keys_zeroed // ... and hold nothing
};

struct ChainRun
{
    int frames = 8;
    float frame_time = 0.1f;
    float body_max_delta_t = 1.0f / 30.0f;
    int vel_iters = 8;
    int vel_pos_iters = 4;
};

ChainState RunChain(int start_counter, int frames, CacheEdit edit_before_last, ChainRun run = {})
{
    run.frames = frames;
    PhysTestWorld pw;
    phys_sys::set_max_delta_t(1.0f);
    physics_system* w = pw.world();
    w->m_psc_visit_counter = start_counter;
    w->m_max_vel_iters = run.vel_iters;
    w->m_max_vel_pos_iters = run.vel_pos_iters;
    rigid_body* a = pw.box(1.0f, kCube, Dir3(1.0f, -1.0f, 0.0f), kGravity);
    rigid_body* b = pw.box(2.0f, kCube, Dir3(2.0f, -2.5f, 0.5f), kGravity);
    a->m_max_delta_t = run.body_max_delta_t;
    b->m_max_delta_t = run.body_max_delta_t;
    a->m_t_vel = Dir3(0.0f, 0.0f, 3.0f);
    rigid_body_constraint_point* j1 =
        phys_sys::create_rbc_point(phys_sys::get_environment_rigid_body(), a, 0);
    j1->set(math::Dir3_Zero(), Dir3(-1.0f, 1.0f, 0.0f));
    rigid_body_constraint_point* j2 = phys_sys::create_rbc_point(a, b, 0);
    j2->set(Dir3(0.5f, -0.5f, 0.0f), Dir3(-0.5f, 1.0f, -0.5f));
    for (int f = 0; f < run.frames; ++f)
    {
        if (f + 1 == run.frames && edit_before_last != CacheEdit::none)
            for (pulse_sum_cache& c : j1->m_ps_cache_list)
            {
                c.m_visit_key = c.m_visit_key + 1000;
                if (edit_before_last == CacheEdit::stale_keys_zeroed)
                    c.m_pulse_sum = 0.0f;
            }
        pw.advance(run.frame_time);
    }
    ChainState s{*a, *b, {}, {}, w->m_psc_visit_counter};
    std::memcpy(s.c1, j1->m_ps_cache_list, sizeof(s.c1));
    std::memcpy(s.c2, j2->m_ps_cache_list, sizeof(s.c2));
    return s;
}

bool SameMotion(const rigid_body& x, const rigid_body& y)
{
    return SameBits(&x.m_mat, &y.m_mat, sizeof(x.m_mat)) &&
           SameBits(&x.m_t_vel, &y.m_t_vel, sizeof(x.m_t_vel)) &&
           SameBits(&x.m_a_vel, &y.m_a_vel, sizeof(x.m_a_vel));
}
} // namespace

// A cache warm-starts only on its key: with the key gone its value is ignored as if it held nothing, and
// the warm start, when accepted, changes the solve.
TEST(PhysSolver, WarmStartsAcceptOnlyTheirKey)
{
    const ChainState warm = RunChain(0, 8, CacheEdit::none);
    const ChainState stale = RunChain(0, 8, CacheEdit::stale_keys);
    const ChainState zeroed = RunChain(0, 8, CacheEdit::stale_keys_zeroed);
    EXPECT_TRUE(SameMotion(stale.a, zeroed.a));
    EXPECT_TRUE(SameMotion(stale.b, zeroed.b));
    EXPECT_FALSE(SameMotion(warm.a, stale.a) && SameMotion(warm.b, stale.b));
    for (const pulse_sum_cache& c : warm.c1)
        EXPECT_EQ(c.m_visit_key, warm.counter);
}

// Sub-step i writes the key sub-step i + 1 accepts: a frame of three sub-steps gives the bits of three
// frames of one sub-step each on the same budget.
TEST(PhysSolver, SubStepsHandTheirWarmStartsOn)
{
    const ChainState three = RunChain(0, 5, CacheEdit::none);
    ChainRun single;
    single.frame_time = 0.1f / 3.0f;
    single.body_max_delta_t = 1.0f;
    single.vel_iters = 8 / 3;
    single.vel_pos_iters = 4 / 3;
    const ChainState one = RunChain(0, 15, CacheEdit::none, single);
    EXPECT_TRUE(SameMotion(three.a, one.a));
    EXPECT_TRUE(SameMotion(three.b, one.b));
    EXPECT_EQ(three.counter, one.counter);
}

// Counting across 2^32 keeps every warm start of the chain (the same bits as far from the wrap) and never
// makes a visit of -1, the key of a fresh cache.
TEST(PhysSolver, VisitCountersWrapWithoutLosingWarmStarts)
{
    const ChainState ref = RunChain(100, 10, CacheEdit::none);
    for (const int start : {-16, -3, -2})
    {
        SCOPED_TRACE(start);
        const ChainState s = RunChain(start, 10, CacheEdit::none);
        EXPECT_TRUE(SameMotion(ref.a, s.a));
        EXPECT_TRUE(SameMotion(ref.b, s.b));
        EXPECT_EQ(s.counter, phys_visit_counter_add(start, 30));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(s.c1[k].m_visit_key, s.counter);
            EXPECT_EQ(s.c2[k].m_visit_key, s.counter);
            EXPECT_EQ(s.c1[k].m_pulse_sum, ref.c1[k].m_pulse_sum);
            EXPECT_EQ(s.c2[k].m_pulse_sum, ref.c2[k].m_pulse_sum);
        }
    }
}

// Constraints that name a user body share one copy of it for the partition; only a constraint's first user
// body is redirected; each redirection is put back by its record; a copy or record that does not fit leaves
// the constraint on the real body.
TEST(PhysSolver, UserBodiesEnterAsOneSharedCopy)
{
    PhysTestWorld pw;
    math::Mat43 mu = PHYS_IDENTITY_MATRIX;
    math::Mat43 mv = PHYS_IDENTITY_MATRIX;
    mv.w = Dir3(3.0f, 0.0f, 0.0f);
    user_rigid_body* u = pw.user_body(&mu);
    user_rigid_body* v = pw.user_body(&mv);
    rigid_body* a = pw.box(1.0f, kCube, Dir3(0.0f, 2.0f, 0.0f), kGravity);
    rigid_body_constraint_point* j1 = phys_sys::create_rbc_point(a, u, 0);
    rigid_body_constraint_point* j2 = phys_sys::create_rbc_point(u, a, 0);
    rigid_body_constraint_distance* rope = phys_sys::create_rbc_dist(u, v, 0);
    u->m_t_vel = Dir3(1.0f, 2.0f, 3.0f);

    GuardedScratch g(COPY + 3 * RESTORE);
    pulse_sum_constraint_solver s{};
    s.m_solver_memory_allocater.set(g.p, g.n);
    pulse_sum_constraint_solver::temp_tree tree;
    pulse_sum_constraint_solver::temp_list temps;
    pulse_sum_constraint_solver::restore_list restores;
    s.add_urb(&tree, &temps, &restores, j1);
    s.add_urb(&tree, &temps, &restores, j2);
    s.add_urb(&tree, &temps, &restores, rope);

    pulse_sum_constraint_solver::temp_user_rigid_body* copy = temps.m_first;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_next_link, nullptr);
    EXPECT_EQ(copy->m_avl_key, u);
    EXPECT_EQ(tree.find(u), copy);
    EXPECT_EQ(j1->b1, a);
    EXPECT_EQ(j1->b2, copy);
    EXPECT_EQ(j2->b1, copy);
    EXPECT_EQ(rope->b1, copy);
    EXPECT_EQ(rope->b2, v);
    EXPECT_TRUE(SameBits(&copy->m_t_vel, &u->m_t_vel, sizeof(Dir3)));
    EXPECT_EQ(copy->m_dictator, u->m_dictator);
    EXPECT_EQ(copy->m_flags, u->m_flags | RB_FLAG_IN_STEP);

    for (pulse_sum_constraint_solver::user_rigid_body_restore_info* info : restores)
        info->restore();
    EXPECT_EQ(j1->b2, u);
    EXPECT_EQ(j2->b1, u);
    EXPECT_EQ(rope->b1, u);
    EXPECT_EQ(rope->b2, v);

    for (const int room : {0, COPY, COPY + RESTORE - 1})
    {
        SCOPED_TRACE(room);
        GuardedScratch small(room > 0 ? room : 1);
        pulse_sum_constraint_solver t{};
        t.m_solver_memory_allocater.set(small.p, room);
        pulse_sum_constraint_solver::temp_tree tree2;
        pulse_sum_constraint_solver::temp_list temps2;
        pulse_sum_constraint_solver::restore_list restores2;
        t.add_urb(&tree2, &temps2, &restores2, j1);
        EXPECT_EQ(j1->b2, u);
        EXPECT_EQ(restores2.m_first, nullptr);
        EXPECT_EQ(temps2.m_first != nullptr, room >= COPY);
    }
}

// In a frame, the copy moves once per sub-step however many joints name it; afterwards every joint names
// the real body, which ends on its dictator.
TEST(PhysSolver, AUserBodyCopyMovesOncePerSubStep)
{
    PhysTestWorld pw;
    phys_sys::set_max_delta_t(1.0f);
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* u = pw.user_body(&dictator);
    rigid_body* a = pw.box(1.0f, kCube, Dir3(0.0f, -1.0f, 0.0f), kGravity);
    a->m_max_delta_t = 0.1f / 3.0f;
    rigid_body_constraint_point* j1 = phys_sys::create_rbc_point(a, u, 0);
    j1->set(Dir3(0.0f, 1.0f, 0.0f), math::Dir3_Zero());
    rigid_body_constraint_point* j2 = phys_sys::create_rbc_point(u, a, 0);
    j2->set(math::Dir3_Zero(), Dir3(0.0f, 1.0f, 0.0f));

    dictator.w = Dir3(0.3f, 0.6f, -0.9f);
    const math::Mat43 start = u->m_mat;
    pw.advance(0.1f);
    ASSERT_EQ(a->m_partition_node.m_sub_steps, 3);

    // The solve's copies are the first thing in the scratch.
    auto* copy = reinterpret_cast<pulse_sum_constraint_solver::temp_user_rigid_body*>(pw.m_scratch);
    EXPECT_EQ(copy->m_avl_key, u);
    user_rigid_body expected = *u;
    expected.m_mat = start;
    for (int i = 0; i < 3; ++i)
        rbint::substep(&expected, pw.world()->m_constraint_solver.m_si.m_delta_t);
    EXPECT_TRUE(SameBits(&copy->m_mat, &expected.m_mat, sizeof(math::Mat43)));

    EXPECT_EQ(j1->b2, u);
    EXPECT_EQ(j2->b1, u);
    // The solve left the real body alone: it keeps the frame's velocities and ends on its dictator.
    Dir3 t_vel, a_vel;
    nuge::calc_velocities(start, dictator, 0.1f, &t_vel, &a_vel);
    EXPECT_TRUE(SameBits(&u->m_t_vel, &t_vel, sizeof(Dir3)));
    EXPECT_TRUE(SameBits(&u->m_a_vel, &a_vel, sizeof(Dir3)));
    EXPECT_TRUE(SameBits(&u->m_mat, &dictator, sizeof(math::Mat43)));
    EXPECT_EQ(u->m_flags & RB_FLAG_IN_STEP, 0u);
}

// A partition of N sub-steps: the per-sub-step hooks run N times with T / N (the rope's maximum eases N
// times), the step's epilog once with T (the contact hands its points over once: twice would leave none).
TEST(PhysSolver, HooksRunPerSubStepAndPerStep)
{
    PhysTestWorld pw;
    rigid_body* a = pw.box(1.0f, kCube, Dir3(0.0f, 0.0f, 0.0f), kNoGravity);
    rigid_body* env = phys_sys::get_environment_rigid_body();
    rigid_body_constraint_distance* rope = phys_sys::create_rbc_dist(a, env, 0);
    rope->set(math::Dir3_Zero(), Dir3(0.0f, 10.0f, 0.0f), 0.0f, 5.0f);
    rope->m_flags = 0; // no rows: only its easing is watched
    rope->m_max_distance_vel = 1.0f;
    rigid_body_constraint_contact* contact = phys_sys::create_rbc_contact(a, env, 0);
    alignas(16) unsigned char points[512];
    phys_memory_heap heap;
    heap.set(points, sizeof(points));
    contact_point_info* cpi = contact_point_info::create_cpi(1, &heap);
    ASSERT_NE(cpi, nullptr);
    cpi->m_translation_lambda = 0.25f;
    contact->m_list_contact_point_info_buffer_1.push_front(cpi);

    HandPartition({a}, 4, 0.5f);
    a->m_partition_node.m_rbc_dist_first = rope;
    a->m_partition_node.m_rbc_contact_first = contact;
    rope->m_next = nullptr;
    contact->m_next = nullptr;
    SolveHand({a}, 0.5f, pw.m_scratch, pw.m_scratch_size, 4);

    EXPECT_EQ(rope->m_max_distance, 5.5f);
    EXPECT_EQ(pw.world()->m_constraint_solver.m_si.m_delta_t, 0.125f);
    EXPECT_EQ(contact->m_list_contact_point_info_buffer_1.m_first, nullptr);
    EXPECT_EQ(contact->m_list_contact_point_info_buffer_2.m_first, cpi);
    EXPECT_EQ(a->m_smallest_lambda, 0.25f);
}

// The scratch is carved checked: a row that does not fit is skipped (its caches stay unwritten) and a body
// whose node does not fit sits the sub-step out as a fixed body; nothing is written past the block.
TEST(PhysSolver, ScratchThatRunsShortSkipsWholeRecords)
{
    struct Case
    {
        const char* name;
        int size;
        bool first_row, second_row, b_moves;
    };
    const Case cases[] = {
        {"room for all", 2 * NODE + 2 * POINT_ROW, true, true, true},
        {"one row short", 2 * NODE + 2 * POINT_ROW - 1, true, false, true},
        {"one node short", 2 * NODE - 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorld pw;
        rigid_body* env = phys_sys::get_environment_rigid_body();
        rigid_body* a = pw.box(1.0f, kCube, Dir3(0.0f, -1.0f, 0.0f), kGravity);
        rigid_body* b = pw.box(1.0f, kCube, Dir3(0.0f, -2.0f, 0.0f), kGravity);
        rigid_body_constraint_point* j1 = phys_sys::create_rbc_point(a, env, 0);
        j1->set(Dir3(0.0f, 1.0f, 0.0f), math::Dir3_Zero());
        rigid_body_constraint_point* j2 = phys_sys::create_rbc_point(b, a, 0);
        j2->set(Dir3(0.0f, 0.5f, 0.0f), Dir3(0.0f, -0.5f, 0.0f));
        HandPartition({a, b}, 1, 0.05f);
        a->m_partition_node.m_rbc_point_first = j1;
        j1->m_next = j2;
        j2->m_next = nullptr;
        const math::Mat43 b_start = b->m_mat;

        GuardedScratch g(c.size);
        SolveHand({a, b}, 0.05f, g.p, g.n, 7);

        EXPECT_EQ(j1->m_ps_cache_list[0].m_visit_key, c.first_row ? 7 : PULSE_SUM_CACHE_FRESH);
        EXPECT_EQ(j2->m_ps_cache_list[0].m_visit_key, c.second_row ? 7 : PULSE_SUM_CACHE_FRESH);
        EXPECT_EQ(b->m_node != nullptr, c.b_moves);
        EXPECT_EQ(SameBits(&b->m_mat, &b_start, sizeof(math::Mat43)), !c.b_moves);
        EXPECT_NE(a->m_node, nullptr); // the head's node always fits
    }
}
