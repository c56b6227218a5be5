// Spatial frames and orientations: where elements spawn and the axes they move in, their rotation and
// velocity, the frustum test, the shared sine and cosine, and the visibility blockers' two buffers.
#include "effects/fx_system.h"

#include "core/q_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The sine and the cosine of 45 degrees. A quaternion holds half the angle of its turn, so a
// quarter turn has this value both in its axis part and in its last element, w.
constexpr float kHalfSqrt2 = 0.70710678f;
// Turns the first axis up, and yaws by a quarter turn.
constexpr float kQuatPitchUp[4] = {0.0f, -kHalfSqrt2, 0.0f, kHalfSqrt2};
constexpr float kQuatYaw90[4] = {0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2};

// Builds a frame from a quaternion in x, y, z, w order and an origin. The copy takes its size from
// the destination, so quat must point at a whole quaternion of four floats.
FxSpatialFrame Frame(const float* quat, float x, float y, float z)
{
    FxSpatialFrame frame;
    memcpy(frame.quat, quat, sizeof(frame.quat));
    frame.origin[0] = x;
    frame.origin[1] = y;
    frame.origin[2] = z;
    return frame;
}

FxSpatialFrame IdentityFrame(float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    constexpr float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return Frame(identity, x, y, z);
}

// Zeroing the whole definition leaves every range with a base and an amplitude of 0, so the seed
// has no effect until a test sets an amplitude. Each test then fills in only the fields it is
// about.
FxElemDef ElemDef(int flags)
{
    FxElemDef def;
    memset(&def, 0, sizeof(def));
    def.flags = flags;
    return def;
}

// A tolerance of 0 asks for equal values, which some callers use to show that nothing was changed.
// The checks are EXPECTs, so a wrong x still lets y and z be reported.
void ExpectVec(const float* actual, float x, float y, float z, float tolerance, const char* what)
{
    EXPECT_NEAR(actual[0], x, tolerance) << what;
    EXPECT_NEAR(actual[1], y, tolerance) << what;
    EXPECT_NEAR(actual[2], z, tolerance) << what;
}
} // namespace

TEST(FxFramesTest, SinCosFollowsTheLibraryWithinFloatAccuracyOverManyTurns)
{
    // Besides the quarter-turn points there are negative angles and angles beyond one turn: -100
    // is almost 16 turns back, so an angle must be brought into range before it is evaluated.
    const float angles[] = {0.0f,        0.5235988f, 0.7853982f, 1.5707964f, 3.1415927f, 4.712389f,
                            -1.0471976f, 6.2831855f, 10.0f,      -100.0f,    0.001f,     -2.5f};
    for (float angle : angles)
    {
        float s, c;
        FX_SinCos(angle, &s, &c);
        // The reference is computed in double from the very float that was passed in, so the
        // difference is the error of FX_SinCos and not that of the reference.
        EXPECT_NEAR(s, std::sin((double)angle), 3e-6) << angle;
        EXPECT_NEAR(c, std::cos((double)angle), 3e-6) << angle;
    }
}

// One odd polynomial of a quarter turn serves both: its coefficients give cos 0 within a float's last place
// of 1, and the sine is the same polynomial taken at the angle plus 3 pi / 2 (4.712389), so the two agree
// bit for bit wherever the angles meet.
TEST(FxFramesTest, SinCosIsOnePolynomialTheSineTakenAThreeQuarterTurnOn)
{
    float s, c;
    FX_SinCos(0.0f, &s, &c);
    // The floats next to 1 lie about 6e-8 below it and 1.2e-7 above it, so this bound accepts 1.0f
    // alone.
    EXPECT_NEAR(c, 1.0, 3e-8);
    EXPECT_NEAR(s, 0.0, 3e-8);
    int differ = 0;
    // The steps of 0.0137 run from -82.2 to just under 82.2 radians, about 13 turns either way.
    for (int i = -6000; i < 6000; ++i)
    {
        const float angle = 0.0137f * static_cast<float>(i);
        float sinA, cosA, sinB, cosB;
        FX_SinCos(angle, &sinA, &cosA);
        FX_SinCos(angle + 4.712389f, &sinB, &cosB);
        // The comparison is exact on purpose, since a sine computed by a separate formula would
        // differ in its last bits. Counting the differences gives one failure with a total instead
        // of up to 12,000 messages.
        differ += sinA != cosB;
    }
    EXPECT_EQ(differ, 0) << "angles whose sine is not the polynomial at the angle plus 4.712389";
}

// The frame has both a turn and an origin, so the two readings of the same range give different
// points: added along the world axes, or turned by the frame first and then added to its origin.
TEST(FxFramesTest, TheSpawnOriginRangeTurnsWithTheFrameOnlyWhenAskedTo)
{
    const FxSpatialFrame frame = Frame(kQuatYaw90, 100.0f, 200.0f, 300.0f);
    FxElemDef def = ElemDef(0);
    for (int i = 0; i < 3; ++i)
        def.spawnOrigin[i] = {(float)(i + 1), 0.0f};
    float origin[3];
    FX_GetSpawnOrigin(&frame, &def, 7, origin);
    ExpectVec(origin, 101.0f, 202.0f, 303.0f, 1e-4f, "world axes");

    // The local offset (1, 2, 3) becomes 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) = (-2, 1,
    // 3), which is added to (100, 200, 300).
    def.flags = FX_ELEM_SPAWN_RELATIVE_TO_EFFECT;
    FX_GetSpawnOrigin(&frame, &def, 7, origin);
    // A quarter turn of yaw: the frame's forward is world +y, its left world -x.
    ExpectVec(origin, 98.0f, 201.0f, 303.0f, 1e-4f, "the frame's axes");

    // The amplitude is drawn at the seed's entries 6 to 8.
    def.flags = 0;
    // With a base of 0 and an amplitude of 10 each coordinate is 10 times its table entry. Seed
    // 478 reads entries 484, 485 and 486 for x, y and z.
    for (int i = 0; i < 3; ++i)
        def.spawnOrigin[i] = {0.0f, 10.0f};
    FX_GetSpawnOrigin(&frame, &def, 478, origin);
    ExpectVec(origin, 100.0f + 10.0f * fx_randomTable[484], 200.0f + 10.0f * fx_randomTable[485],
              300.0f + 10.0f * fx_randomTable[486], 1e-4f, "drawn");
}

// Both amplitudes are 0, so the distance and the height are fixed and the seed decides only the
// direction. The checks therefore measure lengths, which hold for each seed.
TEST(FxFramesTest, SpawnOffsetsLieOnTheirSphereOrCylinderAndBits0x30MeanTheCylinder)
{
    const FxSpatialFrame frame = IdentityFrame();
    for (int seed : {0, 123, 478})
    {
        FxElemDef def = ElemDef(0);
        def.spawnOffsetRadius = {10.0f, 0.0f};
        def.spawnOffsetHeight = {5.0f, 0.0f};
        // The start is not zero, because the function works on the point in place. Without an
        // offset flag the point must come back unchanged, although the definition has a radius and
        // a height.
        float none[3] = {1.0f, 2.0f, 3.0f};
        FX_OffsetSpawnOrigin(&frame, &def, seed, none);
        ExpectVec(none, 1.0f, 2.0f, 3.0f, 0.0f, "no offset");

        def.flags = FX_ELEM_SPAWN_OFFSET_SPHERE;
        float sphere[3] = {0.0f, 0.0f, 0.0f};
        FX_OffsetSpawnOrigin(&frame, &def, seed, sphere);
        // Only the length is checked, as the direction on the sphere depends on the seed.
        EXPECT_NEAR(std::sqrt(sphere[0] * sphere[0] + sphere[1] * sphere[1] + sphere[2] * sphere[2]), 10.0,
                    1e-4);

        // Around the frame's first axis (world x here): radius 10 across it, height 5 along it.
        for (int flags : {FX_ELEM_SPAWN_OFFSET_CYLINDER, FX_ELEM_SPAWN_OFFSET_MASK})
        {
            // The mask sets the sphere bit and the cylinder bit together. It has to give the
            // cylinder's result, so code that tests the sphere bit alone would take the wrong
            // branch here.
            def.flags = flags;
            float cylinder[3] = {0.0f, 0.0f, 0.0f};
            FX_OffsetSpawnOrigin(&frame, &def, seed, cylinder);
            EXPECT_NEAR(cylinder[0], 5.0f, 1e-5f) << flags;
            EXPECT_NEAR(std::sqrt(cylinder[1] * cylinder[1] + cylinder[2] * cylinder[2]), 10.0, 1e-4)
                << flags;
            // The angle around the cylinder is measured from the frame's second axis towards its
            // third, here from y towards z.
            const double yaw = std::atan2((double)cylinder[2], (double)cylinder[1]);
            const double expectedYaw = 6.283185307179586 * fx_randomTable[seed + 9];
            // The remainder folds whole turns away, since atan2 answers within half a turn either
            // side of 0. For a table entry of 0.75 the expected yaw is 4.71 and atan2 gives -1.57;
            // they differ by one full turn, which counts as 0.
            EXPECT_NEAR(std::remainder(yaw - expectedYaw, 6.283185307179586), 0.0, 1e-4) << flags;
        }
    }
}

TEST(FxFramesTest, RunFlagsChooseTheSpaceAnElementMovesIn)
{
    // The two frames differ in origin and in rotation, so the expected origin and forward axis
    // show which of them was used, or that neither was.
    const FxSpatialFrame atSpawn = IdentityFrame(10.0f, 0.0f, 0.0f);
    const FxSpatialFrame now = Frame(kQuatYaw90, 0.0f, 20.0f, 0.0f);
    struct Case
    {
        int flags;
        float origin[3];
        float forward[3];
    };
    const Case cases[] = {
        {FX_ELEM_RUN_WORLD, {0, 0, 0}, {1, 0, 0}},
        {FX_ELEM_RUN_RELATIVE_TO_SPAWN, {10, 0, 0}, {1, 0, 0}},
        {FX_ELEM_RUN_RELATIVE_TO_EFFECT, {0, 20, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const FxElemDef def = ElemDef(c.flags);
        orientation_t orient;
        FX_GetOrientation(&def, &atSpawn, &now, 0, &orient);
        ExpectVec(orient.origin, c.origin[0], c.origin[1], c.origin[2], 1e-5f, "origin");
        ExpectVec(orient.axis[0], c.forward[0], c.forward[1], c.forward[2], 1e-5f, "forward");
    }
}

// In this mode the element's forward axis is the direction from the frame's origin to its spawn
// offset, and the other two axes have to be made up from that one direction. The cases cover the
// directions that need a choice of their own.
TEST(FxFramesTest, AlongTheSpawnOffsetAZeroOffsetFacesXAndAnUpwardOneTakesItsLeftFromY)
{
    struct Case
    {
        const char* name;
        const float* quat;
        float height;
        float origin[3], forward[3], left[3], up[3];
    };
    constexpr float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // World z crossed with a forward of straight up is zero and cannot give a left axis. The
    // expected left is world y crossed with forward, (0, 1, 0) x (0, 0, 1) = (1, 0, 0), and up is
    // forward crossed with left, (0, 1, 0).
    const Case cases[] = {
        {"zero offset", identity, 0.0f, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"along x", identity, 5.0f, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"straight up", kQuatPitchUp, 5.0f, {0, 0, 5}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const FxSpatialFrame frame = Frame(c.quat, 0.0f, 0.0f, 0.0f);
        float frameAxis[3][3];
        UnitQuatToAxis(frame.quat, frameAxis);
        // The radius stays 0, so the offset lies wholly along the frame's first axis and the
        // seed's angle around the cylinder has no effect. A height of 5 gives (5, 0, 0), or (0, 0,
        // 5) for the frame that is pitched up.
        FxElemDef def = ElemDef(FX_ELEM_RUN_RELATIVE_TO_OFFSET | FX_ELEM_SPAWN_OFFSET_CYLINDER);
        def.spawnOffsetHeight = {c.height, 0.0f};
        orientation_t orient;
        FX_GetOrientation(&def, &frame, &frame, 42, &orient);
        ExpectVec(orient.origin, c.origin[0], c.origin[1], c.origin[2], 1e-5f, c.name);
        ExpectVec(orient.axis[0], c.forward[0], c.forward[1], c.forward[2], 1e-5f, c.name);
        ExpectVec(orient.axis[1], c.left[0], c.left[1], c.left[2], 1e-5f, c.name);
        ExpectVec(orient.axis[2], c.up[0], c.up[1], c.up[2], 1e-5f, c.name);

        float quat[4];
        // The quaternion is compared through the axes it gives back, because q and -q stand for
        // the same rotation and a comparison of elements would tell them apart.
        FX_GetQuatForOrientation(nullptr, &def, &frame, &orient, quat);
        float back[3][3];
        UnitQuatToAxis(quat, back);
        for (int i = 0; i < 3; ++i)
            ExpectVec(back[i], orient.axis[i][0], orient.axis[i][1], orient.axis[i][2], 1e-5f, "quaternion");
    }
}

TEST(FxFramesTest, WorldAndOrientationPositionsRoundTrip)
{
    const FxSpatialFrame frame = Frame(kQuatYaw90, 3.0f, -4.0f, 5.0f);
    orientation_t orient;
    FX_SpatialFrameToOrientation(&frame, &orient);
    const float local[3] = {1.0f, 2.0f, 3.0f};
    float world[3], viaFrame[3], back[3], dir[3];
    FX_OrientationPosToWorldPos(&orient, local, world);
    FX_TransformPosFromLocalToWorld(&frame, local, viaFrame);
    // The yaw turns (1, 2, 3) into (-2, 1, 3), and the origin (3, -4, 5) makes it (1, -3, 8).
    ExpectVec(world, 1.0f, -3.0f, 8.0f, 1e-5f, "to world");
    // A tolerance of 0: going through the frame must give the same floats as going through the
    // orientation made from it.
    ExpectVec(viaFrame, world[0], world[1], world[2], 0.0f, "through the frame");
    FX_OrientationPosFromWorldPos(&orient, world, back);
    ExpectVec(back, 1.0f, 2.0f, 3.0f, 1e-5f, "back");
    // A direction is turned but not moved, so the origin must not appear in the result.
    FX_OrientationDirToWorldDir(&orient, local, dir);
    ExpectVec(dir, -2.0f, 1.0f, 3.0f, 1e-5f, "direction");
}

// Each case has at most one turn, so a wrong sign or a swapped angle shows up in a particular row.
// The world orientation is the identity, which leaves the element's own angles as the whole
// result.
TEST(FxFramesTest, ElementAxesFollowPitchYawRollAndAngularVelocity)
{
    struct Case
    {
        const char* name;
        float angles[3];   // spawn pitch, yaw, roll
        float rates[3];    // per millisecond
        float msecElapsed; // since spawn
        float forward[3], left[3], up[3];
    };
    const float quarter = 1.5707964f;
    // A positive pitch turns forward to world -z, which is down. In the last row the turn comes
    // from the rate alone: a quarter turn / 1000 per millisecond over 1,000 ms equals the spawn
    // yaw of the second row.
    const Case cases[] = {
        {"none", {0, 0, 0}, {0, 0, 0}, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"yaw", {0, quarter, 0}, {0, 0, 0}, 0.0f, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"pitch down", {quarter, 0, 0}, {0, 0, 0}, 0.0f, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"roll", {0, 0, quarter}, {0, 0, 0}, 0.0f, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"yaw by turning", {0, 0, 0}, {0, quarter / 1000.0f, 0}, 1000.0f, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    orientation_t world;
    const FxSpatialFrame identity = IdentityFrame();
    FX_SpatialFrameToOrientation(&identity, &world);
    for (const Case& c : cases)
    {
        FxElemDef def = ElemDef(0);
        for (int i = 0; i < 3; ++i)
        {
            def.spawnAngles[i] = {c.angles[i], 0.0f};
            def.angularVelocity[i] = {c.rates[i], 0.0f};
        }
        float axis[3][3];
        FX_GetElemAxis(&def, 100, &world, c.msecElapsed, axis);
        ExpectVec(axis[0], c.forward[0], c.forward[1], c.forward[2], 1e-5f, c.name);
        ExpectVec(axis[1], c.left[0], c.left[1], c.left[2], 1e-5f, c.name);
        ExpectVec(axis[2], c.up[0], c.up[1], c.up[2], 1e-5f, c.name);
    }
}

TEST(FxFramesTest, VelocityBlendsTheGraphsSamplesAndTurnsTheLocalPart)
{
    // Two intervals; samples 0, 1, 2 give world x velocities 1, 2, 4 and local x velocities 10, 20, 40
    // (units per millisecond, spread over the intervals: the blend's weights add to the interval count).
    FxElemVelStateSample samples[3];
    memset(samples, 0, sizeof(samples));
    const float world[3] = {1.0f, 2.0f, 4.0f};
    for (int i = 0; i < 3; ++i)
    {
        samples[i].world.velocity.base[0] = world[i];
        samples[i].local.velocity.base[0] = 10.0f * world[i];
    }
    FxElemDef def = ElemDef(FX_ELEM_USE_VELOCITY_WORLD | FX_ELEM_USE_VELOCITY_LOCAL);
    // Two intervals need three samples, one at each end and one between. The definition only
    // points at the array, which must stay alive for the calls below.
    def.velIntervalCount = 2;
    def.velSamples = samples;
    orientation_t orient;
    const FxSpatialFrame yawed = Frame(kQuatYaw90, 0.0f, 0.0f, 0.0f);
    FX_SpatialFrameToOrientation(&yawed, &orient);
    // The base velocity is already in units per second: it is added as it stands, without the
    // factor of 1,000 that the samples get.
    const float baseVel[3] = {0.0f, 0.0f, 7.0f};

    struct Case
    {
        float msecElapsed; // of a 1,000 ms life
        float worldX;      // the world graph at that time, times the interval count
        float localX;
    };
    // At 250 ms the life is a quarter over, half way through the first of two intervals: the blend
    // of 1 and 2 is 1.5, times 2 intervals is 3. At 750 ms it is half way from 2 to 4, so 3 * 2 =
    // 6.
    const Case cases[] = {
        {0.0f, 2.0f, 20.0f}, {250.0f, 3.0f, 30.0f}, {500.0f, 4.0f, 40.0f}, {750.0f, 6.0f, 60.0f}};
    for (const Case& c : cases)
    {
        float velocity[3];
        FX_GetVelocityAtTime(&def, 0, 1000.0f, c.msecElapsed, &orient, baseVel, velocity);
        // The local x turns to world +y under a quarter turn of yaw.
        ExpectVec(velocity, 1000.0f * c.worldX, 1000.0f * c.localX, 7.0f, 5e-2f, "blend");
    }

    // The very end of the life reads the last sample, never past it.
    float velocity[3];
    // The time falls on samples[2] exactly, which has no successor to blend with. The result is 4
    // * 2 * 1000 = 8000 in world x, and ten times that for the local part.
    FX_GetVelocityAtTime(&def, 0, 1000.0f, 1000.0f, &orient, baseVel, velocity);
    ExpectVec(velocity, 8000.0f, 80000.0f, 7.0f, 5e-2f, "end");
}

TEST(FxFramesTest, ASphereExactlyItsRadiusOutsideAPlaneIsCulled)
{
    FxCamera camera;
    memset(&camera, 0, sizeof(camera));
    // Inside when x > 100.
    camera.frustum[0][0] = 1.0f;
    // The fourth element is the plane's distance along its normal, subtracted from the dot
    // product: a point at x = 90 is at 90 - 100 = -10.
    camera.frustum[0][3] = 100.0f;
    struct Case
    {
        float x;
        unsigned int planeCount;
        bool culled;
    };
    // A sphere goes once its centre's distance is at or below -radius. With a radius of 10, x = 90
    // gives -10 and is culled, while 90.001 gives -9.999 and stays.
    const Case cases[] = {
        {90.0f, 1, true},    // exactly -radius from the plane
        {90.001f, 1, false}, // a hair inside
        {50.0f, 1, true},    // well outside
        {100.0f, 1, false},  // centred on the plane
        {50.0f, 0, false},   // no planes never cull
    };
    for (const Case& c : cases)
    {
        const float origin[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(FX_CullSphere(&camera, c.planeCount, origin, 10.0f), c.culled)
            << c.x << " " << c.planeCount;
    }
}

namespace
{
// A zeroed system whose read and write pointers are set by hand to the two buffers. New blockers
// go to visState_[1], while visState_[0] is what queries would read until a toggle swaps them.
class FxVisBlockerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(&system_, 0, sizeof(system_));
        memset(visState_, 0, sizeof(visState_));
        system_.visState = visState_;
        system_.visStateBufferRead = &visState_[0];
        system_.visStateBufferWrite = &visState_[1];
    }

    FxSystem system_;
    FxVisState visState_[2];
};
} // namespace

TEST_F(FxVisBlockerTest, BlockersStoreRadiusAndSightInSixteenBitsAndTheLastSlotStaysEmpty)
{
    struct Case
    {
        float radius, opacity;
        uint16_t storedRadius, visibility;
    };
    // The radius is stored in sixteenths: 10.03 * 16 = 160.48 becomes 160, and 4096 * 16 = 65536
    // is held at 65535 instead of wrapping to 0. The sight let through is (1 - opacity) * 65536
    // with the same ceiling, so an opacity of 0.25 gives 49152.
    const Case cases[] = {
        {10.0f, 0.0f, 160, 65535},       // no opacity lets all sight through
        {10.0f, 1.0f, 160, 0},           // full opacity blocks it all
        {0.5f, 0.5f, 8, 32768},          // half
        {10.03f, 0.25f, 160, 49152},     // sixteenths truncated
        {4095.9f, 0.0f, 65534, 65535},   // the largest that fits
        {4096.0f, 0.0f, 65535, 65535},   // from 4,096 units on, the largest the field holds
        {100000.0f, 0.0f, 65535, 65535}, //
    };
    for (const Case& c : cases)
    {
        const float origin[3] = {1.0f, 2.0f, 3.0f};
        FX_AddVisBlocker(&system_, origin, c.radius, c.opacity);
        const FxVisBlocker& b = visState_[1].blocker[visState_[1].blockerCount - 1];
        EXPECT_EQ(b.radius, c.storedRadius) << c.radius;
        EXPECT_EQ(b.visibility, c.visibility) << c.opacity;
        EXPECT_EQ(b.origin[2], 3.0f);
    }

    // The counter starts at the present count, so each blocker's x equals the slot it lands in.
    // The loop runs past the limit to show that the surplus blockers are ignored.
    for (int i = visState_[1].blockerCount; i < FX_VIS_BLOCKER_LIMIT + 5; ++i)
    {
        const float origin[3] = {(float)i, 0.0f, 0.0f};
        FX_AddVisBlocker(&system_, origin, 1.0f, 1.0f);
    }
    EXPECT_EQ(visState_[1].blockerCount, FX_VIS_BLOCKER_LIMIT - 1);
    // The last slot filled still holds its own blocker, so the surplus ones did not overwrite it.
    // The slot after it keeps the zero from SetUp.
    EXPECT_EQ(visState_[1].blocker[FX_VIS_BLOCKER_LIMIT - 2].origin[0], (float)(FX_VIS_BLOCKER_LIMIT - 2));
    EXPECT_EQ(visState_[1].blocker[FX_VIS_BLOCKER_LIMIT - 1].origin[0], 0.0f);
    EXPECT_EQ(visState_[0].blockerCount, 0);
}

TEST_F(FxVisBlockerTest, TheToggleHandsTheFilledBufferToQueriesAndEmptiesTheNext)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The stale count sits in the buffer that becomes the next write buffer. If the toggle did not
    // clear it, new blockers would be added after five old ones.
    visState_[0].blockerCount = 5; // last frame's, now stale
    FX_AddVisBlocker(&system_, origin, 1.0f, 1.0f);
    system_.localClientNum = 0;
    // Starting from a value that differs from the system's client number makes the toggle's
    // assignment visible.
    fx_serverVisClient = -1;

    FX_ToggleVisBlockerFrame(&system_, nullptr);
    EXPECT_EQ(system_.visStateBufferRead, &visState_[1]);
    EXPECT_EQ(system_.visStateBufferRead->blockerCount, 1);
    EXPECT_EQ(system_.visStateBufferWrite, &visState_[0]);
    EXPECT_EQ(system_.visStateBufferWrite->blockerCount, 0);
    EXPECT_EQ(fx_serverVisClient, 0);

    // Nothing was added in between, so the second toggle publishes an empty list. It also returns
    // visState_[1] to writing and must clear the one blocker left there.
    FX_ToggleVisBlockerFrame(&system_, nullptr);
    EXPECT_EQ(system_.visStateBufferRead, &visState_[0]);
    EXPECT_EQ(system_.visStateBufferRead->blockerCount, 0);
    EXPECT_EQ(system_.visStateBufferWrite->blockerCount, 0);
}
