// A source state with a view to derive from: an eye away from the origin looking along +y through an
// infinite projection, and the renderer's settings registered.
#pragma once

#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "render/r_dvars.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_fixture.h"
#include "vrx/vrx_gx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rbtest
{
inline GfxViewParms TestViewParms()
{
    GfxViewParms view = {};
    const float origin[3] = {100.0f, -200.0f, 50.0f};
    // Forward +y, left -x, up +z.
    const float axis[3][3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    MatrixForViewer(view.viewMatrix.m, origin, axis);
    InfinitePerspectiveMatrix(view.projectionMatrix.m, 1.0f, 0.75f, 4.0f);
    MatrixMultiply44(view.viewMatrix.m, view.projectionMatrix.m, view.viewProjectionMatrix.m);
    MatrixInverse44(view.viewProjectionMatrix.m, view.inverseViewProjectionMatrix.m);
    view.origin[0] = origin[0];
    view.origin[1] = origin[1];
    view.origin[2] = origin[2];
    view.origin[3] = 1.0f;
    memcpy(view.axis, axis, sizeof(axis));
    view.depthHackNearClip = 0.5f;
    view.zNear = 4.0f;
    return view;
}

inline void ExpectMatrixNear(const float (*got)[4], const float (*want)[4], float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[r][c], want[r][c], tolerance) << "[" << r << "][" << c << "]";
}

inline void ExpectMatrixEq(const float (*got)[4], const float (*want)[4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[r][c], want[r][c]) << "[" << r << "][" << c << "]";
}

class SourceStateTest : public DvarTestOn<vrxtest::VrxTest>
{
  protected:
    GfxCmdBufInput input = {};
    GfxCmdBufSourceState source = {};
    GfxViewParms view = TestViewParms();
    GfxSceneDef scene = {1500, 1.5f, {1.0f, 2.0f, 3.0f}};

    void SetUp() override
    {
        DvarTestOn<vrxtest::VrxTest>::SetUp();
        vrxPEResetForTest();
        // The fog switches as a frame starts them: an earlier test's fogged object would otherwise turn
        // the fog on under the next blend.
        g_fogSet = 0;
        g_fogBlendDisable = 0;
        g_fogObjectDisable = 1;
        R_RegisterDvars();
        R_InitCmdBufSourceState(&source, &input, 1);
    }
};
} // namespace rbtest
