// Screen targets: the projection, boxes against the eye plane and the screen edges, the sorted list and
// the target queries.
#include "aim_assist/aim_assist.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "platform/wii_aim.h"

#include <cmath>

namespace
{
// Equal to 2047/2048, which a float holds exactly, so the tolerances of 1e-6 below need not absorb
// a rounded constant.
constexpr float kE = 0.99951171875f; // the perspective's scale of the clip rows

// Works on record 0 alone. Each test starts from a wiped record with a known view, so expected
// clip positions can be worked out by hand as offset over distance, times kE.
class ScreenTargetTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        // The record is a global and outlives a test. Wiping it before the setup keeps targets
        // listed by an earlier test out of this one.
        aaGlobArray[0] = {};
        AimAssist_Setup(0);
        // The eye at the origin looking along +x, 90 degrees wide and high.
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        // The axes must be in the record first: the matrix call below is given the record and the
        // two view extents, but no axes of its own.
        AnglesToAxis(angles, g().viewAxis);
        // The two extents are tangents of half the view angle. tan 45 is 1, so a point 10 ahead
        // and 10 to the side lies at the edge of the screen.
        AimAssist_CreateScreenMatrix(&g(), 1.0f, 1.0f);
    }

    AimAssistGlobals& g() { return aaGlobArray[0]; }

    bool Clip(const float (&mins)[3], const float (&maxs)[3], float (&clip)[2][3])
    {
        const float bounds[2][3] = {{mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]}};
        // Three rows of axes, then the origin. Identity axes at the origin make the box's local
        // coordinates its world coordinates, so callers can write world positions directly.
        const float entMtx[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        return AimAssist_ConvertToClipBounds(&g(), bounds, entMtx, clip);
    }

    // Builds a list entry by hand, bypassing the projection. The box is centred on the screen and
    // reaches 0.1 each way, so it meets any region the tests ask for unless a test moves it. The
    // default squared distance of 100 means 10 units away.
    static AimScreenTarget Target(int ent, float crosshair, float distSqr = 100.0f)
    {
        AimScreenTarget t = {};
        t.entIndex = ent;
        t.crosshairDistSqr = crosshair;
        t.distSqr = distSqr;
        t.clipMins[0] = t.clipMins[1] = -0.1f;
        t.clipMaxs[0] = t.clipMaxs[1] = 0.1f;
        return t;
    }
};

// World y grows to the left and z upwards, while clip x grows to the right and clip y downwards,
// so both signs flip. The last case shows it: (4, -4, -2) gives x = 4/4 and y = 2/4, each times
// kE.
TEST_F(ScreenTargetTest, PointsProjectLeftToNegativeXUpToNegativeYAndBack)
{
    struct Case
    {
        float p[3];
        float x, y;
    } cases[] = {{{10, 0, 0}, 0, 0},
                 {{10, 5, 0}, -0.5f * kE, 0},
                 {{10, 0, 5}, 0, -0.5f * kE},
                 {{4, -4, -2}, kE, 0.5f * kE}};
    for (const Case& c : cases)
    {
        float clip[3];
        ASSERT_TRUE(AimAssist_XfmWorldPointToClipSpace(&g(), c.p, clip));
        EXPECT_NEAR(clip[0], c.x, 1e-6f);
        EXPECT_NEAR(clip[1], c.y, 1e-6f);
        EXPECT_GT(clip[2], 0.0f);
        EXPECT_LT(clip[2], 1.0f);
        // The inverse takes the homogeneous clip point back to the world point.
        float w = c.p[0];
        // Undoes the projection's divide. With the eye at the origin looking along +x, w is the
        // point's x. Clip y is negated again because the inverse matrix expects it before the
        // flip.
        const float h[4] = {clip[0] * w, -clip[1] * w, clip[2] * w, w};
        for (int row = 0; row < 3; ++row)
        {
            float v = 0.0f;
            // A row times the homogeneous point gives one world coordinate. No divide follows,
            // since h was scaled by the original w.
            for (int k = 0; k < 4; ++k)
                v += g().invScreenMtx[row][k] * h[k];
            EXPECT_NEAR(v, c.p[row], 1e-4f) << row;
        }
    }
    // These have w of -1 and 0. The second would divide by zero if it were projected, so a point
    // on the eye plane has to fail like one behind it.
    const float behind[3] = {-1, 0, 0}, onPlane[3] = {0, 3, 0};
    float clip[3];
    EXPECT_FALSE(AimAssist_XfmWorldPointToClipSpace(&g(), behind, clip));
    EXPECT_FALSE(AimAssist_XfmWorldPointToClipSpace(&g(), onPlane, clip));
}

TEST_F(ScreenTargetTest, BoxesBehindTheEyeAreRejectedAndStraddlingOnesKeepTheirFrontCorners)
{
    float clip[2][3];
    EXPECT_FALSE(Clip({-20, -1, -1}, {-10, 1, 1}, clip));
    // Straddling, turned 30 degrees so the front face has depth: only its four corners project.
    const float bounds[2][3] = {{-10, -1, -1}, {10, 1, 1}};
    const float c = cosf(30.0f * 3.14159265f / 180.0f), s = sinf(30.0f * 3.14159265f / 180.0f);
    const float entMtx[4][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0}};
    ASSERT_TRUE(AimAssist_ConvertToClipBounds(&g(), bounds, entMtx, clip));
    // Seeds beyond the clip range of -1 to 1, so the first corner replaces all of them.
    float mins[3] = {9, 9, 9}, maxs[3] = {-9, -9, -9};
    for (float y : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
        {
            // The local corner (10, y, z) taken through the rows of entMtx. The front corners land
            // at x of about 8.16 and 9.16, and the back ones lie behind the eye.
            const float world[3] = {10 * c - y * s, 10 * s + y * c, z};
            float p[3];
            ASSERT_TRUE(AimAssist_XfmWorldPointToClipSpace(&g(), world, p));
            for (int i = 0; i < 3; ++i)
            {
                mins[i] = fminf(mins[i], p[i]);
                maxs[i] = fmaxf(maxs[i], p[i]);
            }
        }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(clip[0][i], mins[i], 1e-6f) << i;
        EXPECT_NEAR(clip[1][i], maxs[i], 1e-6f) << i;
    }
    // A flat box of equal depth has no extent in depth: rejected.
    EXPECT_FALSE(Clip({10, -1, -1}, {10, 1, 1}, clip));
}

TEST_F(ScreenTargetTest, BoxesPastAnEdgeAreClampedAndOnesBeyondItRejected)
{
    float clip[2][3];
    // At distance 10 the right side projects to about 3 and is clamped to 1, while the left side
    // at y = 1 stays near -0.1.
    ASSERT_TRUE(Clip({10, -30, -1}, {12, 1, 1}, clip)); // reaches past the right edge
    EXPECT_EQ(clip[1][0], 1.0f);
    EXPECT_LT(clip[0][0], 0.0f);
    // Even the corner nearest the centre is outside: 20/12 is about 1.67, past the edge at 1.
    EXPECT_FALSE(Clip({10, -40, -1}, {12, -20, 1}, clip)); // wholly right of the screen
    EXPECT_FALSE(Clip({10, -1, 20}, {12, 1, 40}, clip));   // wholly above it
}

TEST_F(ScreenTargetTest, TheListIsNearestTheAimingPointFirstAndHoldsSixtyFour)
{
    // Targets 1 and 3 tie at 0.5. The one added first must stay ahead, so insertion goes behind
    // equal entries.
    AimScreenTarget a = Target(1, 0.5f), b = Target(2, 0.1f), c = Target(3, 0.5f);
    for (const AimScreenTarget* t : {&a, &b, &c})
        AimAssist_AddToTargetList(&g(), t);
    ASSERT_EQ(g().screenTargetCount, 3);
    EXPECT_EQ(g().screenTargets[0].entIndex, 2);
    EXPECT_EQ(g().screenTargets[1].entIndex, 1);
    EXPECT_EQ(g().screenTargets[2].entIndex, 3);

    g().screenTargetCount = 0;
    for (int i = 0; i < AIM_MAX_SCREEN_TARGETS; ++i)
    {
        // Distances run from 0.01 upwards in steps of 0.01, so the last entity added is also the
        // last in the list.
        AimScreenTarget t = Target(i, 0.01f * (float)(i + 1));
        AimAssist_AddToTargetList(&g(), &t);
    }
    // On a full list a target farther than the last is dropped, and a nearer one pushes the last
    // out. The count stays the same in both cases.
    AimScreenTarget far = Target(100, 5.0f), nearest = Target(101, 0.0f);
    AimAssist_AddToTargetList(&g(), &far);
    EXPECT_EQ(AimAssist_GetTargetFromEntity(&g(), 100), nullptr);
    AimAssist_AddToTargetList(&g(), &nearest);
    EXPECT_EQ(g().screenTargetCount, AIM_MAX_SCREEN_TARGETS);
    EXPECT_EQ(g().screenTargets[0].entIndex, 101);
    EXPECT_EQ(AimAssist_GetTargetFromEntity(&g(), AIM_MAX_SCREEN_TARGETS - 1), nullptr);
}

TEST_F(ScreenTargetTest, BestTargetsHonourRangeRegionAndTheMasterSwitch)
{
    // The first two are nearer the aiming point than the fitting one, so the search has to pass
    // over both: one lies outside the region, the other is 50 units away against a range of 40.
    AimScreenTarget offRegion = Target(1, 0.01f), tooFar = Target(2, 0.02f, 2500.0f), fit = Target(3, 0.03f);
    offRegion.clipMins[0] = 0.6f;
    offRegion.clipMaxs[0] = 0.8f;
    for (const AimScreenTarget* t : {&offRegion, &tooFar, &fit})
        AimAssist_AddToTargetList(&g(), t);
    const AimScreenTarget* best = AimAssist_GetBestTarget(&g(), 40.0f, 0.5f, 0.5f);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->entIndex, 3);
    // Touching the region's edge counts.
    best = AimAssist_GetBestTarget(&g(), 40.0f, 0.6f, 0.5f);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->entIndex, 1);
    // A previous target is kept while strictly inside the range; at exactly the range the best decides.
    EXPECT_EQ(AimAssist_GetPrevOrBestTarget(&g(), 10.1f, 0.5f, 0.5f, 3)->entIndex, 3);
    // Farther from the aiming point than target 3, so it can be returned only because it was the
    // previous target.
    AimScreenTarget second = Target(4, 0.04f);
    AimAssist_AddToTargetList(&g(), &second);
    EXPECT_EQ(AimAssist_GetPrevOrBestTarget(&g(), 10.1f, 0.5f, 0.5f, 4)->entIndex, 4);
    // The squared range equals the target's 100. The previous target is let go at that distance,
    // yet the search for the best still accepts target 3 at the same 100, so its own range test
    // includes the limit.
    EXPECT_EQ(AimAssist_GetPrevOrBestTarget(&g(), 10.0f, 0.5f, 0.5f, 4)->entIndex, 3);
    EXPECT_EQ(AimAssist_GetTargetFromEntity(&g(), AIM_NO_ENTITY), nullptr);

    Dvar_SetBoolByName("wii_aimassist_enabled", false);
    EXPECT_EQ(AimAssist_GetBestTarget(&g(), 40.0f, 0.5f, 0.5f), nullptr);
}
} // namespace
