// The solver's rows on hand-made bodies and nodes: what a row freezes of a fixed body, the side swap, warm
// starts and bounds, the point row's block inverse and its rigid and spring forms, and single relaxation
// steps reaching their targets.
#include "physics/phys_rows.h"
#include "physics/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using math::Cross;
using math::Dir3;
using math::Dot;
using math::Mat43;

// A rotation of angle about the unit axis, as a body matrix: row k is local axis k in world axes.
Mat43 pose(const Dir3& axis, float angle, const Dir3& pos)
{
    // Rodrigues' formula builds a column-vector matrix r: the cosine on the diagonal plus t times
    // the axis' outer product, which is symmetric, then the antisymmetric sine terms. The axis
    // must have unit length, or the result is no longer a pure rotation.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float a[3] = {axis.v.x, axis.v.y, axis.v.z};
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = (i == j ? c : 0.0f) + t * a[i] * a[j];
    r[0][1] -= s * a[2];
    r[0][2] += s * a[1];
    r[1][0] += s * a[2];
    r[1][2] -= s * a[0];
    r[2][0] -= s * a[1];
    r[2][1] += s * a[0];
    Mat43 m;
    // The columns of r become the rows of m, since column j holds the image of local axis j. A
    // quarter turn about z gives r[1][0] = 1 and r[0][1] = -1, so m.x = (0, 1, 0) and m.y = (-1,
    // 0, 0).
    m.x = Dir3(r[0][0], r[1][0], r[2][0]);
    m.y = Dir3(r[0][1], r[1][1], r[2][1]);
    m.z = Dir3(r[0][2], r[1][2], r[2][2]);
    m.w = math::Position3(pos.v.x, pos.v.y, pos.v.z);
    return m;
}

// Needs a vector that is not zero: a zero length would divide 0 by 0 and fill the direction with
// NaNs.
Dir3 unit(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return Dir3(x / l, y / l, z / l);
}

// Exact comparison, for values that both sides reach by the same arithmetic. It takes 0 and -0 as
// equal and fails on a NaN, even against another NaN.
void expect_same(const Dir3& a, const Dir3& b)
{
    EXPECT_EQ(a.v.x, b.v.x);
    EXPECT_EQ(a.v.y, b.v.y);
    EXPECT_EQ(a.v.z, b.v.z);
}

// The tolerance is absolute and holds for each component alone, so a caller with large values has
// to scale it.
void expect_near(const Dir3& a, const Dir3& b, float tol)
{
    EXPECT_NEAR(a.v.x, b.v.x, tol);
    EXPECT_NEAR(a.v.y, b.v.y, tol);
    EXPECT_NEAR(a.v.z, b.v.z, tol);
}

// A body with a node, or without one (the environment, a user body), filled by hand as the solver would.
struct HandBody
{
    rigid_body rb;
    pulse_sum_node node;

    HandBody(const Mat43& mat, const Dir3& t_vel, const Dir3& a_vel, float inv_mass, const Dir3& inv_inertia)
    {
        // Both blocks are wiped before any field is filled, so the body starts without a node and
        // whatever the tests leave unset reads as zero. Wiping later would erase the pose and
        // velocities assigned below.
        std::memset(static_cast<void*>(&rb), 0, sizeof rb);
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        rb.m_mat = mat;
        rb.m_t_vel = t_vel;
        rb.m_a_vel = a_vel;
        rb.m_inv_mass = inv_mass;
        rb.m_inv_inertia = inv_inertia;
    }
    // After give_node the body and its node point at each other. A copy would keep pointers into
    // the original, so its impulses would land on the wrong node.
    HandBody(const HandBody&) = delete;

    void give_node()
    {
        // The world inverse inertia is the sum over the local axes of the inverse moment times the
        // axis' outer product with itself. With the body turned a quarter about z, the x axis is
        // (0, 1, 0), so the first moment lands in m[1][1] and the second in m[0][0].
        const Dir3* axes[3] = {&rb.m_mat.x, &rb.m_mat.y, &rb.m_mat.z};
        float m[3][3] = {};
        for (int k = 0; k < 3; ++k)
            for (unsigned long i = 0; i < 3; ++i)
                for (unsigned long j = 0; j < 3; ++j)
                    m[i][j] +=
                        rb.m_inv_inertia[static_cast<unsigned long>(k)] * (*axes[k])[i] * (*axes[k])[j];
        // The matrix is symmetric, so it makes no difference whether the three vectors are read as
        // rows or as columns.
        node.m_world_inv_inertia.x = Float4{m[0][0], m[0][1], m[0][2], 0.0f};
        node.m_world_inv_inertia.y = Float4{m[1][0], m[1][1], m[1][2], 0.0f};
        node.m_world_inv_inertia.z = Float4{m[2][0], m[2][1], m[2][2], 0.0f};
        // The node holds its own copy of the inverse mass and of the inertia built from the
        // present pose. After a change of mass, moments or orientation, give_node has to run
        // again.
        node.m_inv_mass = rb.m_inv_mass;
        node.m_rb = &rb;
        node.t_vel = math::Dir3_Zero();
        node.a_vel = math::Dir3_Zero();
        rb.m_node = &node;
    }
    void clear_deltas()
    {
        // Only the node's velocity changes are dropped. The body's own velocities stay, and so
        // does the impulse a row has accumulated, which then no longer matches the node until the
        // row is set up anew.
        node.t_vel = math::Dir3_Zero();
        node.a_vel = math::Dir3_Zero();
    }
    // The body's velocity at lever arm r once its node's changes are added.
    Dir3 solved_anchor_velocity(const Dir3& r) const
    {
        // The arm is crossed as it stands, so it must already be in world axes. For a body that
        // was never given a node the changes are still zero and this is its plain anchor velocity.
        return (rb.m_t_vel + node.t_vel) + Cross(rb.m_a_vel + node.a_vel, r);
    }
    Dir3 position() const { return toDir3(rb.m_mat.w); }
};

// Two moving bodies in general poses and a fixed third one that moves on its own (a user body).
class PhysRowsTest : public ::testing::Test
{
  protected:
    HandBody a{pose(unit(1, 2, 3), 0.7f, Dir3(1.0f, 2.0f, -0.5f)), Dir3(0.3f, -1.2f, 0.8f),
               Dir3(0.4f, 0.1f, -0.9f), 0.5f, Dir3(0.8f, 1.7f, 0.35f)};
    HandBody b{pose(unit(-2, 1, 0.5f), 1.9f, Dir3(-0.75f, 1.5f, 2.0f)), Dir3(-0.6f, 0.25f, 1.1f),
               Dir3(-0.2f, 0.7f, 0.3f), 0.25f, Dir3(0.5f, 0.45f, 1.3f)};
    // Zero inverse mass and inertia mean that no impulse could move this body even if it had a
    // node; the side swap test relies on that for its reference.
    HandBody fixed{pose(unit(0, 1, 1), 0.3f, Dir3(3.0f, -1.0f, 0.5f)), Dir3(0.9f, 0.0f, -0.4f),
                   Dir3(0.0f, 0.6f, 0.2f), 0.0f, Dir3(0.0f, 0.0f, 0.0f)};
    // Lever arms in world axes from each body's origin. Inside the tests a bare rb is the arm of
    // b, while a.rb or b.rb is a body.
    Dir3 ra{0.3f, -0.4f, 0.55f};
    Dir3 rb{-0.2f, 0.65f, 0.1f};
    Dir3 rf{1.5f, 0.25f, -0.75f};
    Dir3 ud = unit(0.2f, -0.9f, 0.4f);
    // One entry for each axis of a point row. The fresh key means there is no earlier impulse to
    // start from, so a prolog on these entries applies nothing.
    pulse_sum_cache cache[3] = {
        {PULSE_SUM_CACHE_FRESH, 0.0f}, {PULSE_SUM_CACHE_FRESH, 0.0f}, {PULSE_SUM_CACHE_FRESH, 0.0f}};

    void SetUp() override
    {
        // The third body is left out on purpose: having no node is what makes a row treat it as
        // fixed. GoogleTest builds a new fixture for each test, so changes to the bodies do not
        // carry over.
        a.give_node();
        b.give_node();
    }

    // A normal row ready to solve: unbounded, hard, aiming at target.
    void ready(pulse_sum_normal& row, float target)
    {
        // Call this after set and before any field a test wants different: it resets the bounds,
        // the softness and the parent, so a parent or m_cfm assigned earlier would be lost.
        // m_flags is not touched.
        row.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
        row.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
        row.m_pulse_sum = 0.0f;
        row.m_right_side = target;
        row.m_big_dirt = 0.0f;
        row.m_cfm = 0.0f;
        row.m_pulse_limit_ratio = 0.0f;
        row.m_pulse_parent = nullptr;
    }
};

TEST_F(PhysRowsTest, AFixedSecondBodyIsReadOnceWhenTheRowIsSet)
{
    // Taken before the rows are set, because the body is moved later in the test and the expected
    // values must come from its state at that moment.
    const Dir3 anchor_vel = fixed.rb.m_t_vel + Cross(fixed.rb.m_a_vel, rf);
    const Dir3 anchor_pos = fixed.position() + rf;

    pulse_sum_normal n;
    n.set(&a.rb, ra, &fixed.rb, rf, ud, cache, math::Dir3_Zero());
    pulse_sum_point p;
    p.set(&a.rb, ra, &fixed.rb, rf, cache, 1.0f / 60.0f, false, 0.0f, 0.0f);
    pulse_sum_angular g;
    g.set(&a.rb, ra, &fixed.rb, rf, ud, cache);
    ASSERT_EQ(n.m_b2, nullptr);
    ASSERT_EQ(p.m_b2, nullptr);
    ASSERT_EQ(g.m_b2, nullptr);

    // The sense is first anchor minus second throughout. The sums are grouped like this because
    // the checks below compare to the bit, and another order of additions could round differently.
    const Dir3 rel_vel = (a.rb.m_t_vel + Cross(a.rb.m_a_vel, ra)) - anchor_vel;
    const Dir3 rel_pos = (a.position() + ra) - anchor_pos;
    const float ang_vel = Dot(a.rb.m_a_vel - fixed.rb.m_a_vel, ud);

    // The fixed body moves on after the row was set: the row does not see it.
    fixed.rb.m_t_vel = Dir3(50.0f, 50.0f, 50.0f);
    fixed.rb.m_a_vel = Dir3(-9.0f, 4.0f, 7.0f);
    fixed.rb.m_mat.w = math::Position3(-20.0f, 30.0f, 40.0f);

    expect_same(n.get_relative_velocity(), rel_vel);
    EXPECT_EQ(n.get_vel(), Dot(rel_vel, ud));
    EXPECT_EQ(n.get_pos(), Dot(rel_pos, ud));
    expect_same(p.get_vel(), rel_vel);
    expect_same(p.get_pos(), rel_pos);
    EXPECT_EQ(g.get_vel(), ang_vel);

    // The moving body is read where it stands.
    a.rb.m_t_vel += Dir3(1.0f, 0.0f, 0.0f);
    // The step of 1 along x shows up as the x component of ud, about 0.2, because the row projects
    // the relative velocity onto its direction.
    EXPECT_EQ(n.get_vel(), Dot(rel_vel + Dir3(1.0f, 0.0f, 0.0f), ud));

    // Impulses change the one node.
    n.apply(0.75f);
    p.apply(Dir3(0.5f, -0.25f, 1.0f));
    g.apply(-0.5f);
    // These checks only ask that the impulses reached a's node; with m_b2 null there is no second
    // node to receive the opposite share.
    EXPECT_NE(AbsSquared(a.node.t_vel), 0.0f);
    EXPECT_NE(AbsSquared(a.node.a_vel), 0.0f);
}

TEST_F(PhysRowsTest, AScalarOrAngularRowWithANodelessFirstBodySwapsAndMeansTheSame)
{
    // The unswapped reference: the same two bodies, both moving.
    HandBody f2{fixed.rb.m_mat, fixed.rb.m_t_vel, fixed.rb.m_a_vel, 0.0f, Dir3(0.0f, 0.0f, 0.0f)};
    // A node with zero inverse mass keeps the row from swapping, yet takes up no velocity. The
    // reference thus has the geometry of the fixed body in the order given.
    f2.give_node();
    const float dp = 0.7f;

    pulse_sum_normal swapped, reference;
    swapped.set(&fixed.rb, rf, &b.rb, rb, ud, cache, math::Dir3_Zero());
    reference.set(&f2.rb, rf, &b.rb, rb, ud, cache, math::Dir3_Zero());
    ASSERT_EQ(swapped.m_b1, &b.node);
    ASSERT_EQ(swapped.m_b2, nullptr);
    // After the swap the row's first body is b, but position and velocity must still read as the
    // given first minus the given second, with the same sign as the reference.
    EXPECT_EQ(swapped.get_pos(), reference.get_pos());
    EXPECT_EQ(swapped.get_vel(), reference.get_vel());
    swapped.apply(dp);
    // Both rows write to b's one node, so the swapped result is saved and the node cleared before
    // the reference applies the same impulse.
    const Dir3 t_swapped = b.node.t_vel, a_swapped = b.node.a_vel;
    b.clear_deltas();
    reference.apply(dp);
    expect_same(t_swapped, b.node.t_vel);
    expect_same(a_swapped, b.node.a_vel);
    // A positive impulse pushes the given second body against the given direction.
    EXPECT_LT(Dot(b.node.t_vel, ud), 0.0f);
    // Without this the changes left by the scalar reference would be counted in the angular row's
    // result, which is saved before the next clearing.
    b.clear_deltas();

    pulse_sum_angular g_swapped, g_reference;
    g_swapped.set(&fixed.rb, rf, &b.rb, rb, ud, cache);
    g_reference.set(&f2.rb, rf, &b.rb, rb, ud, cache);
    ASSERT_EQ(g_swapped.m_b1, &b.node);
    ASSERT_EQ(g_swapped.m_b2, nullptr);
    EXPECT_EQ(g_swapped.get_pos(), g_reference.get_pos());
    EXPECT_EQ(g_swapped.get_vel(), g_reference.get_vel());
    g_swapped.apply(dp);
    const Dir3 ga_swapped = b.node.a_vel;
    b.clear_deltas();
    g_reference.apply(dp);
    expect_same(ga_swapped, b.node.a_vel);
    // An angular impulse is a pure torque: the linear velocity stays exactly zero.
    expect_same(b.node.t_vel, math::Dir3_Zero());
}

TEST_F(PhysRowsTest, AWarmStartAcceptsOnlyTheVisitItsCacheWasStoredFor)
{
    struct Case
    {
        int key;
        int visit;
        float stored;
        float ps;         // the warm start, delta_t times the accepted value
        float stored_now; // the cache after the prolog
    };
    // An eighth, and stored values that are small whole numbers, keep each product exact in
    // binary, so the warm starts can be compared without a tolerance.
    const float dt = 0.125f;
    // An entry counts only if its key equals the visit: 4 * 0.125 = 0.5 for key 7 on visit 7,
    // nothing for key 6. A refused entry has its stored value zeroed but keeps its key. The fresh
    // key does not match visit 0, while a negative key such as -2 is an ordinary one and gives -8
    // * 0.125 = -1.
    const Case cases[] = {
        {7, 7, 4.0f, 0.5f, 4.0f},
        {6, 7, 4.0f, 0.0f, 0.0f},
        {PULSE_SUM_CACHE_FRESH, 0, 4.0f, 0.0f, 0.0f},
        {-2, -2, -8.0f, -1.0f, -8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        a.clear_deltas();
        // A new entry for each case, since the prolog writes back into it. The row reaches it
        // through the pointer given to set, so the entry must outlive the row's use.
        pulse_sum_cache one{c.key, c.stored};
        pulse_sum_normal row;
        row.set(&a.rb, ra, &fixed.rb, rf, ud, &one, math::Dir3_Zero());
        ready(row, 0.0f);
        row.SOLVER_solver_prolog(c.visit, dt);
        EXPECT_EQ(row.m_pulse_sum, c.ps);
        EXPECT_EQ(one.m_pulse_sum, c.stored_now);
        EXPECT_EQ(one.m_visit_key, c.key);
        // The accepted impulse is already in the node when the prolog returns: 0.5 at an inverse
        // mass of 0.5 changes the velocity by 0.25 along ud. A refused one leaves the node at
        // zero.
        expect_same(a.node.t_vel, ud * (c.ps * a.rb.m_inv_mass));

        a.clear_deltas();
        pulse_sum_cache one_angular{c.key, c.stored};
        pulse_sum_angular g;
        g.set(&a.rb, ra, &fixed.rb, rf, ud, &one_angular);
        g.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
        g.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
        g.m_right_side = 0.0f;
        g.SOLVER_solver_prolog(c.visit, dt);
        EXPECT_EQ(g.m_pulse_sum, c.ps);
        EXPECT_EQ(one_angular.m_pulse_sum, c.stored_now);
    }

    // A point row judges each of its three caches alone.
    a.clear_deltas();
    // On visit 3 the first and third entries match and give 8 * 0.125 = 1 and -16 * 0.125 = -2.
    // The middle one, keyed 2, is refused without spoiling its neighbours.
    pulse_sum_cache three[3] = {{3, 8.0f}, {2, 8.0f}, {3, -16.0f}};
    pulse_sum_point p;
    p.set(&a.rb, ra, &fixed.rb, rf, three, dt, false, 0.0f, 0.0f);
    p.SOLVER_solver_prolog(3, dt);
    expect_same(p.m_pulse_sum, Dir3(1.0f, 0.0f, -2.0f));
    EXPECT_EQ(three[1].m_pulse_sum, 0.0f);
    EXPECT_EQ(three[1].m_visit_key, 2);
    expect_same(a.node.t_vel, Dir3(1.0f, 0.0f, -2.0f) * a.rb.m_inv_mass);
}

TEST_F(PhysRowsTest, TheBoundingRuleIsStrictAndReportsAHit)
{
    struct Case
    {
        float ps;
        float result;
        bool hit;
    };
    // With bounds of -1 and 2, a value exactly on a bound passes unchanged and is no hit; only a
    // value beyond it is cut and flagged.
    const Case cases[] = {
        {-3.0f, -1.0f, true},  {5.0f, 2.0f, true},  {0.5f, 0.5f, false},
        {-1.0f, -1.0f, false}, {2.0f, 2.0f, false},
    };
    pulse_sum_normal row;
    row.set(&a.rb, ra, &b.rb, rb, ud, cache, math::Dir3_Zero());
    ready(row, 0.0f);
    row.m_pulse_sum_min = -1.0f;
    row.m_pulse_sum_max = 2.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ps);
        // The flag starts out as the opposite of what is expected, so the call has to set it on a
        // hit and clear it otherwise; a flag merely left alone would fail.
        row.m_flags = c.hit ? 0u : PSN_FLAG_BOUNDED | PSN_FLAG_FRICTION_LIMIT;
        EXPECT_EQ(row.clamp_pulse_sum(c.ps), c.result);
        EXPECT_EQ((row.m_flags & PSN_FLAG_BOUNDED) != 0, c.hit);
    }

    // With a parent the bounds are recomputed from it at every bounding.
    pulse_sum_normal parent;
    // The bounds are plus and minus the ratio times the size of the parent's impulse: 0.5 * 4
    // gives -2 to 2 although the parent is negative, so -3 is cut to -2.
    parent.m_pulse_sum = -4.0f;
    row.m_flags = PSN_FLAG_PARENT_BOUNDS;
    row.m_pulse_parent = &parent;
    row.m_pulse_limit_ratio = 0.5f;
    EXPECT_EQ(row.clamp_pulse_sum(-3.0f), -2.0f);
    EXPECT_EQ(row.m_pulse_sum_min, -2.0f);
    EXPECT_EQ(row.m_pulse_sum_max, 2.0f);
    // The parent alone changes here, and the next call narrows the range to -0.5 to 0.5, cutting
    // 0.75 to 0.5. Bounds written into the row by hand are overwritten while the parent flag is
    // set.
    parent.m_pulse_sum = 1.0f;
    EXPECT_EQ(row.clamp_pulse_sum(0.75f), 0.5f);
    EXPECT_EQ(row.m_pulse_sum_min, -0.5f);
}

TEST_F(PhysRowsTest, AWarmStartOutsideTheBoundsIsBoundedBeforeItIsApplied)
{
    const float dt = 0.25f;
    pulse_sum_cache one{4, 20.0f}; // 5 after the time scaling
    pulse_sum_normal row;
    row.set(&a.rb, ra, &fixed.rb, rf, ud, &one, math::Dir3_Zero());
    ready(row, 0.0f);
    row.m_pulse_sum_min = -1.0f;
    row.m_pulse_sum_max = 2.0f;
    row.SOLVER_solver_prolog(4, dt);
    EXPECT_EQ(row.m_pulse_sum, 2.0f);
    EXPECT_NE(row.m_flags & PSN_FLAG_BOUNDED, 0u);
    // The velocity must come from the bounded 2 and not the stored 5, or node and accumulated
    // impulse would disagree from the first pass on: 2 * 0.5 is a change of 1 along ud.
    expect_same(a.node.t_vel, ud * (2.0f * a.rb.m_inv_mass));
    expect_same(a.node.a_vel, row.m_b1_ap * 2.0f);

    a.clear_deltas();
    // The same at the lower bound: -20 * 0.25 = -5 is cut to -3.
    pulse_sum_cache one_angular{4, -20.0f};
    pulse_sum_angular g;
    g.set(&a.rb, ra, &b.rb, rb, ud, &one_angular);
    g.m_pulse_sum_min = -3.0f;
    g.m_pulse_sum_max = 0.0f;
    g.m_right_side = 0.0f;
    g.m_cfm = 0.0f;
    g.SOLVER_solver_prolog(4, dt);
    EXPECT_EQ(g.m_pulse_sum, -3.0f);
    expect_same(a.node.a_vel, g.m_b1_ap * -3.0f);
}

TEST_F(PhysRowsTest, AChildOfAParentAtRestAppliesNothing)
{
    pulse_sum_normal parent;
    parent.m_pulse_sum = 0.0f;
    // The key matches the visit, so a warm start of 30 * 0.1 = 3 is accepted. Only the parent's
    // zero impulse, which makes both bounds 0.8 * 0, keeps it out of the nodes.
    pulse_sum_cache one{1, 30.0f};
    pulse_sum_normal row;
    row.set(&a.rb, ra, &b.rb, rb, ud, &one, math::Dir3_Zero());
    ready(row, 5.0f);
    row.m_flags |= PSN_FLAG_PARENT_BOUNDS;
    // Assigned after ready, which clears the parent and the ratio.
    row.m_pulse_parent = &parent;
    row.m_pulse_limit_ratio = 0.8f;
    row.SOLVER_solver_prolog(1, 0.1f);
    float error_sq = 0.0f;
    row.SOLVER_apply_relaxation(error_sq, true);
    EXPECT_EQ(row.m_pulse_sum, 0.0f);
    EXPECT_EQ(row.m_pulse_sum_min, 0.0f);
    EXPECT_EQ(row.m_pulse_sum_max, 0.0f);
    // The error measures the impulse that was applied after bounding, not the distance to the
    // target of 5, so a row held at zero does not keep the solver iterating on its account.
    EXPECT_EQ(error_sq, 0.0f);
    for (const HandBody* body : {&a, &b})
    {
        expect_same(body->node.t_vel, math::Dir3_Zero());
        expect_same(body->node.a_vel, math::Dir3_Zero());
    }
}

TEST_F(PhysRowsTest, TheUnclampedPulseSumLeavesTheRowsImpulseButBoundsAndFlags)
{
    pulse_sum_normal row;
    row.set(&a.rb, ra, &fixed.rb, rf, ud, cache, math::Dir3_Zero());
    ready(row, 0.0f);
    row.m_pulse_sum = 1.0f;
    row.m_pulse_sum_min = -2.0f;
    row.m_pulse_sum_max = 2.0f;
    // The effective mass term is set by hand in powers of two, so the sums below are exact. The
    // node has no changes yet, so the objective is 0 and the softness takes off 0.25 * 1.
    row.m_denom = 0.5f;
    row.m_cfm = 0.25f;

    row.m_right_side = 4.25f; // 1 + (4.25 - 0 - 0.25) / 0.5 = 9, above the bound
    // Despite its name the method returns the bounded value, 2 instead of 9. It updates the bounds
    // and the flag, but neither stores the new impulse nor applies it.
    EXPECT_EQ(row.get_unclamped_pulse_sum(), 2.0f);
    EXPECT_NE(row.m_flags & PSN_FLAG_BOUNDED, 0u);
    EXPECT_EQ(row.m_pulse_sum, 1.0f);

    row.m_right_side = 0.5f; // 1 + (0.5 - 0.25) / 0.5 = 1.5
    EXPECT_EQ(row.get_unclamped_pulse_sum(), 1.5f);
    EXPECT_EQ(row.m_flags & PSN_FLAG_BOUNDED, 0u);
    EXPECT_EQ(row.m_pulse_sum, 1.0f);

    // The parent's bounds are taken up too.
    pulse_sum_normal parent;
    // The parent's 1 * 0.5 replaces the bounds of 2, so the same 1.5 now comes back as 0.5.
    parent.m_pulse_sum = -1.0f;
    row.m_flags = PSN_FLAG_PARENT_BOUNDS;
    row.m_pulse_parent = &parent;
    row.m_pulse_limit_ratio = 0.5f;
    EXPECT_EQ(row.get_unclamped_pulse_sum(), 0.5f);
    EXPECT_EQ(row.m_pulse_sum_max, 0.5f);
    EXPECT_NE(row.m_flags & PSN_FLAG_BOUNDED, 0u);
    EXPECT_EQ(row.m_pulse_sum, 1.0f);
}

TEST_F(PhysRowsTest, OneRelaxationOfAHardNormalRowReachesItsTarget)
{
    struct Case
    {
        const char* name;
        bool second_moves;
        Dir3 offset;
        float target;
    };
    // The offset changes the arm through which the impulse turns the body, but the velocity is
    // still measured at the anchor. The target must be met either way, so the row's denominator
    // has to include the offset.
    const Case cases[] = {
        {"environment", false, Dir3(0.0f, 0.0f, 0.0f), 0.0f},
        {"environment, torque arm offset", false, Dir3(0.2f, 0.4f, -0.3f), -1.5f},
        {"two bodies", true, Dir3(0.0f, 0.0f, 0.0f), 2.0f},
        {"two bodies, torque arm offset", true, Dir3(-0.35f, 0.1f, 0.6f), 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        a.clear_deltas();
        b.clear_deltas();
        HandBody& other = c.second_moves ? b : fixed;
        const Dir3& r2 = c.second_moves ? rb : rf;
        const Dir3 fixed_anchor = fixed.rb.m_t_vel + Cross(fixed.rb.m_a_vel, rf);
        pulse_sum_cache fresh{PULSE_SUM_CACHE_FRESH, 0.0f};
        pulse_sum_normal row;
        row.set(&a.rb, ra, &other.rb, r2, ud, &fresh, c.offset);
        ready(row, c.target);
        row.SOLVER_solver_prolog(0, 0.1f);

        // get_relative_velocity_change_dir is what one unit of impulse does to the anchors.
        row.apply(1.0f);
        // The starting velocities are subtracted again, leaving only what the unit impulse did. A
        // fixed second body adds nothing to it.
        const Dir3 change = a.solved_anchor_velocity(ra) - a.rb.m_t_vel - Cross(a.rb.m_a_vel, ra) -
                            (c.second_moves ? other.solved_anchor_velocity(r2) - other.rb.m_t_vel -
                                                  Cross(other.rb.m_a_vel, r2)
                                            : math::Dir3_Zero());
        expect_near(row.get_relative_velocity_change_dir(), change, 1e-5f);
        // Takes the probe impulse back, so that the relaxation starts from the untouched
        // velocities.
        row.apply(-1.0f);

        float error_sq = 0.0f;
        row.SOLVER_apply_relaxation(error_sq, true);
        const Dir3 v2 = c.second_moves ? other.solved_anchor_velocity(r2) : fixed_anchor;
        EXPECT_NEAR(Dot(a.solved_anchor_velocity(ra) - v2, ud), c.target, 1e-5f);
        // The impulse started at zero, so m_pulse_sum is also the change made in this step, and
        // times the denominator it is the velocity the step corrected.
        EXPECT_EQ(error_sq, phys_sqr(row.m_denom * row.m_pulse_sum));

        // A second pass finds nothing left to do; unmeasured, it leaves the error alone.
        const float ps = row.m_pulse_sum;
        // A squared error cannot be negative, so -1 shows whether the unmeasured pass wrote
        // anything.
        float untouched = -1.0f;
        row.SOLVER_apply_relaxation(untouched, false);
        EXPECT_NEAR(row.m_pulse_sum, ps, 1e-5f * (1.0f + std::fabs(ps)));
        EXPECT_EQ(untouched, -1.0f);
    }
}

TEST_F(PhysRowsTest, OneRelaxationOfAnAngularRowReachesItsTargetWithinItsBounds)
{
    struct Case
    {
        const char* name;
        bool second_moves;
        float lo, hi;
        float target;
        bool bounded;
    };
    // In the one-sided case the spins differ by (0.6, -0.6, -1.2), about 0.18 along ud. Bringing
    // that to 0 needs a negative impulse, which the lower bound of 0 rules out.
    const Case cases[] = {
        {"environment", false, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED, 0.5f, false},
        {"two bodies", true, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED, -0.75f, false},
        {"one-sided", true, 0.0f, PULSE_SUM_UNBOUNDED, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        a.clear_deltas();
        b.clear_deltas();
        HandBody& other = c.second_moves ? b : fixed;
        pulse_sum_cache fresh{PULSE_SUM_CACHE_FRESH, 0.0f};
        pulse_sum_angular g;
        g.set(&a.rb, ra, &other.rb, rf, ud, &fresh);
        g.m_pulse_sum_min = c.lo;
        g.m_pulse_sum_max = c.hi;
        g.m_right_side = c.target;
        g.m_big_dirt = 0.0f;
        g.m_cfm = 0.0f;
        g.SOLVER_solver_prolog(0, 0.1f);
        float error_sq = 0.0f;
        g.SOLVER_apply_relaxation(error_sq);
        const Dir3 w1 = a.rb.m_a_vel + a.node.a_vel;
        const Dir3 w2 = other.rb.m_a_vel + (c.second_moves ? other.node.a_vel : math::Dir3_Zero());
        if (c.bounded)
        {
            // Holding the target would take an impulse of the sign the bounds forbid: the row stays at 0.
            EXPECT_EQ(g.m_pulse_sum, 0.0f);
            EXPECT_EQ(error_sq, 0.0f);
        }
        else
        {
            EXPECT_NEAR(Dot(w1 - w2, ud), c.target, 1e-5f);
            EXPECT_EQ(error_sq, phys_sqr(g.m_denom * g.m_pulse_sum));
        }
        expect_same(a.node.t_vel, math::Dir3_Zero());
    }
}

TEST_F(PhysRowsTest, ASoftRowSettlesWhereItsObjectiveAndItsMixingMeetTheTarget)
{
    // Repeated passes from a warm start: the mixing enters only through the accumulated impulse.
    const float dt = 0.05f, target = 1.5f;
    // The warm starts are 12 * 0.05 = 0.6 and -8 * 0.05 = -0.4, so neither row begins at its
    // resting point.
    pulse_sum_cache warm_n{2, 12.0f}, warm_g{2, -8.0f};
    pulse_sum_normal n;
    n.set(&a.rb, ra, &b.rb, rb, ud, &warm_n, math::Dir3_Zero());
    ready(n, target);
    // Comes after set, which provides the denominator, and after ready, which zeroes the softness.
    n.m_cfm = 0.4f * n.m_denom;
    pulse_sum_angular g;
    g.set(&a.rb, ra, &b.rb, rb, unit(0.5f, 0.5f, -0.7f), &warm_g);
    g.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
    g.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
    g.m_right_side = -target;
    g.m_big_dirt = 0.0f;
    g.m_cfm = 0.4f * g.m_denom;

    n.SOLVER_solver_prolog(2, dt);
    // Read after the prolog, because the target given above is a full velocity while the objective
    // counts only the nodes' changes.
    const float n_right_side = n.m_right_side;
    float error_sq = 0.0f;
    // The step divides by the denominator without the softness, so one pass is not enough: at 0.4
    // of the denominator the remaining error is multiplied by about -0.4 each time. By the same
    // reckoning a softness at or above the denominator would not settle.
    for (int pass = 0; pass < 60; ++pass)
        n.SOLVER_apply_relaxation(error_sq, true);
    EXPECT_NEAR(n.get_objective() + n.m_cfm * n.m_pulse_sum, n_right_side, 1e-4f);
    // Guards the check above: if the softness term were nearly zero, a hard row would pass it as
    // well.
    EXPECT_GT(std::fabs(n.m_cfm * n.m_pulse_sum), 0.02f);

    // Both rows act on the same two nodes, so the first row's changes must go before the second
    // prolog. Clearing after that prolog would throw away its warm start.
    a.clear_deltas();
    b.clear_deltas();
    g.SOLVER_solver_prolog(2, dt);
    const float g_right_side = g.m_right_side;
    for (int pass = 0; pass < 60; ++pass)
        g.SOLVER_apply_relaxation(error_sq);
    const float objective = Dot(a.node.a_vel - b.node.a_vel, g.m_ud);
    EXPECT_NEAR(objective + g.m_cfm * g.m_pulse_sum, g_right_side, 1e-4f);
    EXPECT_GT(std::fabs(g.m_cfm * g.m_pulse_sum), 0.02f);
}

TEST_F(PhysRowsTest, APointRowsBlockIsTheInverseOfWhatItsImpulsesDo)
{
    struct Case
    {
        const char* name;
        bool second_moves;
        bool spring;
    };
    const Case cases[] = {
        {"rigid, environment", false, false},
        {"rigid, two bodies", true, false},
        {"spring, two bodies", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandBody& other = c.second_moves ? b : fixed;
        pulse_sum_point p;
        // The stiffness and damping are passed in every case but count only when the spring is on.
        // The softness is then 1 / (30 / 60 + 400 / 3600), about 1.64; a rigid row has 0.
        p.set(&a.rb, ra, &other.rb, c.second_moves ? rb : rf, cache, 1.0f / 60.0f, c.spring, 400.0f, 30.0f);
        EXPECT_EQ(p.m_cfm > 0.0f, c.spring);

        // K measured from the outside: the anchor velocity change of a unit impulse along each axis, with the
        // spring's softness on the diagonal.
        const Dir3 e[3] = {math::UnitDirX(), math::UnitDirY(), math::UnitDirZ()};
        Dir3 k[3];
        for (int i = 0; i < 3; ++i)
        {
            a.clear_deltas();
            b.clear_deltas();
            p.apply(e[i]);
            k[i] = p.get_objective() + p.m_cfm * e[i];
            EXPECT_NEAR(p.m_denom[static_cast<unsigned long>(i)], k[i][static_cast<unsigned long>(i)], 1e-5f);
        }
        // The three vectors are the rows of the inverse in the order x, y, z; each is dotted with
        // the measured columns of K, which should give the identity.
        const Dir3* inv[3] = {&p.m_cr23, &p.m_cr31, &p.m_cr12};
        for (unsigned long i = 0; i < 3; ++i)
            for (unsigned long j = 0; j < 3; ++j)
            {
                // Row i of the inverse times column j of K.
                const float ij = ((*inv[i])[0] * k[j][0] + (*inv[i])[1] * k[j][1]) + (*inv[i])[2] * k[j][2];
                EXPECT_NEAR(ij, i == j ? 1.0f : 0.0f, 1e-5f) << i << ", " << j;
            }

        // So one relaxation step meets the whole target at once.
        a.clear_deltas();
        b.clear_deltas();
        // The accumulated impulse and the nodes are reset together, since the spring's softness
        // acts on the former and the objective reads the latter.
        p.m_pulse_sum = math::Dir3_Zero();
        // No prolog runs here, so this target is compared directly with the nodes' changes.
        p.m_right_side = Dir3(0.5f, -1.0f, 2.0f);
        float error_sq = 0.0f;
        p.SOLVER_apply_relaxation(error_sq);
        expect_near(p.get_objective() + p.m_cfm * p.m_pulse_sum, p.m_right_side, 1e-5f);
        // The error is the largest of the three axes' squared corrections, not their sum.
        const Dir3 q = phys_diag_multiply_and_square(p.m_pulse_sum, p.m_denom);
        EXPECT_EQ(error_sq, std::fmax(std::fmax(q.v.x, q.v.y), q.v.z));
        // The step only ever raises the error it is given, so one variable can collect the worst
        // of many rows; a value already higher stays as it is.
        float high = 1e30f;
        p.SOLVER_apply_relaxation(high);
        EXPECT_EQ(high, 1e30f);
    }
}

TEST_F(PhysRowsTest, ARigidPointRowHalvesItsSeparationNoFasterThanAt240Hz)
{
    struct Case
    {
        float delta_t;
        float factor; // m_big_dirt per unit of separation
    };
    // The factor is -0.5 / delta_t, with delta_t held at no less than 1/240: -0.5 * 60 = -30, and
    // -120 from the floor down. Without the floor a step of 1e-6 would ask for a factor of
    // -500000.
    const Case cases[] = {
        {1.0f / 60.0f, -30.0f},
        {MIN_NERP_DELTA_T, -120.0f},
        {1.0f / 480.0f, -120.0f},
        {1e-6f, -120.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delta_t);
        pulse_sum_point p;
        p.set(&a.rb, ra, &fixed.rb, rf, cache, c.delta_t, false, 0.0f, 0.0f);
        const Dir3 d = p.get_pos();
        expect_near(p.m_big_dirt, c.factor * d, 1e-5f * std::sqrt(AbsSquared(c.factor * d)));
        // The rigid row keeps its correction apart in m_big_dirt, so its first target is plain
        // zero relative velocity.
        expect_same(p.m_right_side, math::Dir3_Zero());
        EXPECT_EQ(p.m_cfm, 0.0f);
    }
}

TEST_F(PhysRowsTest, ASpringPointRowCarriesItsSpringInTheTargetAndNoCorrection)
{
    const float dt = 0.1f, k = 100.0f, d = 10.0f;
    float erp = 0.0f, cfm = 0.0f;
    pulse_sum_calc_spring_params(k, d, dt, &erp, &cfm);
    // The other parameter is the stiffness's share of the same sum: 0.01 * 100 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(cfm, 0.5f); // 1 / (0.1 * 10 + 0.1 * 0.1 * 100)
    EXPECT_FLOAT_EQ(erp, 0.5f);
    // A pure damper: the softness is 1 / (0.5 * 4) = 0.5 and there is no pull towards the anchor.
    pulse_sum_calc_spring_params(0.0f, 4.0f, 0.5f, &erp, &cfm);
    EXPECT_EQ(cfm, 0.5f);
    EXPECT_EQ(erp, 0.0f);

    pulse_sum_point spring, rigid;
    spring.set(&a.rb, ra, &b.rb, rb, cache, dt, true, k, d);
    rigid.set(&a.rb, ra, &b.rb, rb, cache, dt, false, k, d);
    // Computed again because the damper call has overwritten both values.
    pulse_sum_calc_spring_params(k, d, dt, &erp, &cfm);
    EXPECT_EQ(spring.m_cfm, cfm);
    expect_same(spring.m_big_dirt, math::Dir3_Zero());
    // With erp 0.5 and a step of 0.1 this asks for a velocity of -5 per unit of separation.
    expect_same(spring.m_right_side, (-erp / dt) * spring.get_pos());
    // The softness sits on K's diagonal.
    expect_near(spring.m_denom, rigid.m_denom + Dir3(cfm, cfm, cfm), 1e-5f);
}

TEST_F(PhysRowsTest, ASpringWithNeitherStiffnessNorDampingIsTheRigidRow)
{
    pulse_sum_point spring, rigid;
    // The softness formula would divide by zero here, so the row has to fall back to the rigid
    // form, including its correction in m_big_dirt.
    spring.set(&a.rb, ra, &b.rb, rb, cache, 1.0f / 60.0f, true, 0.0f, 0.0f);
    rigid.set(&a.rb, ra, &b.rb, rb, cache, 1.0f / 60.0f, false, 0.0f, 0.0f);
    EXPECT_EQ(spring.m_cfm, 0.0f);
    const Dir3 pulse_sum_point::*fields[] = {&pulse_sum_point::m_right_side, &pulse_sum_point::m_big_dirt,
                                             &pulse_sum_point::m_cr23,       &pulse_sum_point::m_cr31,
                                             &pulse_sum_point::m_cr12,       &pulse_sum_point::m_denom};
    for (const auto field : fields)
    {
        // Checked apart from the comparison, because two equal infinities would pass that.
        EXPECT_TRUE(std::isfinite(AbsSquared(spring.*field)));
        expect_same(spring.*field, rigid.*field);
    }
}

TEST_F(PhysRowsTest, APointJointWithTheEnvironmentFirstHoldsItsBody)
{
    const float dt = 1.0f / 60.0f;
    // The given order and the exchanged one build the same row on b's node.
    pulse_sum_point given, exchanged;
    // A point row has no direction whose sense must be kept, so swapping the bodies may simply
    // reverse the separation. Both orders then have to agree to the bit in every field listed.
    given.set(&fixed.rb, rf, &b.rb, rb, cache, dt, false, 0.0f, 0.0f);
    exchanged.set(&b.rb, rb, &fixed.rb, rf, cache, dt, false, 0.0f, 0.0f);
    ASSERT_EQ(given.m_b1, &b.node);
    ASSERT_EQ(given.m_b2, nullptr);
    const Dir3 pulse_sum_point::*fields[] = {
        &pulse_sum_point::m_b1_r,     &pulse_sum_point::m_b2_r,   &pulse_sum_point::m_b2_apx,
        &pulse_sum_point::m_b1_apx,   &pulse_sum_point::m_b1_apy, &pulse_sum_point::m_b1_apz,
        &pulse_sum_point::m_big_dirt, &pulse_sum_point::m_cr23,   &pulse_sum_point::m_cr31,
        &pulse_sum_point::m_cr12,     &pulse_sum_point::m_denom};
    for (const auto field : fields)
        expect_same(given.*field, exchanged.*field);

    // Solved as the driver does: after the velocity pass b's anchor keeps pace with the environment's;
    // after the correction it closes half the gap in the sub-step.
    const Dir3 env_anchor_vel = fixed.rb.m_t_vel + Cross(fixed.rb.m_a_vel, rf);
    // Taken as b minus the environment, to match the row after its swap; the given order would
    // turn the sign of the expected correction.
    const Dir3 gap = (b.position() + rb) - (fixed.position() + rf);
    pulse_sum_cache fresh[3] = {
        {PULSE_SUM_CACHE_FRESH, 0.0f}, {PULSE_SUM_CACHE_FRESH, 0.0f}, {PULSE_SUM_CACHE_FRESH, 0.0f}};
    pulse_sum_point row;
    row.set(&fixed.rb, rf, &b.rb, rb, fresh, dt, false, 0.0f, 0.0f);
    row.SOLVER_solver_prolog(0, dt);
    float error_sq = 0.0f;
    row.SOLVER_apply_relaxation(error_sq);
    expect_near(b.solved_anchor_velocity(rb), env_anchor_vel, 1e-4f);
    // Added after the prolog, so the correction comes on top of a target that already accounts for
    // the starting velocities. The second relaxation then only has to supply the difference.
    row.m_right_side += row.m_big_dirt;
    row.SOLVER_apply_relaxation(error_sq);
    // The extra velocity is -0.5 * 60 = -30 times the gap, which over a step of 1/60 moves the
    // anchor by half of it.
    expect_near(b.solved_anchor_velocity(rb) - env_anchor_vel, (-0.5f / dt) * gap, 1e-3f);
}
} // namespace
