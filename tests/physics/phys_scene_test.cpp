// Whole worlds run frame by frame as the owner runs them: a falling body, a pendulum, a spring, a rope
// being shortened, bodies hanging from a moving user body; what a frame allocates and whether a scene
// repeats to the bit.
#include "physics/physics_system.h"
#include "support/heap_count.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using math::Dir3;
using math::Position3;

constexpr float kFrame = 1.0f / 60.0f;
const Dir3 kNoGravity(0.0f, 0.0f, 0.0f);
const Dir3 kGravity(0.0f, -9.8f, 0.0f);
const Dir3 kCube(1.0f, 1.0f, 1.0f);

float Length(const Dir3& d)
{
    return std::sqrt(math::AbsSquared(d));
}
Dir3 Origin(const rigid_body* rb)
{
    return toDir3(rb->m_mat.w);
}
// A body's anchor in the world.
Dir3 Anchor(const rigid_body* rb, const Dir3& local)
{
    return Origin(rb) + local * rb->m_mat;
}

TEST(FreeFall, FollowsTheSemiImplicitSumExactly)
{
    PhysTestWorld w;
    rigid_body* body = w.box(2.0f, kCube, Dir3(0.0f, 100.0f, 0.0f), kGravity);
    ASSERT_NE(body, nullptr);

    w.advance(kFrame);
    EXPECT_EQ(body->m_t_vel.v.y, kFrame * -9.8f);
    EXPECT_EQ(body->m_t_vel.v.x, 0.0f);

    float v = kFrame * -9.8f;
    float y = 100.0f + kFrame * v;
    EXPECT_EQ(body->m_mat.w.v.y, y);
    for (int frame = 1; frame < 120; ++frame)
    {
        w.advance(kFrame);
        v = v + kFrame * -9.8f;
        y = y + kFrame * v;
    }
    EXPECT_EQ(body->m_t_vel.v.y, v);
    EXPECT_EQ(body->m_mat.w.v.y, y);
    EXPECT_EQ(body->m_mat.w.v.x, 0.0f);
}

// A 3-long pendulum swinging from the world, joined either way round.
TEST(Pendulum, KeepsItsLengthWithinOnePercentOverTenSeconds)
{
    for (bool world_first : {false, true})
    {
        SCOPED_TRACE(world_first ? "the world as b1" : "the body as b1");
        PhysTestWorld w;
        const Dir3 pivot(0.0f, 5.0f, 0.0f);
        rigid_body* bob = w.box(1.0f, Dir3(0.2f, 0.2f, 0.2f), Dir3(3.0f, 5.0f, 0.0f), kGravity);
        ASSERT_NE(bob, nullptr);
        rigid_body* env = phys_sys::get_environment_rigid_body();
        rigid_body_constraint_point* joint =
            world_first ? phys_sys::create_rbc_point(env, bob, 0) : phys_sys::create_rbc_point(bob, env, 0);
        ASSERT_NE(joint, nullptr);
        if (world_first)
            joint->set(pivot, Dir3(-3.0f, 0.0f, 0.0f));
        else
            joint->set(Dir3(-3.0f, 0.0f, 0.0f), pivot);

        float lowest = 5.0f;
        float worst = 0.0f;
        for (int frame = 0; frame < 600; ++frame)
        {
            w.advance(kFrame);
            worst = std::fmax(worst, std::fabs(Length(Origin(bob) - pivot) - 3.0f));
            lowest = std::fmin(lowest, bob->m_mat.w.v.y);
        }
        EXPECT_LT(worst, 0.03f);
        EXPECT_LT(lowest, 2.5f); // it swung through the bottom
        EXPECT_GT(joint->m_stress, 0.0f);
    }
}

// A bob hanging still: the joint carries its weight, and a joint with no moving body is not simulated.
TEST(JointStress, IsTheSquaredWeightAtRestAndKeptWhenNotSimulated)
{
    PhysTestWorld w;
    rigid_body* env = phys_sys::get_environment_rigid_body();
    rigid_body* bob = w.box(2.0f, kCube, Dir3(0.0f, 3.0f, 0.0f), kGravity);
    ASSERT_NE(bob, nullptr);
    rigid_body_constraint_point* hanging = phys_sys::create_rbc_point(bob, env, 0);
    ASSERT_NE(hanging, nullptr);
    hanging->set(Dir3(0.0f, 2.0f, 0.0f), Dir3(0.0f, 5.0f, 0.0f));

    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* user = w.user_body(&dictator);
    ASSERT_NE(user, nullptr);
    rigid_body_constraint_point* idle = phys_sys::create_rbc_point(user, env, 0);
    ASSERT_NE(idle, nullptr);
    idle->set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    idle->m_stress = 5.0f;

    for (int frame = 0; frame < 120; ++frame)
        w.advance(kFrame);
    const float weight = 2.0f * 9.8f;
    EXPECT_NEAR(hanging->m_stress, weight * weight, 0.02f * weight * weight);
    EXPECT_EQ(idle->m_stress, 5.0f);
}

// A unit mass on a spring of 40 with light damping, pulled 0.5 aside: it rings at close to its natural
// period, and each swing is smaller than the last.
TEST(SpringJoint, RingsDownAsADampedSpring)
{
    PhysTestWorld w;
    rigid_body* mass = w.box(1.0f, kCube, Dir3(0.5f, 0.0f, 0.0f), kNoGravity);
    ASSERT_NE(mass, nullptr);
    rigid_body_constraint_point* spring =
        phys_sys::create_rbc_point(mass, phys_sys::get_environment_rigid_body(), 0);
    ASSERT_NE(spring, nullptr);
    spring->set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    spring->m_spring_enabled = true;
    spring->m_spring_k = 40.0f;
    spring->m_damp_k = 0.4f;

    std::vector<float> x;
    for (int frame = 0; frame < 360; ++frame)
    {
        w.advance(kFrame);
        x.push_back(mass->m_mat.w.v.x);
    }
    std::vector<int> crossings; // from below to above
    std::vector<float> peaks;   // the largest excursion of each half swing
    float peak = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if ((x[i - 1] < 0.0f) != (x[i] < 0.0f))
        {
            peaks.push_back(peak);
            peak = 0.0f;
            if (x[i] >= 0.0f)
                crossings.push_back(static_cast<int>(i));
        }
        peak = std::fmax(peak, std::fabs(x[i]));
    }
    ASSERT_GE(crossings.size(), 3u);
    const float period = static_cast<float>(crossings.back() - crossings.front()) * kFrame /
                         static_cast<float>(crossings.size() - 1);
    const float natural = 2.0f * 3.14159265f * std::sqrt(1.0f / 40.0f);
    EXPECT_NEAR(period, natural, 0.05f * natural);
    ASSERT_GE(peaks.size(), 4u);
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT(peaks[i], peaks[i - 1]) << "half swing " << i;
    EXPECT_LT(peaks.back(), 0.5f * 0.9f);
}

// A bob hanging on a 5-long rope from the world, wound in to 3 at 1.2 units a second: every frame ends
// with the maximum exactly where its owner asked, and the bob comes to hang at the new length.
TEST(Rope, HoldsItsBobAndIsWoundInFrameByFrame)
{
    PhysTestWorld w;
    const Dir3 hook(0.0f, 10.0f, 0.0f);
    rigid_body* bob = w.box(1.0f, Dir3(0.2f, 0.2f, 0.2f), Dir3(0.0f, 5.0f, 0.0f), kGravity);
    ASSERT_NE(bob, nullptr);
    rigid_body_constraint_distance* rope =
        phys_sys::create_rbc_dist(bob, phys_sys::get_environment_rigid_body(), 0);
    ASSERT_NE(rope, nullptr);
    rope->set(Dir3(0.0f, 0.0f, 0.0f), hook, 0.0f, 5.0f);

    for (int frame = 0; frame < 60; ++frame)
        w.advance(kFrame);
    EXPECT_NEAR(Length(Origin(bob) - hook), 5.0f, 0.05f);

    float wanted = 5.0f;
    for (int frame = 0; frame < 100; ++frame)
    {
        wanted -= 0.02f;
        rope->m_next_max_distance = wanted;
        w.advance(kFrame);
        ASSERT_EQ(rope->m_max_distance, wanted) << "frame " << frame;
    }
    for (int frame = 0; frame < 60; ++frame)
        w.advance(kFrame);
    EXPECT_NEAR(Length(Origin(bob) - hook), wanted, 0.05f);
    EXPECT_NEAR(wanted, 3.0f, 1e-4f);
}

// Two bobs hang from one user body that its owner carries along x: both joints share one copy, which the
// sub-steps move once each, and the real body ends every frame exactly on its matrix.
TEST(UserBody, TwoJointsShareOneCopyAndTheBodyEndsOnItsMatrix)
{
    PhysTestWorld w;
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* carrier = w.user_body(&dictator);
    ASSERT_NE(carrier, nullptr);
    const Dir3 hooks[2] = {Dir3(-1.0f, -2.0f, 0.0f), Dir3(1.0f, -2.0f, 0.0f)};
    rigid_body* bobs[2];
    rigid_body_constraint_point* joints[2];
    for (int i = 0; i < 2; ++i)
    {
        bobs[i] = w.box(1.0f, Dir3(0.2f, 0.2f, 0.2f), hooks[i], kGravity);
        ASSERT_NE(bobs[i], nullptr);
        joints[i] = phys_sys::create_rbc_point(bobs[i], carrier, 0);
        ASSERT_NE(joints[i], nullptr);
        joints[i]->set(Dir3(0.0f, 0.0f, 0.0f), hooks[i]);
    }

    for (int frame = 0; frame < 120; ++frame)
    {
        dictator.w.v.x += 0.05f;
        w.advance(kFrame);
        ASSERT_EQ(std::memcmp(&carrier->m_mat, &dictator, sizeof(dictator)), 0) << "frame " << frame;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ(joints[i]->b2, carrier);
            if (frame >= 60)
            {
                EXPECT_LT(Length(Origin(bobs[i]) - Anchor(carrier, hooks[i])), 0.01f)
                    << "bob " << i << " at frame " << frame;
            }
        }
    }
}

// The joint scene of the allocation and repeat checks: a pendulum, a spring, a rope and a carried bob.
struct JointScene
{
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    rigid_body* bodies[4] = {};

    bool Build(PhysTestWorld& w)
    {
        rigid_body* env = phys_sys::get_environment_rigid_body();
        bodies[0] = w.box(1.0f, kCube, Dir3(3.0f, 5.0f, 0.0f), kGravity);
        bodies[1] = w.box(1.0f, kCube, Dir3(0.5f, 0.0f, 4.0f), kNoGravity);
        bodies[2] = w.box(1.0f, kCube, Dir3(-4.0f, 5.0f, 1.0f), kGravity);
        bodies[3] = w.box(1.0f, kCube, Dir3(0.0f, -2.0f, -4.0f), kGravity);
        user_rigid_body* carrier = w.user_body(&dictator);
        for (rigid_body* rb : bodies)
            if (rb == nullptr)
                return false;
        if (carrier == nullptr)
            return false;
        rigid_body_constraint_point* pendulum = phys_sys::create_rbc_point(bodies[0], env, 0);
        rigid_body_constraint_point* spring = phys_sys::create_rbc_point(env, bodies[1], 0);
        rigid_body_constraint_distance* rope = phys_sys::create_rbc_dist(bodies[2], env, 0);
        rigid_body_constraint_point* carried = phys_sys::create_rbc_point(bodies[3], carrier, 0);
        if (!pendulum || !spring || !rope || !carried)
            return false;
        pendulum->set(Dir3(-3.0f, 0.0f, 0.0f), Dir3(0.0f, 5.0f, 0.0f));
        spring->set(Dir3(0.0f, 0.0f, 4.0f), Dir3(0.0f, 0.0f, 0.0f));
        spring->m_spring_enabled = true;
        spring->m_spring_k = 40.0f;
        spring->m_damp_k = 0.4f;
        rope->set(Dir3(0.0f, 0.0f, 0.0f), Dir3(-4.0f, 8.0f, 0.0f), 0.5f, 4.0f);
        rope->m_damp_coef = 0.5f;
        carried->set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, -2.0f, -4.0f));
        return true;
    }
    void Frame(PhysTestWorld& w, int frame)
    {
        dictator.w.v.x = 0.5f * std::sin(0.05f * static_cast<float>(frame));
        w.advance(kFrame);
    }
};

TEST(JointSceneRun, AllocatesNothingFromStartUpThroughAThousandFrames)
{
    PhysTestWorld w(PhysTestWorldCounts{}, false);
    JointScene scene;
    HeapCount_Start();
    w.start();
    const bool built = scene.Build(w);
    for (int frame = 0; built && frame < 1000; ++frame)
        scene.Frame(w, frame);
    const int allocations = HeapCount_Stop();
    ASSERT_TRUE(built);
    EXPECT_EQ(allocations, 0);
}

// What a body's motion leaves, without the pointers that depend on where the buffer lies.
std::vector<PhysBodyBits> RunJointScene()
{
    PhysTestWorld w;
    JointScene scene;
    std::vector<PhysBodyBits> states;
    if (!scene.Build(w))
        return states;
    for (int frame = 0; frame < 300; ++frame)
        scene.Frame(w, frame);
    for (const rigid_body* rb : scene.bodies)
        states.push_back(PhysTestBodyBits(rb));
    return states;
}

TEST(JointSceneRun, RepeatsToTheBit)
{
    const std::vector<PhysBodyBits> first = RunJointScene();
    const std::vector<PhysBodyBits> second = RunJointScene();
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(PhysBodyBits)), 0);
    // The scene moved: nothing is trivially equal.
    EXPECT_NE(first[0].mat.w.v.y, 5.0f);
}
} // namespace
