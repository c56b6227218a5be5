// The planes of the visibility tests: side offsets, the box, sphere and point tests, the frustum planes,
// edge normals, furthest and nearest distances, the portal's screen box and its clip-children decision,
// bevels and the plane sets of the cell behind a portal, with and without a frustum.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "render/r_dpvs_planes.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using Winding = std::vector<std::array<float, 3>>;

DpvsPlane MakePlane(float x, float y, float z, float d)
{
    DpvsPlane plane = {{x, y, z, d}, {0, 0, 0}, 0};
    R_SetDpvsPlaneSides(&plane);
    return plane;
}

void ExpectSidesFollowTheSigns(const DpvsPlane& plane, const char* what)
{
    EXPECT_EQ(plane.side[0], plane.coeffs[0] > 0.0f ? 12 : 0) << what;
    EXPECT_EQ(plane.side[1], plane.coeffs[1] > 0.0f ? 16 : 4) << what;
    EXPECT_EQ(plane.side[2], plane.coeffs[2] > 0.0f ? 20 : 8) << what;
}

TEST(DpvsPlaneSidesTest, EachAxisTakesTheMaxOffsetOnlyForAPositiveCoefficient)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float normal[3];
        unsigned char side[3];
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0, 4, 8}},      {{-0.0f, -0.0f, -0.0f}, {0, 4, 8}},
        {{1.0f, 1.0f, 1.0f}, {12, 16, 20}},   {{-1.0f, 0.5f, -1e-30f}, {0, 16, 8}},
        {{1e-30f, -2.0f, 3.0f}, {12, 4, 20}}, {{nan, nan, nan}, {0, 4, 8}},
    };
    for (const auto& c : cases)
    {
        const DpvsPlane plane = MakePlane(c.normal[0], c.normal[1], c.normal[2], 0.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(plane.side[i], c.side[i]) << "axis " << i << " of " << c.normal[i];
    }
}

TEST(DpvsPlaneTestsTest, BoxSphereAndPointAgainstPlanes)
{
    // mins then maxs.
    const float box[6] = {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f};
    const struct
    {
        DpvsPlane plane;
        bool boxOutside;
        bool boxInside;
    } boxCases[] = {
        // A zero normal culls only by its distance, and then everything.
        {MakePlane(0.0f, 0.0f, 0.0f, 1.0f), false, true},
        {MakePlane(0.0f, 0.0f, 0.0f, 0.0f), true, true},
        {MakePlane(0.0f, 0.0f, 0.0f, -1.0f), true, false},
        // The furthest corner exactly on the plane: outside; the nearest exactly on it: inside.
        {MakePlane(1.0f, 0.0f, 0.0f, -1.0f), true, false},
        {MakePlane(-1.0f, 0.0f, 0.0f, -1.0f), true, false},
        {MakePlane(1.0f, 0.0f, 0.0f, 1.0f), false, true},
        {MakePlane(0.0f, -1.0f, 0.0f, 1.9f), false, false},
        {MakePlane(0.0f, 0.0f, 1.0f, -2.9f), false, false},
        {MakePlane(0.0f, 0.0f, -1.0f, -3.1f), true, false},
        // The corner furthest along a slanted normal is (1, -2, 3): 1 + 2 + 3 - 6 = 0.
        {MakePlane(1.0f, -1.0f, 1.0f, -6.0f), true, false},
        {MakePlane(1.0f, -1.0f, 1.0f, -5.5f), false, false},
        // The nearest corner is (-1, 2, -3): -6 + 6 = 0.
        {MakePlane(1.0f, -1.0f, 1.0f, 6.0f), false, true},
    };
    for (const auto& c : boxCases)
    {
        const float* k = c.plane.coeffs;
        EXPECT_EQ(R_DpvsBoxOutsidePlane(box, &c.plane), c.boxOutside)
            << k[0] << " " << k[1] << " " << k[2] << " " << k[3];
        EXPECT_EQ(R_DpvsBoxInsidePlane(box, &c.plane), c.boxInside)
            << k[0] << " " << k[1] << " " << k[2] << " " << k[3];
    }

    const DpvsPlane set[2] = {MakePlane(1.0f, 0.0f, 0.0f, 5.0f), MakePlane(0.0f, 1.0f, 0.0f, -2.0f)};
    EXPECT_TRUE(R_DpvsBoxOutsidePlanes(box, set, 2)); // outside the second only
    EXPECT_FALSE(R_DpvsBoxOutsidePlanes(box, set, 1));
    EXPECT_FALSE(R_DpvsBoxOutsidePlanes(box, set, 0)); // no planes cull nothing

    const DpvsPlane up = MakePlane(0.0f, 0.0f, 1.0f, -10.0f);
    const float centre[3] = {5.0f, 5.0f, 8.0f};
    EXPECT_TRUE(R_DpvsSphereOutsidePlane(centre, 2.0f, &up)); // touching from behind is outside
    EXPECT_FALSE(R_DpvsSphereOutsidePlane(centre, 2.5f, &up));
    EXPECT_TRUE(R_DpvsSphereOutsidePlane(centre, 1.0f, &up));

    const float point[3] = {0.0f, 0.0f, 12.0f};
    EXPECT_FALSE(R_DpvsPointOutsidePlanes(point, 2.0f, &up, 1)); // exactly at the cutoff stays in
    EXPECT_TRUE(R_DpvsPointOutsidePlanes(point, 2.5f, &up, 1));
    EXPECT_FALSE(R_DpvsPointOutsidePlanes(point, 100.0f, &up, 0));
}

// The furthest and nearest distances walk from the higher (lower) end and stop at the first step the
// wrong way; the x coordinates are the distances to the plane x = 0.
TEST(DpvsPlaneWindingDistanceTest, WalksFromTheBetterEndAndStopsAtTheFirstTurn)
{
    const struct
    {
        std::vector<float> dists;
        float furthest;
        float nearest;
    } cases[] = {
        {{7.0f}, 7.0f, 7.0f},
        {{1.0f, 4.0f, 6.0f, 3.0f}, 6.0f, 1.0f},
        // Forward from the first: stops at 3, never sees the 9 past the turn.
        {{5.0f, 3.0f, 9.0f, 1.0f}, 5.0f, 1.0f},
        // Ties continue the walk.
        {{2.0f, 2.0f, 3.0f, 1.0f}, 3.0f, 1.0f},
        {{1.0f, 1.0f, 0.0f, 6.0f}, 6.0f, 0.0f},
        // Equal ends: the furthest walks back from the last.
        {{2.0f, 7.0f, 2.0f}, 7.0f, 2.0f},
        // Backward from the last: 4, 5, then 3 stops the walk.
        {{1.0f, 3.0f, 5.0f, 4.0f}, 5.0f, 1.0f},
        // The nearest forward from a lower first stops at the first rise.
        {{1.0f, 4.0f, 0.0f, 6.0f}, 6.0f, 1.0f},
        {{-3.0f, -1.0f, -2.0f, -4.0f}, -1.0f, -4.0f},
    };
    const DpvsPlane plane = MakePlane(1.0f, 0.0f, 0.0f, 0.0f);
    for (const auto& c : cases)
    {
        float winding[8][3] = {};
        for (size_t i = 0; i < c.dists.size(); ++i)
            winding[i][0] = c.dists[i];
        const int count = static_cast<int>(c.dists.size());
        EXPECT_EQ(R_FurthestPointOnWinding(winding, count, &plane), c.furthest)
            << testing::PrintToString(c.dists);
        EXPECT_EQ(R_NearestPointOnWinding(winding, count, &plane), c.nearest)
            << testing::PrintToString(c.dists);
    }
}

// A camera at a fixed origin looking along +x, with x right on the screen the world's -y and up +z.
class DpvsPlanesTest : public DvarTest
{
  protected:
    static constexpr float ORIGIN[3] = {64.0f, -32.0f, 16.0f};
    static constexpr float TAN_HALF_FOV_X = 1.0f;
    static constexpr float TAN_HALF_FOV_Y = 0.75f;

    void SetUp() override
    {
        DvarTest::SetUp();
        rg = {};
        R_RegisterDvars();
        R_ClearDpvsGlobForTest();
        const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        MatrixForViewer(view_.m, ORIGIN, axis);
        InfinitePerspectiveMatrix(proj_.m, TAN_HALF_FOV_X, TAN_HALF_FOV_Y, 4.0f);
        MatrixMultiply44(view_.m, proj_.m, viewProj_.m);
        MatrixInverse44(viewProj_.m, invViewProj_.m);
        dpvsGlob.viewProjMtx = &viewProj_;
        dpvsGlob.invViewProjMtx = &invViewProj_;
        dpvsGlob.projMtx = &proj_;
        for (int i = 0; i < 3; ++i)
            dpvsGlob.viewOrg[i] = ORIGIN[i];
        dpvsGlob.viewOrg[3] = 1.0f;
        dpvsGlob.viewOrgIsDir = 0;
        // f . (p - origin) + 0.1, and a far plane 1,000 units ahead.
        dpvsGlob.viewPlane = MakePlane(1.0f, 0.0f, 0.0f, 0.1f - ORIGIN[0]);
        dpvsGlob.nearPlane = &dpvsGlob.viewPlane;
        dpvsGlob.fogPlane = MakePlane(-1.0f, 0.0f, 0.0f, 1000.0f + ORIGIN[0]);
        dpvsGlob.farPlane = &dpvsGlob.fogPlane;
    }

    void TearDown() override
    {
        R_ClearDpvsGlobForTest();
        rg = {};
        DvarTest::TearDown();
    }

    // A world point from distances along the view: forward, screen right, screen up.
    static std::array<float, 3> Pt(float fwd, float right, float up)
    {
        return {ORIGIN[0] + fwd, ORIGIN[1] - right, ORIGIN[2] + up};
    }

    // A regular polygon facing the eye at the given distance, counter-clockwise on the screen.
    static Winding Polygon(int count, float fwd, float radius)
    {
        Winding w;
        for (int i = 0; i < count; ++i)
        {
            const double a = 2.0 * 3.14159265358979323846 * i / count;
            w.push_back(
                Pt(fwd, radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a))));
        }
        return w;
    }

    static Winding Reversed(Winding w) { return Winding(w.rbegin(), w.rend()); }

    static const float (*Raw(const Winding& w))[3] { return reinterpret_cast<const float(*)[3]>(w.data()); }

    GfxMatrix view_{}, proj_{}, viewProj_{}, invViewProj_{};
};

TEST_F(DpvsPlanesTest, FrustumPlanesAreTheNormalizedRightLeftTopAndBottomFacingIn)
{
    DpvsPlane planes[4];
    R_FrustumClipPlanes(&viewProj_, standardFrustumSidePlanes, 4, planes);
    for (const DpvsPlane& plane : planes)
    {
        EXPECT_NEAR(std::sqrt(plane.coeffs[0] * plane.coeffs[0] + plane.coeffs[1] * plane.coeffs[1] +
                              plane.coeffs[2] * plane.coeffs[2]),
                    1.0f, 1e-6f);
        ExpectSidesFollowTheSigns(plane, "frustum");
        // Through the eye.
        EXPECT_NEAR(R_DpvsPlaneDist(&plane, ORIGIN), 0.0f, 1e-3f);
    }
    // 100 ahead the screen spans 100 right and left and 75 up and down.
    const struct
    {
        std::array<float, 3> point;
        int outsidePlane; // -1: inside every plane
    } cases[] = {
        {Pt(100.0f, 0.0f, 0.0f), -1},   {Pt(100.0f, 99.0f, 74.0f), -1}, {Pt(100.0f, 101.0f, 0.0f), 0},
        {Pt(100.0f, -101.0f, 0.0f), 1}, {Pt(100.0f, 0.0f, 76.0f), 2},   {Pt(100.0f, 0.0f, -76.0f), 3},
        {Pt(-1.0f, 0.0f, 0.0f), -2}, // behind the eye: outside more than one
    };
    for (const auto& c : cases)
    {
        int outside = -1;
        int outsideCount = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (R_DpvsPlaneDist(&planes[i], c.point.data()) < 0.0f)
            {
                outside = i;
                ++outsideCount;
            }
        }
        if (c.outsidePlane == -2)
        {
            EXPECT_GE(outsideCount, 2);
        }
        else
        {
            EXPECT_EQ(outside, c.outsidePlane) << c.point[0] << " " << c.point[1] << " " << c.point[2];
            EXPECT_LE(outsideCount, 1);
        }
    }
}

TEST_F(DpvsPlanesTest, EdgeNormalsFaceIntoACounterClockwiseWindingAndADegenerateEdgeHasNone)
{
    const Winding square = {Pt(10.0f, -2.0f, -2.0f), Pt(10.0f, 2.0f, -2.0f), Pt(10.0f, 2.0f, 2.0f),
                            Pt(10.0f, -2.0f, 2.0f), Pt(10.0f, -2.0f, 2.0f)};
    float normals[5][3];
    R_GetSidePlaneNormals(Raw(square), 5, normals);
    const auto inside = Pt(20.0f, 0.0f, 0.0f);
    for (int j : {0, 1, 2, 4})
    {
        const float* n = normals[j];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f) << j;
        const float rel[3] = {inside[0] - ORIGIN[0], inside[1] - ORIGIN[1], inside[2] - ORIGIN[2]};
        EXPECT_GT(n[0] * rel[0] + n[1] * rel[1] + n[2] * rel[2], 0.0f) << j;
    }
    // The bottom edge's plane faces up, the right edge's faces left (world +y).
    EXPECT_GT(normals[0][2], 0.5f);
    EXPECT_GT(normals[1][1], 0.5f);
    // The repeated vertex's edge is zero, exactly.
    EXPECT_EQ(normals[3][0], 0.0f);
    EXPECT_EQ(normals[3][1], 0.0f);
    EXPECT_EQ(normals[3][2], 0.0f);

    // An eye at infinity: the planes hold its direction.
    dpvsGlob.viewOrg[0] = 0.0f;
    dpvsGlob.viewOrg[1] = 0.0f;
    dpvsGlob.viewOrg[2] = 1.0f;
    dpvsGlob.viewOrg[3] = 0.0f;
    dpvsGlob.viewOrgIsDir = 1;
    const Winding floor = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 0.0f}, {0.0f, 4.0f, 0.0f}};
    R_GetSidePlaneNormals(Raw(floor), 4, normals);
    const float expected[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(normals[j][k], expected[j][k]) << j << " " << k;
}

TEST_F(DpvsPlanesTest, ProjectionDecidesWhetherThePortalClipsItsChildren)
{
    // 10 ahead the screen spans 10 right and left and 7.5 up and down.
    const struct
    {
        const char* name;
        Winding winding;
        float minClipArea;
        DpvsClipChildren clip;
        bool wholeScreen;
    } cases[] = {
        {"half the screen each way",
         {Pt(10, -5, -3.75f), Pt(10, 5, -3.75f), Pt(10, 5, 3.75f), Pt(10, -5, 3.75f)},
         0.02f,
         DPVS_CLIP_CHILDREN,
         false},
        // 1 % of the screen by its box.
        {"small",
         {Pt(10, -1, -0.75f), Pt(10, 1, -0.75f), Pt(10, 1, 0.75f), Pt(10, -1, 0.75f)},
         0.02f,
         DPVS_DONT_CLIP_CHILDREN,
         false},
        {"small with no least area",
         {Pt(10, -1, -0.75f), Pt(10, 1, -0.75f), Pt(10, 1, 0.75f), Pt(10, -1, 0.75f)},
         0.0f,
         DPVS_CLIP_CHILDREN,
         false},
        // A quarter of the screen by its box, far less by its area.
        {"sliver",
         {Pt(10, -5, -3.75f), Pt(10, 5, 3.75f), Pt(10, 4.9f, 3.75f)},
         0.02f,
         DPVS_DONT_CLIP_CHILDREN,
         false},
        // Turning clockwise on the screen: a negative area, even with no least area.
        {"clockwise",
         {Pt(10, -5, 3.75f), Pt(10, 5, 3.75f), Pt(10, 5, -3.75f), Pt(10, -5, -3.75f)},
         0.0f,
         DPVS_DONT_CLIP_CHILDREN,
         false},
        // A vertex just short of the eye plane's 0.125: the whole screen, clipping, whatever the size.
        {"reaching the eye",
         {Pt(10, -1, -0.75f), Pt(0.1f, 0, 0), Pt(10, -1, 0.75f)},
         0.02f,
         DPVS_CLIP_CHILDREN,
         true},
        {"behind the eye", {Pt(-5, 5, 5), Pt(10, 1, 0), Pt(10, 1, 0.1f)}, 1.0f, DPVS_CLIP_CHILDREN, true},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloat(r_portalMinClipArea, c.minClipArea);
        float mins[2] = {}, maxs[2] = {};
        DpvsClipChildren clip = static_cast<DpvsClipChildren>(7);
        R_ProjectPortal(static_cast<int>(c.winding.size()), Raw(c.winding), mins, maxs, &clip);
        EXPECT_EQ(clip, c.clip) << c.name;
        if (c.wholeScreen)
        {
            EXPECT_EQ(mins[0], -1.0f) << c.name;
            EXPECT_EQ(mins[1], -1.0f) << c.name;
            EXPECT_EQ(maxs[0], 1.0f) << c.name;
            EXPECT_EQ(maxs[1], 1.0f) << c.name;
        }
    }

    // The box is the screen extent of the vertices: 0.9995 of the half-screen at 10 ahead.
    const Winding quad = {Pt(10, -5, -3.75f), Pt(10, 5, -3.75f), Pt(10, 10, 7.5f), Pt(10, -5, 3.75f)};
    float mins[2], maxs[2];
    DpvsClipChildren clip;
    R_ProjectPortal(4, Raw(quad), mins, maxs, &clip);
    EXPECT_NEAR(mins[0], -0.49976f, 1e-4f);
    EXPECT_NEAR(mins[1], -0.49976f, 1e-4f);
    EXPECT_NEAR(maxs[0], 0.99951f, 1e-4f);
    EXPECT_NEAR(maxs[1], 0.99951f, 1e-4f);
}

TEST_F(DpvsPlanesTest, BevelsThroughTheWholeScreenAreTheFrustumPlanes)
{
    // A portal reaching behind the eye takes the whole screen; its forced bevels run through the eye and
    // the screen's edges: left, bottom, right and top.
    const Winding winding = {Pt(-5, 5, 5), Pt(10, 1, 0), Pt(10, 1, 0.1f)};
    float mins[2], maxs[2];
    DpvsClipChildren clip;
    R_ProjectPortal(3, Raw(winding), mins, maxs, &clip);
    float edgeNormals[3][3];
    R_GetSidePlaneNormals(Raw(winding), 3, edgeNormals);
    DpvsPlane bevels[4];
    ASSERT_EQ(R_AddBevelPlanes(bevels, 3, Raw(winding), edgeNormals, mins, maxs, DPVS_FORCE_BEVELS), 4);

    DpvsPlane frustum[4];
    R_FrustumClipPlanes(&viewProj_, standardFrustumSidePlanes, 4, frustum);
    const int frustumOf[4] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i)
    {
        ExpectSidesFollowTheSigns(bevels[i], "bevel");
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bevels[i].coeffs[k], frustum[frustumOf[i]].coeffs[k], 1e-5f) << i << " " << k;
        // Pushed 0.001 outward of the eye.
        EXPECT_NEAR(R_DpvsPlaneDist(&bevels[i], ORIGIN), 0.001f, 1e-4f) << i;
    }
}

TEST_F(DpvsPlanesTest, BevelsNearlyParallelToAnEdgePlaneAreDropped)
{
    // A triangle filling its screen box: the bottom bevel lies along the bottom edge (cosine 1), the left
    // and right ones at a cosine of about 0.82 to the slanted edges, the top one at about 0.58.
    const Winding triangle = {Pt(10, -5, -3.75f), Pt(10, 5, -3.75f), Pt(10, 0, 3.75f)};
    float mins[2], maxs[2];
    DpvsClipChildren clip;
    Dvar_SetFloat(r_portalMinClipArea, 0.02f);
    R_ProjectPortal(3, Raw(triangle), mins, maxs, &clip);
    EXPECT_EQ(clip, DPVS_CLIP_CHILDREN);
    float edgeNormals[3][3];
    R_GetSidePlaneNormals(Raw(triangle), 3, edgeNormals);
    const struct
    {
        float bevels;
        DpvsForceBevels force;
        int kept;
    } cases[] = {
        {0.5f, DPVS_DONT_FORCE_BEVELS, 0},
        {0.7f, DPVS_DONT_FORCE_BEVELS, 1},
        {0.9f, DPVS_DONT_FORCE_BEVELS, 3},
        {0.5f, DPVS_FORCE_BEVELS, 4},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloat(r_portalBevels, c.bevels);
        DpvsPlane bevels[4];
        const int kept = R_AddBevelPlanes(bevels, 3, Raw(triangle), edgeNormals, mins, maxs, c.force);
        ASSERT_EQ(kept, c.kept) << c.bevels << " forced " << c.force;
        for (int i = 0; i < kept; ++i)
        {
            ExpectSidesFollowTheSigns(bevels[i], "bevel");
            // Every kept bevel holds the triangle.
            for (const auto& v : triangle)
                EXPECT_GT(R_DpvsPlaneDist(&bevels[i], v.data()), 0.0f) << c.bevels << " bevel " << i;
        }
        if (c.kept == 1)
        {
            EXPECT_LT(bevels[0].coeffs[2], -0.5f); // the top bevel faces down
        }
    }
}

TEST_F(DpvsPlanesTest, PortalPlaneSetsByVertexCountBevelsAndFarPlane)
{
    const struct
    {
        const char* name;
        int vertexCount;
        float bevels;
        bool bevelsOnly;
        bool farPlane;
        int planeCount;
        int edgePlanes; // how many of them are the winding's edge planes
    } cases[] = {
        // Edge planes up to 10 vertices; a regular polygon's edges hold every bevel off at 0.7.
        {"10, bevels", 10, 0.7f, false, true, 12, 10},
        {"10, no bevels", 10, 0.0f, false, true, 12, 10},
        {"10, no far plane", 10, 0.0f, false, false, 11, 10},
        // Every plane there is: four bevels, ten edges, near and far.
        {"10, bevels only", 10, 0.0f, true, true, 16, 10},
        // Past 10 vertices only the forced bevels, near and far.
        {"11", 11, 0.0f, false, true, 6, 0},
        {"11, no far plane", 11, 0.7f, false, false, 5, 0},
        {"3, no bevels", 3, 0.0f, false, true, 5, 3},
    };
    Dvar_SetFloat(r_portalMinClipArea, 0.02f);
    for (const auto& c : cases)
    {
        Dvar_SetFloat(r_portalBevels, c.bevels);
        Dvar_SetBool(r_portalBevelsOnly, c.bevelsOnly);
        dpvsGlob.farPlane = c.farPlane ? &dpvsGlob.fogPlane : nullptr;
        const Winding winding = Polygon(c.vertexCount, 10.0f, 4.0f);
        DpvsPlane planes[DPVS_PORTAL_MAX_PLANES + 1];
        DpvsClipChildren clip = DPVS_DONT_CLIP_CHILDREN;
        const int count = R_PortalClipPlanes(planes, c.vertexCount, Raw(winding), nullptr, &clip);
        ASSERT_EQ(count, c.planeCount) << c.name;
        EXPECT_EQ(clip, DPVS_CLIP_CHILDREN) << c.name;

        // The pushed near plane is next after the bevels and edges, the far plane (a copy) last.
        const int nearAt = c.farPlane ? count - 2 : count - 1;
        EXPECT_EQ(planes[nearAt].coeffs[0], dpvsGlob.viewPlane.coeffs[0]) << c.name;
        if (c.farPlane)
        {
            EXPECT_EQ(std::memcmp(&planes[count - 1], &dpvsGlob.fogPlane, sizeof(DpvsPlane)), 0) << c.name;
        }
        // The edge planes come after the bevels and hold the polygon's centre further on.
        const auto beyond = Pt(30.0f, 0.0f, 0.0f);
        const int firstEdge = nearAt - c.edgePlanes;
        for (int i = 0; i < count; ++i)
        {
            ExpectSidesFollowTheSigns(planes[i], c.name);
            EXPECT_GT(R_DpvsPlaneDist(&planes[i], beyond.data()), 0.0f) << c.name << " plane " << i;
        }
        // A point just off the screen past the polygon's rim is outside an edge plane or a bevel.
        const auto offRim = Pt(30.0f, 12.5f, 0.0f);
        bool culled = false;
        for (int i = 0; i < nearAt; ++i)
            culled = culled || R_DpvsPlaneDist(&planes[i], offRim.data()) < 0.0f;
        EXPECT_TRUE(culled) << c.name;
        for (int i = firstEdge; i < nearAt; ++i)
            EXPECT_NEAR(R_DpvsPlaneDist(&planes[i], winding[i - firstEdge].data()), 0.001f, 1e-4f)
                << c.name << " " << i;
    }
}

TEST_F(DpvsPlanesTest, ZeroEdgeNormalsGiveNoPlaneAndTheSmallPortalRule)
{
    Dvar_SetFloat(r_portalBevels, 0.0f);
    // A repeated vertex makes one edge degenerate: three edge planes, near and far.
    Winding winding = {Pt(10, -1, -0.75f), Pt(10, 1, -0.75f), Pt(10, 1, -0.75f), Pt(10, 0, 0.75f)};
    DpvsPlane planes[DPVS_PORTAL_MAX_PLANES];
    DpvsClipChildren clip = DPVS_CLIP_CHILDREN;
    Dvar_SetFloat(r_portalMinClipArea, 0.02f);
    EXPECT_EQ(R_PortalClipPlanes(planes, 4, Raw(winding), nullptr, &clip), 5);
    // Under 2 % of the screen: no clipping of the children, though no bevels were asked for.
    EXPECT_EQ(clip, DPVS_DONT_CLIP_CHILDREN);
    // With no least area either, nothing is projected and every portal clips.
    Dvar_SetFloat(r_portalMinClipArea, 0.0f);
    EXPECT_EQ(R_PortalClipPlanes(planes, 4, Raw(Reversed(winding)), nullptr, &clip), 5);
    EXPECT_EQ(clip, DPVS_CLIP_CHILDREN);
}

TEST_F(DpvsPlanesTest, ThePushedNearPlaneMovesUpToThePortalButNeverBack)
{
    Dvar_SetFloat(r_portalBevels, 0.0f);
    dpvsGlob.farPlane = nullptr;
    const struct
    {
        const char* name;
        Winding winding;
        float push; // subtracted from the near plane's distance
    } cases[] = {
        // Nearest vertex 10 ahead: 10.1 in front of the near plane.
        {"ahead", {Pt(10, -1, -1), Pt(12, 1, -1), Pt(14, 1, 1), Pt(12, -1, 1)}, 10.1f},
        // A vertex behind the unmoved near plane (at -0.1) leaves it where it was.
        {"reaching behind", {Pt(10, -1, -1), Pt(-1, 1, -1), Pt(10, 1, 1)}, 0.0f},
        {"on the near plane", {Pt(10, -1, -1), Pt(-0.1f, 1, -1), Pt(10, 1, 1)}, 0.0f},
    };
    for (const auto& c : cases)
    {
        DpvsPlane planes[DPVS_PORTAL_MAX_PLANES];
        DpvsClipChildren clip;
        const int count =
            R_PortalClipPlanes(planes, static_cast<int>(c.winding.size()), Raw(c.winding), nullptr, &clip);
        ASSERT_GE(count, 1) << c.name;
        const DpvsPlane& nearPlane = planes[count - 1];
        if (c.push == 0.0f)
        {
            EXPECT_EQ(std::memcmp(&nearPlane, &dpvsGlob.viewPlane, sizeof(DpvsPlane)), 0) << c.name;
            continue;
        }
        EXPECT_NEAR(nearPlane.coeffs[3], dpvsGlob.viewPlane.coeffs[3] - c.push, 1e-4f) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(nearPlane.coeffs[k], dpvsGlob.viewPlane.coeffs[k]) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(nearPlane.side[k], dpvsGlob.viewPlane.side[k]) << c.name;
        // The portal's nearest vertex now lies on it, the rest in front.
        EXPECT_NEAR(R_DpvsPlaneDist(&nearPlane, c.winding[0].data()), 0.0f, 1e-4f) << c.name;
    }
}

TEST_F(DpvsPlanesTest, TheSunsPlanesAreTheEdgePlanesAlongItsDirectionUpToTenEdges)
{
    dpvsGlob.viewOrg[0] = -0.8f;
    dpvsGlob.viewOrg[1] = 0.0f;
    dpvsGlob.viewOrg[2] = 0.6f;
    dpvsGlob.viewOrg[3] = 0.0f;
    dpvsGlob.viewOrgIsDir = 1;
    dpvsGlob.nearPlane = nullptr;
    dpvsGlob.farPlane = nullptr;
    const struct
    {
        int vertexCount;
        bool repeatVertex;
        int planeCount;
    } cases[] = {{10, false, 10}, {11, false, 0}, {4, true, 4}, {3, false, 3}};
    for (const auto& c : cases)
    {
        Winding winding = Polygon(c.vertexCount, 10.0f, 4.0f);
        if (c.repeatVertex)
            winding.insert(winding.begin() + 1, winding[1]);
        DpvsPlane planes[DPVS_PORTAL_MAX_PLANES];
        const int count = R_PortalClipPlanesNoFrustum(planes, static_cast<int>(winding.size()), Raw(winding));
        ASSERT_EQ(count, c.planeCount) << c.vertexCount;
        const auto centre = Pt(10.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            ExpectSidesFollowTheSigns(planes[i], "sun");
            const float* n = planes[i].coeffs;
            EXPECT_NEAR(n[0] * -0.8f + n[2] * 0.6f, 0.0f, 1e-6f) << i;
            EXPECT_GT(R_DpvsPlaneDist(&planes[i], centre.data()), 0.0f) << i;
        }
    }
}

} // namespace
