// Angles, axes and quaternions: normalisation, direction conversions, the round trips between angles,
// axes and quaternions, interpolation and the yaw-based tests.
#include "core/q_angles.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{

// The paired sine/cosine is good to about 5e-6; conversions back through atan2 lose a little more.
constexpr float kTrigTolerance = 2e-5f;
// About 3.5e-5 radians, so it is of the same order as the tolerance above although the number
// looks a hundred times larger.
constexpr float kAngleTolerance = 2e-3f; // degrees

// Failures are reported for each component and the test goes on. A tolerance of 0 demands equal
// values, which some callers use for results that must come out without rounding.
void ExpectVec3Near(const float* actual, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Same rotation: q or -q.
void ExpectSameRotation(const float* q, const float* r, float tolerance)
{
    // Both inputs must be of unit length: then the product is the cosine of half the angle between
    // the rotations, and q against -q gives -1, hence the fabs. With longer quaternions a product
    // of 1 would prove nothing.
    const float dot = q[0] * r[0] + q[1] * r[1] + q[2] * r[2] + q[3] * r[3];
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

TEST(Angles, Normalisation)
{
    // The result lies in [0, 360): -90 + 360 = 270, while 360 itself becomes 0. Several turns are
    // removed at once, so 725 - 2 * 360 = 5 and -725 + 3 * 360 = 355.
    EXPECT_FLOAT_EQ(AngleNormalize360(-90.0f), 270.0f);
    EXPECT_EQ(AngleNormalize360(360.0f), 0.0f);
    EXPECT_EQ(AngleNormalize360(0.0f), 0.0f);
    EXPECT_NEAR(AngleNormalize360(725.0f), 5.0f, 1e-4f);
    EXPECT_NEAR(AngleNormalize360(-725.0f), 355.0f, 1e-4f);

    // The difference is wrapped into [-180, 180): 190 becomes 190 - 360 = -170, and 10 - 350 =
    // -340 becomes 20. Exactly half a turn comes out negative, so 180 gives -180.
    EXPECT_NEAR(AngleDelta(190.0f, 0.0f), -170.0f, 1e-4f);
    EXPECT_EQ(AngleDelta(180.0f, 0.0f), -180.0f);
    EXPECT_NEAR(AngleDelta(10.0f, 350.0f), 20.0f, 1e-4f);

    const float a[3] = {350.0f, 10.0f, 90.0f};
    const float b[3] = {10.0f, 350.0f, -90.0f};
    float d[3];
    // Wraps each component as AngleDelta does: 350 - 10 = 340 becomes -20, and 90 - (-90) = 180
    // becomes -180.
    AnglesSubtract(a, b, d);
    ExpectVec3Near(d, -20.0f, 20.0f, -180.0f, 1e-4f);

    // The blend follows the short way and is not wrapped afterwards. From 350 to 10 is +20, so
    // halfway is 360 rather than 0; from 10 to 350 is -20, so halfway is 0.
    EXPECT_NEAR(LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(LerpAngle(10.0f, 350.0f, 0.5f), 0.0f, 1e-4f);
}

TEST(Angles, TrackingTakesTheShortWay)
{
    // The first argument is the target, the second the current angle. From 350, which is -10, a
    // step of 5 towards 10 gives -5. A step of 100 is larger than the gap of 20 and stops at the
    // target.
    EXPECT_NEAR(LinearTrackAngle(10.0f, 350.0f, 5.0f, 1.0f), -5.0f, 1e-4f);
    EXPECT_NEAR(LinearTrackAngle(350.0f, 10.0f, 5.0f, 1.0f), 5.0f, 1e-4f);
    EXPECT_NEAR(LinearTrackAngle(10.0f, 350.0f, 100.0f, 1.0f), 10.0f, 1e-4f);
    // A rate of 0.5 over one unit of time covers half of the 20 degree gap: -10 + 10 = 0.
    EXPECT_NEAR(DiffTrackAngle(10.0f, 350.0f, 0.5f, 1.0f), 0.0f, 1e-4f);
    // Angles of any size come back: far beyond where a float still tells one turn from the next (a map
    // entity's angles, say), and non-numbers.
    for (const float cur : {8.88888885e11f, -3.0e38f, 1.0e7f, INFINITY, NAN})
    {
        SCOPED_TRACE(cur);
        // Near 8.9e11 neighbouring floats are 65536 apart, so taking 360 away changes nothing and
        // a loop that wraps one turn at a time would never end. Here the large value is the
        // current angle; for the linear call below it is the target.
        const float tracked = DiffTrackAngle(0.0f, cur, 6.0f, 0.066f);
        // NaN needs its own test because comparisons with it are false. Both ends of the range are
        // allowed here, unlike in AngleDelta, where 180 becomes -180.
        EXPECT_TRUE(std::isnan(tracked) || (tracked >= -180.0f && tracked <= 180.0f)) << tracked;
        const float linear = LinearTrackAngle(cur, 10.0f, 5.0f, 1.0f);
        EXPECT_TRUE(std::isnan(linear) || (linear >= -180.0f && linear <= 180.0f)) << linear;
    }
}

TEST(Angles, DirectionsToAngles)
{
    struct Case
    {
        float v[3];
        float yaw, signedYaw, pitch, signedPitch;
    };
    // Pitch is positive downwards, so straight up is 270, or -90 when signed. The zero vector
    // counts as vertical and gives pitch 90 with yaw 0, the same as straight down. For (1, 1, 1)
    // the climb is atan(1 / sqrt(2)) = 35.264, hence 360 - 35.264 = 324.736.
    const Case cases[] = {
        {{1, 0, 0}, 0, 0, 0, 0},
        {{0, 1, 0}, 90, 90, 0, 0},
        {{0, -1, 0}, 270, -90, 0, 0},
        {{-1, 0, 0}, 180, 180, 0, 0},
        {{0, 0, 1}, 0, 0, 270, -90},
        {{0, 0, -1}, 0, 0, 90, 90},
        {{0, 0, 0}, 0, 0, 90, 90},
        {{1, 0, -1}, 0, 0, 45, 45},
        {{1, 1, 1}, 45, 45, 324.73561f, -35.26439f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v[0] << " " << c.v[1] << " " << c.v[2]);
        EXPECT_NEAR(vectoyaw(c.v), c.yaw, 1e-4f);
        EXPECT_NEAR(vectosignedyaw(c.v), c.signedYaw, 1e-4f);
        EXPECT_NEAR(vectopitch(c.v), c.pitch, 1e-3f);
        EXPECT_NEAR(vectosignedpitch(c.v), c.signedPitch, 1e-3f);
    }
    float angles[3];
    const float up[3] = {0, 0, 1};
    vectoangles(up, angles);
    // A vertical direction must give exact values, so the tolerance is 0. Roll is 0, since a
    // direction alone says nothing about it.
    ExpectVec3Near(angles, 270.0f, 0.0f, 0.0f, 0.0f);
    vectosignedangles(up, angles);
    ExpectVec3Near(angles, -90.0f, 0.0f, 0.0f, 0.0f);
}

TEST(Angles, AngleVectorsFollowTheWorldFrame)
{
    float forward[3], right[3], up[3];
    const float yaw90[3] = {0.0f, 90.0f, 0.0f};
    // Yaw 0 faces +x and yaw grows towards +y, so at 90 forward is +y and right is +x.
    AngleVectors(yaw90, forward, right, up);
    ExpectVec3Near(forward, 0.0f, 1.0f, 0.0f, kTrigTolerance);
    ExpectVec3Near(right, 1.0f, 0.0f, 0.0f, kTrigTolerance);
    ExpectVec3Near(up, 0.0f, 0.0f, 1.0f, kTrigTolerance);

    // Positive pitch looks down; positive roll tilts the right vector down.
    const float down[3] = {30.0f, 0.0f, 0.0f};
    // Outputs that are not wanted may be null. Forward's z is -sin(30) = -0.5.
    AngleVectors(down, forward, nullptr, nullptr);
    EXPECT_NEAR(forward[2], -0.5f, kTrigTolerance);
    const float rolled[3] = {0.0f, 0.0f, 30.0f};
    AngleVectors(rolled, nullptr, right, nullptr);
    EXPECT_NEAR(right[2], -0.5f, kTrigTolerance);

    float axis[3][3];
    AnglesToAxis(yaw90, axis);
    // The second row of an axis points left, so it is the negative of the right vector that
    // AngleVectors gave for the same yaw.
    ExpectVec3Near(axis[1], -1.0f, 0.0f, 0.0f, kTrigTolerance);

    // Any orientation gives a right-handed orthonormal axis: forward x left = up.
    const float any[3] = {-37.0f, 123.0f, 71.0f};
    AnglesToAxis(any, axis);
    // The first and third rows need no product of their own: the cross product checked below is
    // perpendicular to both of its factors, and it has to equal the third row.
    EXPECT_NEAR(Dot3(axis[0], axis[1]), 0.0f, kTrigTolerance);
    EXPECT_NEAR(Dot3(axis[1], axis[2]), 0.0f, kTrigTolerance);
    // The order of the factors settles the handedness. A left-handed axis would still pass the dot
    // products, but here it would give the third row negated.
    const float cross[3] = {axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1],
                            axis[0][2] * axis[1][0] - axis[0][0] * axis[1][2],
                            axis[0][0] * axis[1][1] - axis[0][1] * axis[1][0]};
    ExpectVec3Near(cross, axis[2][0], axis[2][1], axis[2][2], kTrigTolerance);
}

TEST(Angles, YawHelpers)
{
    float forward[3], right[3], f2[2], r2[2], axis[3][3];
    YawVectors(90.0f, forward, right);
    ExpectVec3Near(forward, 0.0f, 1.0f, 0.0f, kTrigTolerance);
    ExpectVec3Near(right, 1.0f, 0.0f, 0.0f, kTrigTolerance);
    // At yaw 180 forward is (-1, 0) and right is (0, 1), the reverse of the vectors at yaw 0.
    YawVectors2D(180.0f, f2, r2);
    EXPECT_NEAR(f2[0], -1.0f, kTrigTolerance);
    EXPECT_NEAR(r2[1], 1.0f, kTrigTolerance);
    YawToAxis(90.0f, axis);
    ExpectVec3Near(axis[1], -1.0f, 0.0f, 0.0f, kTrigTolerance);
    // A turn about z leaves the up row alone, so it must be exactly (0, 0, 1), with no sine or
    // cosine error in it.
    ExpectVec3Near(axis[2], 0.0f, 0.0f, 1.0f, 0.0f);

    float v[2] = {1.0f, 0.0f};
    // Turns the vector in place, counterclockwise: (1, 0) becomes (0, 1).
    VectorAngleMultiply(v, 90.0f);
    EXPECT_NEAR(v[0], 0.0f, kTrigTolerance);
    EXPECT_NEAR(v[1], 1.0f, kTrigTolerance);
}

TEST(Angles, RotatePointAroundVector)
{
    const float z[3] = {0.0f, 0.0f, 1.0f};
    // The part along the axis, z = 5, has to survive the turn while x goes to y. The second case
    // does the same about x, keeping the 2 and taking y to z.
    const float p[3] = {1.0f, 0.0f, 5.0f};
    float out[3];
    RotatePointAroundVector(out, z, p, 90.0f);
    ExpectVec3Near(out, 0.0f, 1.0f, 5.0f, kTrigTolerance);

    const float x[3] = {1.0f, 0.0f, 0.0f};
    const float q[3] = {2.0f, 1.0f, 0.0f};
    RotatePointAroundVector(out, x, q, 90.0f);
    ExpectVec3Near(out, 2.0f, 0.0f, 1.0f, kTrigTolerance);
}

TEST(Angles, Bases)
{
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    float left[3], right[3], up[3];
    Vec3Basis_RightHanded(forward, left, up);
    ExpectVec3Near(up, 1.0f, 0.0f, 0.0f, 1e-6f);
    // forward x left = up, as in the world frame.
    ExpectVec3Near(left, 0.0f, -1.0f, 0.0f, 1e-6f);
    // Right is the negative of the left vector found above, for the same forward.
    Vec3Basis_LeftHanded(forward, right, up);
    ExpectVec3Near(right, 0.0f, 1.0f, 0.0f, 1e-6f);
}

TEST(Angles, AxisToAnglesRoundTrips)
{
    // Pitch stays between -90 and 90, since beyond that another triple describes the same axis:
    // (100, 0, 0) and (80, 180, 180) are one orientation. The -89 case comes close to the pole,
    // where yaw and roll merge.
    const float cases[][3] = {
        {30, 45, 20},   {0, 0, 0},     {-60, 170, -35}, {80, 300, 120},
        {10, 10, -170}, {-89, 90, 45}, {45, 200, 179},
    };
    for (const auto& angles : cases)
    {
        SCOPED_TRACE(testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        float axis[3][3], back[3];
        AnglesToAxis(angles, axis);
        AxisToAngles(axis, back);
        // Compared modulo a turn, because the unsigned form may differ from the input by 360: a
        // pitch of -60 comes back as 300, and AngleDelta(300, -60) is 0.
        EXPECT_NEAR(AngleDelta(back[0], angles[0]), 0.0f, kAngleTolerance);
        EXPECT_NEAR(AngleDelta(back[1], angles[1]), 0.0f, kAngleTolerance);
        EXPECT_NEAR(AngleDelta(back[2], angles[2]), 0.0f, kAngleTolerance);
        EXPECT_GE(back[0], 0.0f);
        EXPECT_LT(back[1], 360.0f);

        AxisToSignedAngles(axis, back);
        // Compared directly this time: the signed form must return -60 itself, not 300.
        EXPECT_NEAR(back[0], angles[0], kAngleTolerance);
        EXPECT_NEAR(AngleDelta(back[1], angles[1]), 0.0f, kAngleTolerance);
        EXPECT_NEAR(AngleDelta(back[2], angles[2]), 0.0f, kAngleTolerance);

        // The fourth row and column stay 0, so the angles have to come from the 3x3 part.
        float m44[4][4] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m44[i][j] = axis[i][j];
        Axis4ToAngles(m44, back);
        EXPECT_NEAR(AngleDelta(back[2], angles[2]), 0.0f, kAngleTolerance);
    }
}

TEST(Quaternions, AxisQuaternionRoundTrips)
{
    float axis[3][3], q[4];
    AxisClear(axis);
    AxisToQuat(axis, q);
    // The scalar part is stored last, so no rotation is (0, 0, 0, 1).
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_NEAR(q[1], 0.0f, 1e-6f);
    EXPECT_NEAR(q[2], 0.0f, 1e-6f);
    EXPECT_NEAR(q[3], 1.0f, 1e-6f);

    // Turns near 180 degrees about each axis take the other candidates.
    const float cases[][3] = {{30, 45, 20},   {0, 180, 0},   {179, 0, 0},
                              {0, 0, 179.5f}, {-90, 90, 90}, {12, 250, -60}};
    for (const auto& angles : cases)
    {
        SCOPED_TRACE(testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        AnglesToAxis(angles, axis);
        AxisToQuat(axis, q);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
        float back[3][3];
        UnitQuatToAxis(q, back);
        for (int i = 0; i < 3; ++i)
            ExpectVec3Near(back[i], axis[i][0], axis[i][1], axis[i][2], 1e-4f);

        // The entries of a rotation matrix are products of two quaternion components, so a length
        // of 3 would make them 9 times too large. QuatToAxis has to divide that out, whereas the
        // Unit variants expect length 1.
        float scaled[4] = {3 * q[0], 3 * q[1], 3 * q[2], 3 * q[3]};
        QuatToAxis(scaled, back);
        for (int i = 0; i < 3; ++i)
            ExpectVec3Near(back[i], axis[i][0], axis[i][1], axis[i][2], 1e-4f);

        float forward[3];
        UnitQuatToForward(q, forward);
        ExpectVec3Near(forward, axis[0][0], axis[0][1], axis[0][2], 1e-4f);

        float q2[4];
        // The two conversions may settle on opposite signs for one rotation, so the components are
        // not compared one by one.
        AnglesToQuat(angles, q2);
        ExpectSameRotation(q, q2, 1e-5f);

        // The angles are compared through the axes they give. At a pitch of -90, as in one case,
        // yaw and roll turn about the same line, and many triples describe one orientation.
        float again[3];
        UnitQuatToAngles(q, again);
        float axis2[3][3];
        AnglesToAxis(again, axis2);
        for (int i = 0; i < 3; ++i)
            ExpectVec3Near(axis2[i], axis[i][0], axis[i][1], axis[i][2], 2e-4f);
    }
}

TEST(Quaternions, InverseNormaliseLerpSlerp)
{
    // A quaternion holds half the angle: sin(22.5) = 0.38268 and cos(22.5) = 0.92388.
    const float q[4] = {0.0f, 0.0f, 0.38268343f, 0.92387953f}; // 45 degrees about z
    float inv[4];
    QuatInverse(q, inv);
    // The inverse keeps the scalar part and flips the vector part, which undoes the rotation for a
    // unit quaternion. A change of sign does not round, so equality is exact.
    EXPECT_EQ(inv[2], -q[2]);
    EXPECT_EQ(inv[3], q[3]);

    float v[4] = {0.0f, 3.0f, 0.0f, 4.0f};
    // Returns the length from before the scaling: sqrt(9 + 16) = 5, and 3 / 5 = 0.6. A zero vector
    // gives 0 and stays zero instead of being divided by its length.
    EXPECT_NEAR(Vec4Normalize(v), 5.0f, 1e-5f);
    EXPECT_NEAR(v[1], 0.6f, 1e-6f);
    float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Vec4Normalize(zero), 0.0f);
    EXPECT_EQ(zero[3], 0.0f);

    const float neg[4] = {-q[0], -q[1], -q[2], -q[3]};
    float out[4];
    // The second quaternion must be flipped to the first one's side before blending; otherwise
    // halfway between q and -q would be zero, which is no rotation.
    QuatLerp(q, neg, 0.5f, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], q[i]);

    const float id[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    QuatSlerp(id, q, 0.0f, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], id[i], 1e-6f);
    QuatSlerp(id, q, 1.0f, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], q[i], 1e-6f);
    // Even at fraction 1 the result is q, not neg: the product of id and neg is negative, so the
    // end point is flipped to take the shorter arc.
    QuatSlerp(id, neg, 1.0f, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], q[i], 1e-6f);
    // Halfway about z from 0 to 90 degrees is 45 degrees.
    const float q90[4] = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
    QuatSlerp(id, q90, 0.5f, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], q[i], 1e-5f);
    // Nearly equal quaternions blend linearly.
    const float near[4] = {0.0f, 0.0f, 0.1f, 0.99498744f};
    QuatSlerp(id, near, 0.5f, out);
    // 0.1 * 0.5 = 0.05 precisely. A true spherical blend would give about 0.05006, and so would
    // bringing the blend back to unit length.
    EXPECT_FLOAT_EQ(out[2], 0.05f);
}

TEST(Quaternions, BoneTransformAndYaw)
{
    DObjAnimMat mat = {{0.0f, 0.0f, 0.70710678f, 0.70710678f}, {10.0f, 0.0f, 0.0f}, 2.0f};
    const float in[3] = {1.0f, 0.0f, 0.0f};
    float out[3];
    MatrixTransformVectorQuatTrans(in, &mat, out);
    // The quaternion turns 90 degrees about z, so (1, 0, 0) becomes (0, 1, 0), and the translation
    // is added after that.
    ExpectVec3Near(out, 10.0f, 1.0f, 0.0f, 1e-6f);
    // A weight of 0 leaves only the translation of an identity.
    mat.transWeight = 0.0f;
    MatrixTransformVectorQuatTrans(in, &mat, out);
    // The input is no longer turned, so 1 + 10 = 11, without rounding.
    ExpectVec3Near(out, 11.0f, 0.0f, 0.0f, 0.0f);

    // The pair holds the sine and cosine of half the yaw; equal values mean 45 degrees, hence a
    // yaw of 90. Only their ratio counts, so the half-length pair below still gives 30.
    const float rot[2] = {0.70710678f, 0.70710678f};
    EXPECT_NEAR(RotationToYaw(rot), 90.0f, 1e-4f);
    const float rotScaled[2] = {0.5f * 0.25881905f, 0.5f * 0.96592583f}; // 30 degrees, half length
    EXPECT_NEAR(RotationToYaw(rotScaled), 30.0f, 1e-4f);
}

TEST(Angles, YawBasedTests)
{
    const float wall[3] = {1.0f, 0.0f, 0.0f};
    // Facing straight along a wall's normal, the line on its surface is vertical, which is
    // reported as 270, straight up.
    EXPECT_EQ(PitchForYawOnNormal(0.0f, wall), 270.0f);
    const float slope[3] = {0.70710678f, 0.0f, 0.70710678f};
    // Moving along +x on this slope loses as much height as it gains distance, so the pitch is 45,
    // downwards.
    EXPECT_NEAR(PitchForYawOnNormal(0.0f, slope), 45.0f, 1e-3f);

    const float floorNormal[3] = {0.0f, 0.0f, 1.0f};
    const float angles[3] = {40.0f, 30.0f, 0.0f};
    float result[3];
    NearestPitchAndYawOnPlane(angles, floorNormal, result);
    // On a level floor the pitch of 40 is flattened to 0 and the yaw is kept.
    EXPECT_NEAR(result[0], 0.0f, 1e-3f);
    EXPECT_NEAR(result[1], 30.0f, 1e-3f);

    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float s, c;
    math::SinCos(10.0f * DEG2RAD_F, &s, &c);
    const float at10[3] = {100.0f * c, 100.0f * s, 0.0f};
    const float at180[3] = {-100.0f, 0.0f, 0.0f};
    // The arc runs from the first angle up to the second, so 300 to 60 passes through 0 and holds
    // yaw 10 but not 180.
    EXPECT_TRUE(IsPosInsideArc(at10, 0.0f, origin, 200.0f, 300.0f, 60.0f, 10.0f));
    EXPECT_FALSE(IsPosInsideArc(at180, 0.0f, origin, 200.0f, 300.0f, 60.0f, 10.0f));
    EXPECT_TRUE(IsPosInsideArc(at180, 0.0f, origin, 200.0f, 170.0f, 190.0f, 10.0f));
    // The point is 100 away and the arc reaches 50. With a radius of its own of 60, as in the next
    // call, its near edge is at 40 and it is inside.
    EXPECT_FALSE(IsPosInsideArc(at10, 0.0f, origin, 50.0f, 300.0f, 60.0f, 10.0f));
    EXPECT_TRUE(IsPosInsideArc(at10, 60.0f, origin, 50.0f, 300.0f, 60.0f, 10.0f));
    const float above[3] = {100.0f * c, 100.0f * s, 11.0f};
    // The last argument limits the height difference: 11 is over 10, although the same point at
    // height 0 is inside.
    EXPECT_FALSE(IsPosInsideArc(above, 0.0f, origin, 200.0f, 300.0f, 60.0f, 10.0f));
    // Both bounds are strict.
    const float at60[3] = {50.0f, 86.60254f, 0.0f};
    EXPECT_FALSE(IsPosInsideArc(at60, 0.0f, origin, 200.0f, 0.0f, 59.999f, 10.0f));
}

// A full circle (a bad-place cylinder) holds every direction, even the yaw 0 its strict bounds would
// leave out, and its own centre.
TEST(Angles, AFullCircleHoldsEveryDirection)
{
    const float origin[3] = {10.0f, 20.0f, 0.0f};
    const float along[3] = {60.0f, 20.0f, 0.0f};
    const float behind[3] = {-40.0f, 20.0f, 0.0f};
    for (const float* pos : {origin, along, behind})
    {
        EXPECT_TRUE(IsPosInsideArc(pos, 0.0f, origin, 64.0f, 0.0f, 360.0f, 36.0f));
        // The span of 410 degrees is more than a turn and counts as a full circle. Wrapped into
        // 350 to 40 instead, it would leave out the point behind.
        EXPECT_TRUE(IsPosInsideArc(pos, 15.0f, origin, 64.0f, -10.0f, 400.0f, 36.0f));
    }
    const float outside[3] = {100.0f, 20.0f, 0.0f};
    EXPECT_FALSE(IsPosInsideArc(outside, 0.0f, origin, 64.0f, 0.0f, 360.0f, 36.0f));
}

// A position whose circle covers the arc's centre is inside however small the arc's radius; past the
// centre the gap between the circle and the centre is measured against the radius.
TEST(Angles, AnArcSmallerThanThePositionsRadiusHoldsItsCentre)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    struct Case
    {
        float x;
        bool inside;
    } cases[] = {{0.0f, true}, {5.0f, true}, {20.0f, true}, {25.0f, true}, {25.5f, false}};
    for (const Case& c : cases)
    {
        const float pos[3] = {c.x, 0.0f, 0.0f};
        // At 25 the gap is 25 - 15 = 10, equal to the arc's radius and still inside; at 25.5 it is
        // 10.5 and outside. Nearer than 15 the difference is negative, and squaring it would go
        // wrong: at 0, 225 would exceed the arc's 100.
        EXPECT_EQ(c.inside, IsPosInsideArc(pos, 15.0f, origin, 10.0f, 0.0f, 360.0f, 36.0f)) << c.x;
    }
}

// A circle that holds the arc's origin overlaps the arc whatever the range: plain, wrapping past 360,
// full or of no width. Equal angles hold no direction beyond that, and a circle clear of the origin is
// judged by its centre's yaw with strict bounds.
TEST(Angles, ACircleHoldingTheArcsOriginIsInsideForEveryRange)
{
    const float origin[3] = {10.0f, -20.0f, 5.0f};
    // Offsets are relative to an origin away from zero, so a check that used world coordinates
    // would fail. Note the pair 0 to 0 and 0 to 360: the first holds no direction and the second
    // holds yaw 180, so the angles must not be wrapped before their span is known.
    struct Case
    {
        const char* what;
        float dx, dy, dz; // from the arc's origin
        float posRadius;
        float angle0, angle1;
        bool inside;
    } cases[] = {
        {"origin, 30 to 90", 0, 0, 0, 15, 30, 90, true},
        {"origin, 300 to 60", 0, 0, 0, 15, 300, 60, true},
        {"origin, 0 to 360", 0, 0, 0, 15, 0, 360, true},
        {"origin, 45 to 45", 0, 0, 0, 15, 45, 45, true},
        {"origin, 0 to 0", 0, 0, 0, 15, 0, 0, true},
        {"origin, a point, 30 to 90", 0, 0, 0, 0, 30, 90, true},
        {"origin, 170 to 190", 0, 0, 0, 15, 170, 190, true},
        {"10 behind, 30 to 90", -10, 0, 0, 15, 30, 90, true},
        {"15 west, circle touches the origin", -15, 0, 0, 15, 30, 90, true},
        {"16 west, circle clear of the origin", -16, 0, 0, 15, 30, 90, false},
        {"origin but above the band", 0, 0, 41, 15, 30, 90, false},
        {"60 along 60, 30 to 90", 30, 51.961524f, 0, 15, 30, 90, true},
        {"60 along 0, 30 to 90", 60, 0, 0, 15, 30, 90, false},
        {"60 along 0, 300 to 60", 60, 0, 0, 15, 300, 60, true},
        {"60 along 180, 300 to 60", -60, 0, 0, 15, 300, 60, false},
        {"60 along 45, 45 to 45", 42.426407f, 42.426407f, 0, 15, 45, 45, false},
        {"60 along 225, 45 to 45", -42.426407f, -42.426407f, 0, 15, 45, 45, false},
        {"60 along 180, 0 to 0", -60, 0, 0, 15, 0, 0, false},
        {"60 along 180, 0 to 360", -60, 0, 0, 15, 0, 360, true},
    };
    for (const Case& c : cases)
    {
        const float pos[3] = {origin[0] + c.dx, origin[1] + c.dy, origin[2] + c.dz};
        // The arc's radius is 100 and the height limit 40, so 41 above is outside even over the
        // origin. A position 15 west with radius 15 just touches the origin and is inside; at 16
        // its yaw of 180 decides, and 30 to 90 does not hold that.
        EXPECT_EQ(c.inside, IsPosInsideArc(pos, c.posRadius, origin, 100.0f, c.angle0, c.angle1, 40.0f))
            << c.what;
    }
}

} // namespace
