// The IK math: angle blends across +-180, matrix blends at their ends, the model-matrix cache, bone
// turns, and the two-bone arm solve's worked cases.
#include "ik/ik_math.h"

#include "core/q_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
void Identity(float (*m)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

// An IK state whose post array holds identity bones at the model origin, every bone calculated.
struct IKMathTest : public ::testing::Test
{
    void SetUp() override
    {
        std::memset((void*)&state, 0, sizeof(state));
        for (int i = 0; i < IKBONE_COUNT; ++i)
        {
            Identity(pre[i]);
            Identity(post[i]);
            state.ikBoneToObjBone[i] = (uint8_t)i;
        }
        state.objBoneCalcBits[0] = -1;
        state.matArrayPreIK = pre;
        state.matArrayPostIK = post;
        state.matArrayCache = cache;
        state.matArrayCachePre = cachePre;
        std::memset(cache, 0, sizeof(cache));
        std::memset(cachePre, 0, sizeof(cachePre));
    }
    static IKJointVars Vars(float u, float l)
    {
        return {true, u, 1 / (2 * u), (u * u - l * l) / (2 * u), l, 1 / (2 * l), (l * l - u * u) / (2 * l)};
    }

    IKState state;
    IKMat pre[IKBONE_COUNT], post[IKBONE_COUNT], cache[IKBONE_COUNT], cachePre[IKBONE_COUNT];
    const IKJointBones left{IKBONE_LHAND, IKBONE_LFOREARM, IKBONE_LUPPERARM, IKBONE_TORSO};
    const IKJointBones right{IKBONE_RHAND, IKBONE_RFOREARM, IKBONE_RUPPERARM, IKBONE_TORSO};
};

TEST(IKLerpAngles, TakesTheShorterArcAcrossHalfATurn)
{
    struct Case
    {
        float from, to, lerp, out;
    } cases[] = {{170, -170, 0.5f, 180},
                 {10, 30, 0.5f, 20},
                 {0, 180, 1, -180},
                 {-170, 170, 0.5f, -180},
                 {350, 10, 0.25f, 355}};
    for (const Case& c : cases)
    {
        float from[3] = {c.from, 0, c.from}, to[3] = {c.to, 0, c.to}, out[3];
        ikLerpAngles(from, to, c.lerp, out);
        EXPECT_NEAR(out[0], c.out, 1e-3) << c.from << " -> " << c.to;
        EXPECT_NEAR(out[2], c.out, 1e-3);
        EXPECT_EQ(out[1], 0.0f);
    }
}

TEST(IKMatrixLerp, EndsGiveBackTheirMatrices)
{
    float from[4][4], to[4][4], res[4][4];
    const float a[3] = {10, 20, 30}, b[3] = {-40, 100, 5}, ta[3] = {1, 2, 3}, tb[3] = {-4, 0, 9};
    float axis[3][3];
    AnglesToAxis(a, axis);
    ikMatrixSet44(from, ta, axis, 1);
    AnglesToAxis(b, axis);
    ikMatrixSet44(to, tb, axis, 1);
    for (bool angular : {false, true})
    {
        ikMatrixLerp44(from, to, 0, res, angular);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(res[i][j], from[i][j], 1e-4) << angular;
        ikMatrixLerp44(from, to, 1, res, angular);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(res[i][j], to[i][j], 1e-4) << angular;
    }
}

TEST_F(IKMathTest, ModelMatricesFollowEditsThroughTheCache)
{
    post[IKBONE_TORSO][3][0] = 5;
    post[IKBONE_RUPPERARM][3][1] = -3;
    float m[4][4];
    ikCalcBoneModelMatrix(&state, IKBONE_ORIGIN, post, m);
    EXPECT_EQ(std::memcmp(m, post[IKBONE_ORIGIN], sizeof(m)), 0); // the root's model matrix is its local one
    ikCalcBoneModelMatrix(&state, IKBONE_RHAND, post, m);
    EXPECT_FLOAT_EQ(m[3][0], 5);
    EXPECT_FLOAT_EQ(m[3][1], -3);
    EXPECT_TRUE(state.cacheActive);
    EXPECT_NE(cache[IKBONE_RFOREARM][3][3], 0.0f); // the whole chain was filled on the way

    // A turn of the torso in model space keeps its position and reaches every bone below it.
    const float turn[3] = {0, 90, 0};
    ikRotateBone(&state, IKBONE_TORSO, turn, false);
    EXPECT_FALSE(state.cacheActive);
    EXPECT_EQ(state.modifiedIKBones, 1 << IKBONE_TORSO);
    ikCalcBoneModelMatrix(&state, IKBONE_TORSO, post, m);
    EXPECT_FLOAT_EQ(m[3][0], 5);
    EXPECT_NEAR(m[0][1], 1, 1e-6); // forward now points left
    ikCalcBoneModelMatrix(&state, IKBONE_RHAND, post, m);
    EXPECT_NEAR(m[3][0], 5 + 3, 1e-5); // the right side (-y) turned onto +x
    EXPECT_NEAR(m[3][1], 0, 1e-5);

    // A cache entry whose corner is zero is recomputed, never copied.
    std::memset(cache, 0x7f, sizeof(cache));
    for (int i = 0; i < IKBONE_COUNT; ++i)
        cache[i][3][3] = 0;
    ikCalcBoneModelMatrix(&state, IKBONE_TORSO, post, m);
    EXPECT_FLOAT_EQ(m[3][0], 5);
}

TEST_F(IKMathTest, EqualBonesReachATargetAtTheirLengthWithSixtyDegreeAngles)
{
    IKJointVars vars = Vars(10, 10);
    float target[3] = {10, 0, 0}, upper[4][4], lower[4][4];
    ASSERT_TRUE(ikSolveArmJoint(&state, &right, &vars, target, upper, lower, false));
    EXPECT_NEAR(upper[0][0], 0.5f, 1e-5);
    EXPECT_NEAR(upper[0][1], 0.8660254f, 1e-5);
    EXPECT_NEAR(lower[3][0], 5, 1e-4); // the elbow
    EXPECT_NEAR(lower[3][1], 8.660254f, 1e-4);
    EXPECT_NEAR(lower[3][2], 0, 1e-5);
    for (int c = 0; c < 3; ++c) // the forearm ends at the target
        EXPECT_NEAR(lower[3][c] + 10 * lower[0][c], target[c] ? 10 : 0, 1e-4);

    // The left arm bends to the other side of the target line (twisted about it) and still reaches.
    float leftUpper[4][4], leftLower[4][4];
    ASSERT_TRUE(ikSolveArmJoint(&state, &left, &vars, target, leftUpper, leftLower, false));
    EXPECT_LT(leftLower[3][1], 0);
    EXPECT_NEAR(leftLower[3][1], -8.660254f * std::cos(52 * 3.14159265f / 180), 1e-3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(leftLower[3][c] + 10 * leftLower[0][c], c == 0 ? 10 : 0, 1e-3);
    // The roll added to its upper arm turns the axes about the bone, not the bone's direction.
    EXPECT_NEAR(leftUpper[0][0], 0.5f, 1e-4);
    EXPECT_NEAR(leftUpper[0][1], leftLower[3][1] / 10, 1e-4);
}

TEST_F(IKMathTest, ATargetOutOfReachIsPulledInAndTheArmIsStraight)
{
    IKJointVars vars = Vars(10, 10);
    float target[3] = {0, 25, 0}, upper[4][4], lower[4][4];
    ASSERT_TRUE(ikSolveArmJoint(&state, &right, &vars, target, upper, lower, false));
    EXPECT_FLOAT_EQ(target[1], 20); // written back into the caller's target
    EXPECT_NEAR(upper[0][1], 1, 1e-5);
    EXPECT_NEAR(lower[0][1], 1, 1e-5);
    EXPECT_NEAR(lower[3][1], 10, 1e-4);
}

TEST_F(IKMathTest, CosinesOutsideTheUnitRangeAreClamped)
{
    IKJointVars vars = Vars(10, 5);
    const float base[3] = {0, 0, 0}, target[3] = {2, 0, 0};
    float dir[3], su, cu, sl, cl;
    ikSolve2D(base, target, vars.UpperIKc, vars.LowerIKc, vars.UpperIKInvc, vars.LowerIKInvc, dir, su, cu, sl,
              cl);
    EXPECT_EQ(cu, 1.0f);
    EXPECT_EQ(cl, -1.0f);
    EXPECT_EQ(su, 0.0f);
    EXPECT_EQ(sl, 0.0f);
    EXPECT_FLOAT_EQ(dir[0], 1);
}

TEST_F(IKMathTest, ATargetAtTheShoulderGivesNoArm)
{
    IKJointVars vars = Vars(10, 10);
    float target[3] = {0, 0, 0}, upper[4][4], lower[4][4];
    EXPECT_FALSE(ikSolveArmJoint(&state, &left, &vars, target, upper, lower, false));
}
} // namespace
