// A view's camera matrices from the client game's description: the near plane and its default, and the
// infinite projection with depth 0 at the near plane.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "render/r_dvars.h"
#include "render/r_view.h"

#include <gtest/gtest.h>

namespace
{
class ViewParmsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
    }
};

refdef_s ViewFrom(float x, float y, float z, float zNear)
{
    refdef_s refdef{};
    refdef.tanHalfFovX = 1.0f;
    refdef.tanHalfFovY = 0.75f;
    refdef.vieworg[0] = x;
    refdef.vieworg[1] = y;
    refdef.vieworg[2] = z;
    // Looking along +y: forward y, left −x, up z.
    refdef.viewaxis[0][1] = 1.0f;
    refdef.viewaxis[1][0] = -1.0f;
    refdef.viewaxis[2][2] = 1.0f;
    refdef.zNear = zNear;
    return refdef;
}

TEST_F(ViewParmsTest, NearPlaneIsTheViewsOrTheDefaultNeverNearerThanAHundredth)
{
    const struct
    {
        float refdefNear;
        float znear;
        float want;
    } cases[] = {
        {0.0f, 0.005f, 0.01f}, {0.0f, 0.01f, 0.01f}, {0.0f, 4.0f, 4.0f},
        {-1.0f, 4.0f, 4.0f},   {2.5f, 4.0f, 2.5f},   {0.001f, 4.0f, 0.001f},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloat(r_znear, c.znear);
        const refdef_s refdef = ViewFrom(0, 0, 0, c.refdefNear);
        GfxViewParms parms;
        R_SetViewParmsForScene(&refdef, &parms);
        EXPECT_EQ(parms.zNear, c.want) << c.refdefNear << " " << c.znear;
        EXPECT_EQ(parms.depthHackNearClip, -r_znear_depthhack->current.value);
    }
}

TEST_F(ViewParmsTest, PointsAheadProjectToDepthZeroAtTheNearPlaneAndTowardsTheLimitBeyond)
{
    const refdef_s refdef = ViewFrom(100.0f, 200.0f, 50.0f, 4.0f);
    GfxViewParms parms;
    R_SetViewParmsForScene(&refdef, &parms);
    EXPECT_EQ(parms.origin[0], 100.0f);
    EXPECT_EQ(parms.origin[3], 1.0f);
    EXPECT_EQ(parms.axis[1][0], -1.0f);

    constexpr float k = 0.99951171875f;
    const struct
    {
        float ahead;
        float right;
        float clip[4];
    } cases[] = {
        {4.0f, 0.0f, {0.0f, 0.0f, 0.0f, 4.0f}},
        {8.0f, 0.0f, {0.0f, 0.0f, 4.0f * k, 8.0f}},
        {8.0f, 2.0f, {2.0f * k, 0.0f, 4.0f * k, 8.0f}},
    };
    for (const auto& c : cases)
    {
        // Right of a view along +y is +x.
        const float p[4] = {100.0f + c.right, 200.0f + c.ahead, 50.0f, 1.0f};
        float clip[4];
        MatrixTransformVector44(p, parms.viewProjectionMatrix.m, clip);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(clip[i], c.clip[i], 1e-4f) << c.ahead << " component " << i;
        float back[4];
        MatrixTransformVector44(clip, parms.inverseViewProjectionMatrix.m, back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i] / back[3], p[i], 1e-3f) << c.ahead << " component " << i;
    }
}
} // namespace
